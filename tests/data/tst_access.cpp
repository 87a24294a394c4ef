// The access layer over the real connection, the SQL text helpers and the data
// module's shared operations.
#include "app/app.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/filter.h"
#include "data/result_rows.h"
#include "data/sql_text.h"
#include "testdb.h"
#include "ui/dialogs.h"
#include "windows.h"

#include <QtTest>

// Qt Test runs initTestCase once, then each private slot in turn, and runs a slot once per row of
// the matching _data slot. So every test shares one database and one data module and sees whatever
// earlier tests left behind.
class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void typedParametersAndValues();
    void valuesReadExactly_data();
    void valuesReadExactly();
    void statementRunsOnceWhateverItHolds();
    void filter_data();
    void filter();
    void typedSearch_data();
    void typedSearch();
    void badFilterNamesPosition();
    void likeByWholeCharacters_data();
    void likeByWholeCharacters();
    void navigationAndRecordNumber();
    void locate();
    void tableEditing();
    void tableWithoutKey();
    void serverErrorCarriesMessage();
    void transactionRollsBack();
    void sqlText();
    void round4_data();
    void round4();
    void personCode_data();
    void personCode();
    void checkDuplicate_data();
    void checkDuplicate();

private:
    // Created in initTestCase and shared by every test, so its Workers, Oper and Control queries
    // keep their state between tests. Tests that use Workers close and reopen it to start from the
    // first record of a fresh result.
    TDataModule6* dm = nullptr;
};

// The database is built before the module connects, and the connection opens before any test slot
// runs. Every later test assumes an open connection to 127.0.0.1.
void AccessTest::initTestCase() {
    fixture::createDatabase(fixture::departmentSql());
    dm = new TDataModule6;
    dm->ShowError = ui::error; // as the application sets it
    dm->ADO_DB.setConnectionString(app::connectionString(fixture::databaseName(), "127.0.0.1"));
    dm->ADO_DB.open();
}

void AccessTest::typedParametersAndValues() {
    // One shift row with price 12.5, quantity 10 and 2 rejects, so the computed sum below is
    // (10-2)*12.5 = 100.00. The row is deleted at the end so later tests see an empty shift table.
    fixture::exec(
        "insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, brak, time, "
        "color, ok, vvod) values ('2024-02-19', 1, 1, 101, 1, 12.5, 10, 2, 8, 0, 'no', "
        "'2024-02-20')");
    data::Query q(dm->ADO_DB);
    // The quoted 'a:b' holds a colon, yet it comes back unchanged and needs no parameter. So a
    // colon inside a string literal is not read as a parameter marker.
    q.setSql(
        "select id, data, cena, kol_vo::numeric, round((kol_vo-brak)*cena::numeric, 2) as summa, "
        "vvod, ok, 'a:b' as t, 1::int8 as big from accounts_dep.smena where data=:day and ok<>:ok "
        "and w_id=:w");
    // A QDateTime at midnight is bound against the date column and still matches the row; ok<>'ta'
    // keeps the row whose ok is 'no'.
    q.setParam("day", QDateTime(QDate(2024, 2, 19), QTime(0, 0)));
    q.setParam("ok", QString("ta"));
    q.setParam("w", 1);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    // Dates read as text come out as dd.MM.yyyy, while asDate gives the QDate itself.
    QCOMPARE(q.asText("data"), QString("19.02.2024"));
    QCOMPARE(q.asDate("data"), QDate(2024, 2, 19));
    QCOMPARE(q.asText("cena"), QString("12.5"));
    QCOMPARE(q.asFloat("cena"), 12.5);
    QCOMPARE(q.asText("kol_vo"), QString("10"));
    QCOMPARE(q.asText("summa"), QString("100")); // 100.00 shown in its general form
    QCOMPARE(q.asText("vvod"), QString("20.02.2024"));
    QCOMPARE(q.asText("t"), QString("a:b"));
    // An int8 column is read through asInt when its value fits.
    QCOMPARE(q.asInt("big"), 1);
    QCOMPARE(q.asText("ok"), QString("no"));
    // a missing parameter is an error, not an empty match
    data::Query missing(dm->ADO_DB);
    // ':one' is never given a value, so open throws DbError instead of running with an empty or
    // null match.
    missing.setSql("select 1 as x where 1=:one");
    QVERIFY_THROWS_EXCEPTION(data::DbError, missing.open());
    fixture::exec("delete from accounts_dep.smena");
}

// Every value arrives as the server holds it, of the type the lists expect, nulls typed.
void AccessTest::valuesReadExactly_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("exact"); // what exactValue() gives, as text

    // Each row gives the statement, which always names its column x, the QVariant that value()
    // must return, and the text that exactValue() must turn into.
    auto row = [](const char* name, const QString& sql, const QVariant& v, const QString& exact) {
        QTest::newRow(name) << sql << v << exact;
    };
    row("int4", "select 7 as x", 7, "7");
    row("int2", "select 7::int2 as x", 7, "7");
    row("int8", "select 7000000000::int8 as x", qlonglong(7000000000), "7000000000");
    // A null that still carries the int type, so the metaType check below proves nulls come back
    // typed, not as an invalid QVariant.
    row("null int", "select null::int as x", QVariant(QMetaType::fromType<int>()), "");
    // Expected as text, so numerics arrive as a QString in their shortest form: 12.500 gives
    // "12.5" and -0.0 gives "0".
    row("numeric", "select 12.500::numeric as x", "12.5", "12.5");
    row("negative zero", "select -0.0::numeric as x", "0", "0");
    row("large numeric", "select 1e20::numeric as x", "100000000000000000000",
        "100000000000000000000");
    row("wide numeric", "select -123456789012345.6789::numeric as x", "-123456789012345.6789",
        "-123456789012345.6789");
    row("small numeric", "select 0.0001::numeric(10,4) as x", "0.0001", "0.0001");
    // The server rounds in exact numeric arithmetic to 10.05. The row checks that no binary
    // floating drift such as 10.049999 appears on the way to the client.
    row("kopecks", "select round(10 * 1.005, 2) as x", "10.05", "10.05");
    // float8 and float4 also arrive as text, in the shortest form that reads back the same: float4
    // 0.1 gives "0.1", not the widened 0.100000001.
    row("float8", "select 1 / 3.0::float8 as x", "0.3333333333333333", "0.3333333333333333");
    row("float4", "select 0.1::float4 as x", "0.1", "0.1");
    // In SQL a doubled quote is one apostrophe. The backslash and the emoji, which takes two
    // UTF-16 units, must survive the trip unchanged.
    row("text", "select 'О''Нил \\ 😀'::varchar(20) as x", QString("О'Нил \\ 😀"),
        QString("О'Нил \\ 😀"));
    row("empty text", "select ''::text as x", QString(""), "");
    // char(5) pads with blanks on the server, and the blanks are kept, not trimmed.
    row("padded", "select 'ab'::char(5) as x", QString("ab   "), "ab   ");
    row("boolean", "select true as x", true, "true");
    row("date", "select date '2024-02-29' as x", QDate(2024, 2, 29), "2024-02-29");
    row("old date", "select date '1999-12-31' as x", QDate(1999, 12, 31), "1999-12-31");
    // value() keeps only milliseconds (123), while exactValue() must still give all six fraction
    // digits.
    row("timestamp to the microsecond", "select timestamp '2024-02-20 13:45:07.123456' as x",
        QDateTime(QDate(2024, 2, 20), QTime(13, 45, 7, 123)), "2024-02-20 13:45:07.123456");
    row("timestamp before 2000", "select timestamp '1999-12-31 23:59:59.5' as x",
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 500)), "1999-12-31 23:59:59.500000");
    row("time", "select time '08:30:15' as x", QTime(8, 30, 15), "08:30:15.000");
    // bytea arrives as a QByteArray of the raw bytes.
    row("bytes", "select 'ab'::bytea as x", QByteArray("ab"), "ab");
}

// Type and null flag are checked before equality, so a value of another type that looks the same
// fails. So does an empty value standing where a typed null belongs.
void AccessTest::valuesReadExactly() {
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    QFETCH(QString, exact);
    data::Query q(dm->ADO_DB);
    q.setSql(sql);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    const QVariant v = q.value("x");
    QCOMPARE(v.metaType(), value.metaType());
    QCOMPARE(v.isNull(), value.isNull());
    QCOMPARE(v, value);
    const QVariant e = q.exactValue("x");
    // The exact value is turned into text by its type. A null gives an empty string, a time gives
    // HH:mm:ss.zzz, a date gives ISO form and a bool gives true or false. Any other type uses
    // toString, which must match the expected text exactly.
    QCOMPARE(e.isNull()                                     ? QString()
             : e.metaType() == QMetaType::fromType<QTime>()
                 ? e.toTime().toString("HH:mm:ss.zzz")
                 : e.metaType() == QMetaType::fromType<QDate>() ? e.toDate().toString(Qt::ISODate)
                 : e.metaType() == QMetaType::fromType<bool>()  ? QString(e.toBool() ? "true" : "false")
                                                                : e.toString(),
             exact);
}

// A long value or a byte string never makes the statement run a second time.
void AccessTest::statementRunsOnceWhateverItHolds() {
    // Each run of a statement calls nextval once. The first statement opened once leaves the
    // sequence at 1 and the second gives 2. A repeated run of either would make n 3 or more.
    dm->ADO_DB.run("create temporary sequence reads");
    data::Query q(dm->ADO_DB);
    q.setSql("select nextval('reads') as n, repeat('я', 1000) as long, 'ab'::bytea as b");
    q.open();
    q.close();
    q.setSql("select nextval('reads') as n, repeat('я', 1000) as long");
    q.open();
    QCOMPARE(q.asInt("n"), 2);
    // 'я' is one UTF-16 unit, so 1000 characters give a size of 1000, with none lost to
    // truncation.
    QCOMPARE(q.asText("long").size(), 1000);
    dm->ADO_DB.run("drop sequence reads");
}

// Filter text is an expression over the loaded rows. The fixture holds four persons, and the
// expected lists follow the order in which Workers returns them.
void AccessTest::filter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("off") << ""
                         << QStringList{"Иванов И.И.", "О'Нил Д.Р.", "Петров П.П.", "Сидоров С.С."};
    QTest::newRow("prefix") << "fio like 'Пе%'" << QStringList{"Петров П.П."};
    // like ignores case for Cyrillic letters too, so 'пЕтр%' matches Петров.
    QTest::newRow("cyrillic ignores case") << "fio like 'пЕтр%'" << QStringList{"Петров П.П."};
    QTest::newRow("anywhere") << "fio like '%ов %'"
                              << QStringList{"Иванов И.И.", "Петров П.П.", "Сидоров С.С."};
    QTest::newRow("one character") << "fio like '_ванов%'" << QStringList{"Иванов И.И."};
    QTest::newRow("apostrophe") << "fio like 'О''Н%'" << QStringList{"О'Нил Д.Р."};
    QTest::newRow("number") << "id=3" << QStringList{"О'Нил Д.Р."};
    QTest::newRow("number or text")
        << "id=2 or fio like 'С%'" << QStringList{"Петров П.П.", "Сидоров С.С."};
    // '.' and '*' are plain characters in a like pattern, so no name starting with ".*" exists and
    // nothing matches.
    QTest::newRow("regex characters are plain") << "fio like '.*%'" << QStringList{};
}

// An empty filter is applied with filtering off. The current record is 1 when some row passes and
// 0 when none does. recordCount counts only the rows that pass while the filter is on, and turning
// it off brings back all four.
void AccessTest::filter() {
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    data::Query& q = dm->Workers;
    q.close();
    q.open();
    q.setFilter(filter);
    q.setFiltered(!filter.isEmpty());
    QCOMPARE(q.recNo(), names.isEmpty() ? 0 : 1);
    QStringList got;
    for (q.first(); !q.eof(); q.next())
        got << q.asText("fio");
    QCOMPARE(got, names);
    QCOMPARE(q.recordCount(), names.size());
    q.setFiltered(false);
    QCOMPARE(q.recordCount(), 4);
    q.close();
}

void AccessTest::typedSearch_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("anywhere");
    // A number of 0 leaves the name filter alone; any positive number is joined to it with
    // numberOr.
    QTest::addColumn<qint64>("number"); // 0: by the name only
    QTest::addColumn<QStringList>("names");
    QTest::newRow("start") << "пе" << false << qint64(0) << QStringList{"Петров П.П."};
    QTest::newRow("anywhere") << "ов " << true << qint64(0)
                              << QStringList{"Иванов И.И.", "Петров П.П.", "Сидоров С.С."};
    QTest::newRow("apostrophe") << "О'Н" << false << qint64(0) << QStringList{"О'Нил Д.Р."};
    QTest::newRow("wildcard") << "_ванов" << false << qint64(0) << QStringList{"Иванов И.И."};
    // what a user types is never read as filter text
    QTest::newRow("filter words") << "' or fio like '" << true << qint64(0) << QStringList{};
    // id 2 is Петров and the name 'С' matches Сидоров, so the two conditions together give both.
    QTest::newRow("number or name") << "С" << false << qint64(2)
                                    << QStringList{"Петров П.П.", "Сидоров С.С."};
}

// The typed text is matched literally as to quotes, so an apostrophe cannot close a literal. The
// wildcard row shows that a typed '_' still stands for any one character.
void AccessTest::typedSearch() {
    QFETCH(QString, typed);
    QFETCH(bool, anywhere);
    QFETCH(qint64, number);
    QFETCH(QStringList, names);
    data::Query& q = dm->Workers;
    q.close();
    q.open();
    data::Filter f = data::Filter::textMatch("fio", typed, anywhere);
    // numberOr takes the text filter by move and returns a filter that passes a row whose id
    // equals number or whose name matches.
    if (number > 0) f = data::Filter::numberOr("id", number, std::move(f));
    q.setFilter(std::move(f), typed);
    q.setFiltered(true);
    QCOMPARE(fixture::column(q, "fio"), names);
    q.setFiltered(false);
    q.close();
}

void AccessTest::likeByWholeCharacters_data() {
    // characters outside the BMP are two UTF-16 units each, yet one character of a pattern
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    // Each of these two emoji is one character but two UTF-16 units.
    const QString tree = QStringLiteral("\U0001F384"), santa = QStringLiteral("\U0001F385");
    QTest::newRow("emoji in the pattern") << "Ёлка " + tree + " Н."
                                          << "Ёлка " + tree + "%" << true;
    QTest::newRow("emoji only") << tree << tree << true;
    QTest::newRow("other emoji") << tree << santa << false;
    // '_' takes the whole first emoji, so the pattern matches the pair.
    QTest::newRow("one character for an emoji") << tree + santa << "_" + santa << true;
    // One emoji cannot fill two '_', because a pattern character never matches half a surrogate
    // pair.
    QTest::newRow("never half an emoji") << tree << "__" << false;
    QTest::newRow("case after an emoji") << santa + "Дед" << santa + "дЕД" << true;
}

void AccessTest::likeByWholeCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(data::likeMatch(text, pattern), matches);
}

// The quote is never closed. setFilter itself throws DbError, whose message quotes the filter text
// and contains the word позиция.
void AccessTest::badFilterNamesPosition() {
    data::Query& q = dm->Workers;
    try {
        q.setFilter("fio like 'abc");
        QFAIL("no error");
    } catch (const data::DbError& e) {
        QVERIFY2(e.message().contains("fio like 'abc") && e.message().contains("позиция"),
                 qPrintable(e.message()));
    }
}

// Workers holds four rows ordered by name, so record 2 is О'Нил Д.Р. even though its id is 3.
// Record numbers start at 1 and follow the query's order.
void AccessTest::navigationAndRecordNumber() {
    data::Query& q = dm->Workers;
    q.open();
    QCOMPARE(q.recNo(), 1);
    q.last();
    QCOMPARE(q.recNo(), 4);
    // Moving past the last row sets eof, but the record number stays at 4 rather than becoming 5.
    q.next();
    QVERIFY(q.eof());
    QCOMPARE(q.recNo(), 4);
    q.setRecNo(2);
    QCOMPARE(q.asText("fio"), QString("О'Нил Д.Р."));
    // From record 2, the first prior reaches 1 and the second sets bof while staying on 1.
    q.prior();
    q.prior();
    QVERIFY(q.bof());
    QCOMPARE(q.recNo(), 1);
    q.setRecNo(3);
    // refresh reloads the rows but keeps the position at record 3.
    q.refresh();
    QCOMPARE(q.recNo(), 3);
    q.close();
    QCOMPARE(q.recNo(), 0);
    // An empty result is both eof and empty and has record number 0. Its readers give empty text
    // and 0 instead of failing.
    data::Query empty(dm->ADO_DB);
    empty.setSql("select * from accounts_dep.person where id < 0");
    empty.open();
    QVERIFY(empty.eof() && empty.isEmpty());
    QCOMPARE(empty.recNo(), 0);
    QCOMPARE(empty.asText("fio"), QString());
    QCOMPARE(empty.asInt("id"), 0);
}

void AccessTest::locate() {
    data::Query& q = dm->Oper;
    q.open();
    QCOMPARE(q.recordCount(), 4); // with the two kinds of work of every installation
    QVERIFY(q.locate("id", 2));
    QCOMPARE(q.asText("marka"), QString("ШК-200"));
    // The field name is found whatever its case, and the text "1" locates the integer id 1.
    QVERIFY(q.locate("ID", QString("1")));
    QCOMPARE(q.asText("cena"), QString("10")); // lowest norm price
    QCOMPARE(q.asInt("norma"), 2);
    QCOMPARE(q.asText("nmn"), QString("Готовая продукция"));
    QVERIFY(!q.locate("id", 99));
    QCOMPARE(q.asInt("id"), 1); // not moved
    q.close();
}

// The norm table is ordered by norma and filtered to o_id=1, which leaves two rows. post writes
// each change to the server at once.
void AccessTest::tableEditing() {
    data::Table norm(dm->ADO_DB, "accounts_dep.norm");
    norm.setOrder("norma");
    norm.open();
    norm.setFilter("o_id=1");
    norm.setFiltered(true);
    QCOMPARE(norm.recordCount(), 2);
    norm.insert();
    norm.setField("o_id", 1);
    norm.setField("norma", 5);
    norm.setField("price", 9.75);
    norm.post();
    QVERIFY(norm.asInt("id") > 0); // the key the database gave
    // The row edited here must be the norma 10 row, as the check below shows. The new norma 5 row
    // only comes first after refresh.
    norm.setRecNo(1);
    norm.edit();
    norm.setField("price", 11.25);
    norm.post();
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.norm where o_id=1"), QString("3"));
    QCOMPARE(fixture::scalar("select price from accounts_dep.norm where o_id=1 and norma=10"),
             QString("11.25"));
    norm.refresh();
    QCOMPARE(norm.recordCount(), 3);
    norm.first();
    QCOMPARE(norm.asInt("norma"), 5); // ordered by norma
    // remove deletes the current row, the norma 5 one, both from the table and on the server.
    norm.remove();
    QCOMPARE(norm.recordCount(), 2);
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.norm where norma=5"), QString("0"));
    // This puts back the fixture price so later tests and runs see 12.5 again.
    fixture::exec("update accounts_dep.norm set price=12.5 where o_id=1 and norma=10");
}

void AccessTest::tableWithoutKey() {
    // accounts_dep.ver has no key column: an edit is refused, never matched by its values
    fixture::exec("delete from accounts_dep.ver; insert into accounts_dep.ver values (1, 2, null), "
                  "(1, 2, null)");
    // The two rows are identical, so no set of values could pick out just one. post and remove
    // must both throw and leave the data unchanged, as the string_agg check shows.
    data::Table ver(dm->ADO_DB, "accounts_dep.ver");
    ver.open();
    ver.first();
    ver.edit();
    ver.setField("d", 10);
    QVERIFY_THROWS_EXCEPTION(data::DbError, ver.post());
    QVERIFY_THROWS_EXCEPTION(data::DbError, ver.remove());
    QCOMPARE(fixture::scalar("select string_agg(d || ' ' || t, ',') from accounts_dep.ver"),
             QString("1 2,1 2"));
    // This restores a single ver row for the tests that follow.
    fixture::exec("delete from accounts_dep.ver; insert into accounts_dep.ver values (0, 0, '.')");
}

void AccessTest::serverErrorCarriesMessage() {
    // The insert names a table that does not exist, and the DbError must carry the server's
    // message, which names it.
    data::Command c(dm->ADO_DB);
    c.setSql("insert into accounts_dep.nothing values (1)");
    try {
        c.execute();
        QFAIL("no error");
    } catch (const data::DbError& e) {
        QVERIFY2(e.message().contains("nothing"), qPrintable(e.message()));
    }
    // the connection is still usable afterwards
    QCOMPARE(dm->lookup("select count(*) as cnt from accounts_dep.person", "cnt").toInt(), 4);
}

// The missing table makes execute throw before t.commit, and t's scope ends uncommitted. The count
// of 0 shows both inserts were undone, including the one run in the committed inner scope.
void AccessTest::transactionRollsBack() {
    try {
        data::Transaction t(dm->ADO_DB);
        data::Command c(dm->ADO_DB);
        c.setSql("insert into accounts_dep.vid_oper(vid) values ('Временная')");
        c.execute();
        {
            data::Transaction inner(dm->ADO_DB); // nested scopes share the outer transaction
            c.execute();
            inner.commit();
        }
        c.setSql("insert into accounts_dep.no_such_table values (1)");
        c.execute();
        t.commit();
        QFAIL("no error");
    } catch (const data::DbError&) {
    }
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.vid_oper where vid='Временная'"),
             QString("0"));
    QVERIFY(!dm->ADO_DB.inTransaction());
    {
        // A committed transaction keeps its row, which the count of 1 checks.
        data::Transaction t(dm->ADO_DB);
        data::Command c(dm->ADO_DB);
        c.setSql("insert into accounts_dep.vid_oper(vid) values ('Постоянная')");
        c.execute();
        t.commit();
    }
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.vid_oper where vid='Постоянная'"),
             QString("1"));

    // a failed statement undoes the whole transaction, also when the caller goes on after it
    try {
        data::Transaction t(dm->ADO_DB);
        data::Command c(dm->ADO_DB);
        c.setSql("insert into accounts_dep.vid_oper(vid) values ('До ошибки')");
        c.execute();
        c.setSql("insert into accounts_dep.no_such_table values (1)");
        // The error is caught inside the transaction, and the code carries on after it. Whichever
        // later call throws, the statement after the failure or commit, its DbError must carry
        // exactly this message, and neither insert stays.
        QVERIFY_THROWS_EXCEPTION(data::DbError, c.execute());
        c.setSql("insert into accounts_dep.vid_oper(vid) values ('После ошибки')");
        c.execute();
        t.commit();
        QFAIL("committed after an error");
    } catch (const data::DbError& e) {
        QCOMPARE(e.message(), QString("Транзакция отменена"));
    }
    QCOMPARE(
        fixture::scalar("select count(*) from accounts_dep.vid_oper where vid like '% ошибки'"),
        QString("0"));
    QVERIFY(!dm->ADO_DB.inTransaction());
}

void AccessTest::personCode_data() {
    // The text is cast to varchar(50) below. Only a whole number within the int range, optionally
    // padded with blanks and signed, gives a key. Null, empty, letters, decimals and anything
    // above 2147483647 give null.
    QTest::addColumn<QString>("code"); // SQL literal
    QTest::addColumn<QVariant>("key"); // null: matches nobody
    QTest::newRow("number") << "'17'" << QVariant(17);
    QTest::newRow("blanks and sign") << "' +17 '" << QVariant(17);
    QTest::newRow("negative") << "'-5'" << QVariant(-5);
    QTest::newRow("largest") << "'2147483647'" << QVariant(2147483647);
    QTest::newRow("null") << "null" << QVariant();
    QTest::newRow("empty") << "''" << QVariant();
    QTest::newRow("letters") << "'С-17'" << QVariant();
    QTest::newRow("decimal") << "'17.5'" << QVariant();
    QTest::newRow("above integer") << "'2147483648'" << QVariant();
    QTest::newRow("eleven digits") << "'99999999999'" << QVariant();
    QTest::newRow("forty digits") << "'" + QString(40, u'9') + "'" << QVariant();
}

// The code joins by equality with an integer column and never fails the statement.
void AccessTest::personCode() {
    QFETCH(QString, code);
    QFETCH(QVariant, key);
    data::Query q(dm->ADO_DB);
    // The code expression is taken over a one-row subquery aliased p. pg_typeof proves it is an
    // integer even when its value is null.
    q.setSql("select " + data::sql::personCode("p") + " as k, pg_typeof(" +
             data::sql::personCode("p") + ")::text as t from (select " + code +
             "::varchar(50) as s_code) p");
    q.open();
    QCOMPARE(q.asText("t"), QString("integer"));
    QCOMPARE(q.isNull("k"), key.isNull());
    if (!key.isNull()) QCOMPARE(q.asInt("k"), key.toLongLong());
}

void AccessTest::sqlText() {
    using namespace data::sql;
    QCOMPARE(integer(-42), QString("-42"));
    QCOMPARE(date(QDate(2024, 3, 5)), QString("2024-03-05"));
    // toDate spells the date as dd.MM.yyyy with a matching to_date pattern, while date gives ISO
    // text alone.
    QCOMPARE(toDate(QDate(2024, 3, 5)), QString("to_date('05.03.2024', 'DD.MM.YYYY')"));
    QCOMPARE(quoted("О'Нил"), QString("'О''Нил'"));
    // escaped doubles every quote and adds no surrounding quotes, so a''b' becomes a''''b''.
    QCOMPARE(escaped("a''b'"), QString("a''''b''"));
    QCOMPARE(general(12.5), QString("12.5"));
    QCOMPARE(general(125.0), QString("125"));
    // general prints the shortest text that reads back as the same double, so 0.1+0.2 gives 0.3
    // and -0.0 gives 0.
    QCOMPARE(general(0.1 + 0.2), QString("0.3"));
    QCOMPARE(general(-0.0), QString("0"));
    QCOMPARE(general(123456789012.345), QString("123456789012.345"));
    // the server reads a quoted text back unchanged, and both date texts as the day they name
    QCOMPARE(dm->lookup("select " + quoted("О'Нил; drop table x; --") + " as t", "t").toString(),
             QString("О'Нил; drop table x; --"));
    QCOMPARE(dm->lookup("select '" + date(QDate(2024, 3, 5)) + "'::date as d", "d").toDate(),
             QDate(2024, 3, 5));
    QCOMPARE(dm->lookup("select " + toDate(QDate(2024, 3, 5)) + " as d", "d").toDate(),
             QDate(2024, 3, 5));
}

void AccessTest::round4_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("third") << 1.0 / 3 << "0.3333";
    QTest::newRow("two thirds") << 2.0 / 3 << "0.6667";
    QTest::newRow("tie to even down") << 33.0 / 32 << "1.0312"; // 10312.5 exactly
    QTest::newRow("tie to even up") << 35.0 / 32 << "1.0938";   // 10937.5 exactly
    QTest::newRow("plain") << 12.5 << "12.5";
    QTest::newRow("times factors") << 10.0 * 2 * 1.5 << "30";
    // The binary product of 12.34 and 1.2 is not exactly 14.808, yet rounding to four places gives
    // that text.
    QTest::newRow("shift 3") << 12.34 * 1.2 << "14.808";
    QTest::newRow("negative") << -1.0 / 3 << "-0.3333";
}

void AccessTest::round4() {
    QFETCH(double, value);
    QTEST(data::sql::general(data::sql::round4(value)), "text");
}

// A count above zero counts as a duplicate, and the message is then shown as an error box.
void AccessTest::checkDuplicate_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("none") << "select count(*) as cnt from accounts_dep.person where fio='Нет'"
                          << "Есть!" << false;
    QTest::newRow("two") << "select count(*) as cnt from accounts_dep.oper where vid in (1,2)"
                         << "Есть!" << true;
    // Even an empty message is shown, as a box with empty text.
    QTest::newRow("no message text") << "select 1 as cnt"
                                     << "" << true;
}

void AccessTest::checkDuplicate() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QFETCH(bool, duplicate);
    // The script records every message box shown while it lives, so texts() and shown() can be
    // checked after the call.
    ui::Script script;
    QCOMPARE(dm->CheckDuplicate(sql, message), duplicate);
    // The Control query is closed after the check, whatever the result.
    QVERIFY(!dm->Control.active());
    if (duplicate) {
        QCOMPARE(script.texts(), QStringList{message});
        QCOMPARE(script.shown().first().caption, QString("Ошибка"));
        QCOMPARE(script.shown().first().icon, QMessageBox::Critical);
    } else {
        QVERIFY(script.shown().isEmpty());
    }
}

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(AccessTest)
#include "tst_access.moc"
