// The history of changes the database keeps: one row per row each writer changes, with what
// it was and became, who and when; none for a refused write; none changed by anyone.
#include "app/version.h"
#include "data/change_history.h"
#include "data/data_module.h"
#include "data/query.h"
#include "data/rights.h"
#include "journal/change_journal_window.h"
#include "journal/journal_window.h"
#include "journal/record_writes.h"
#include "other_copy.h"
#include "refdata/kind_editor.h"
#include "refdata/kinds_list.h"
#include "refdata/norms_window.h"
#include "report_engine/preview.h"
#include "reports/excel.h"
#include "testdb.h"
#include "timesheet/closed_months.h"
#include "timesheet/household_writes.h"
#include "timesheet/month_rebuild.h"
#include "timesheet/production_calendar.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/history_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTableWidget>

#include <QtTest>

namespace {
// The one day every write in these tests lands on; init removes this date's calendar row, and
// closing month 3 of 2024 covers it.
const QDate March5(2024, 3, 5);

// Builds the base shift record: worker 1, product 101, operation 1, first shift, 10 pieces at
// price 10 over 8 hours. Adding it a second time is what the "duplicate" cases expect to be
// refused, so any case wanting a distinct record must change a field.
journal::RecordInput welding() {
    journal::RecordInput r;
    r.worker = 1;
    r.product = 101;
    r.operation = 1;
    r.shift = 1;
    r.day = March5;
    r.price = 10;
    r.quantity = 10;
    r.hours = 8;
    return r;
}

// Takes the highest id in smena as the record just written, which holds because init empties smena
// before each slot.
qint64 lastRecord() {
    return fixture::scalar("select max(id) from accounts_dep.smena").toLongLong();
}

// The history of table since the log was emptied, oldest first: "action" per row.
QString logOf(const QString& table) {
    // The table name is pasted unquoted into the SQL text, so it must be one of the fixed names
    // from the data rows. When no rows match, the aggregate is null, and the data rows expect that
    // as an empty string, meaning nothing was logged.
    return fixture::scalar("select string_agg(action, ' ' order by logged) from "
                           "accounts_dep.change_log where table_name='" +
                           table + "'");
}
} // namespace

// All slots share one database built once in initTestCase; init clears the written tables and the
// log before each slot, so every expected history starts empty.
class ChangeLogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void oneRowPerWrite_data();
    void oneRowPerWrite();
    void changeKeepsOnlyWhatChanged();
    void namesTheWriter();
    void windowsNameTheWriter_data();
    void windowsNameTheWriter();
    void changedTwiceThenDeleted();
    void putBackRefusedInClosedMonth();
    void keptFromEveryGroup();
    void throughTheJournal();
    void changeJournalWindow();

private:
    // The copy supplies control, the query the journal and timesheet calls write through, and
    // connection, on which the history queries are built.
    std::unique_ptr<fixture::Copy> copy_;
};

// The order matters: the database must exist before the copy connects, the program must start with
// an empty list of messages, and the full role lets months be closed and accepted records be put
// back.
void ChangeLogTest::initTestCase() {
    fixture::createDatabase(fixture::departmentSql());
    copy_ = std::make_unique<fixture::Copy>();
    QCOMPARE(fixture::startProgram(), QStringList());
    data::setRole(data::Role::Full);
}

// closed_month is cleared too, so a month closed in one case cannot refuse the next case's writes;
// the March5 calendar row is removed so the "calendar" case logs an addition, not a change.
void ChangeLogTest::init() {
    fixture::exec("delete from accounts_dep.smena; delete from accounts_dep.fatigue; "
                  "delete from accounts_dep.h_tabel; delete from accounts_dep.closed_month; "
                  "delete from accounts_dep.production_calendar where d_day='2024-03-05'; "
                  "delete from accounts_dep.change_log;");
}

// Each row gives a writer, the table whose history is read, and the actions expected there, joined
// by spaces; an empty expectation means the write left no row at all.
void ChangeLogTest::oneRowPerWrite_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("history");
    QTest::newRow("record added") << "add" << "smena" << "added";
    QTest::newRow("its cell posted") << "add" << "h_tabel" << "added";
    QTest::newRow("record changed") << "change" << "smena" << "changed";
    QTest::newRow("record accepted") << "accept" << "smena" << "accepted";
    QTest::newRow("acceptance withdrawn") << "withdraw" << "smena" << "unaccepted";
    QTest::newRow("record deleted") << "delete" << "smena" << "deleted";
    QTest::newRow("deleted record put back") << "put back" << "smena" << "added";
    QTest::newRow("equal record refused") << "duplicate" << "smena" << "";
    QTest::newRow("closed month refused") << "closed" << "smena" << "";
    // A write refused for a closed month posts no timesheet cell either, so h_tabel gets no
    // history from it.
    QTest::newRow("refused: no cell either") << "closed" << "h_tabel" << "";
    QTest::newRow("household entry added") << "entry" << "fatigue" << "added";
    QTest::newRow("household entry deleted") << "delete entry" << "fatigue" << "deleted";
    QTest::newRow("average entries priced") << "price" << "fatigue" << "priced";
    QTest::newRow("month rebuilt") << "rebuild" << "h_tabel" << "rebuilt";
    QTest::newRow("month closed") << "close" << "closed_month" << "closed";
    QTest::newRow("month opened") << "open" << "closed_month" << "opened";
    QTest::newRow("calendar day set") << "calendar" << "production_calendar" << "added";
    // A plain SQL insert made outside the program's calls still gets an "added" row, so the
    // history does not depend on which code wrote.
    QTest::newRow("written outside the program")
        << "psql" << "smena" << "added";
    QTest::newRow("reference list changed by a script") << "operation" << "oper" << "changed";
}

// Sets up what each writer needs, empties the log, makes exactly one write, then reads one table's
// history; the setup writes are therefore never counted.
void ChangeLogTest::oneRowPerWrite() {
    QFETCH(QString, writer);
    QFETCH(QString, table);
    QFETCH(QString, history);
    data::Query& c = copy_->control;
    using journal::WriteResult;
    // what the write starts from, then an empty history
    if (writer != "add" && writer != "psql" && writer != "entry" && writer != "calendar" &&
        writer != "close" && writer != "operation" && writer != "put back")
        QCOMPARE(journal::addRecord(c, welding()), WriteResult::Written);
    // Both cases need a household entry first. The price case then expects priceAverageEntries to
    // price exactly one entry.
    if (writer == "delete entry" || writer == "price") {
        timesheet::HouseholdEntry e{1, 11, writer == "price" ? 7778 : 7777, 3, 0, false, false};
        QCOMPARE(timesheet::addEntry(c, e, March5, 1), timesheet::Saved::Written);
    }
    // A withdrawal needs an accepted record, so it is marked "ok" before the log is emptied and
    // "no" after.
    if (writer == "withdraw") QCOMPARE(journal::markRecord(c, lastRecord(), "ok"), WriteResult::Written);
    // For "closed", the setup record was added before the month was closed, so only the new add
    // meets the closed month.
    if (writer == "closed" || writer == "open")
        QCOMPARE(timesheet::closeMonth(c, 2024, 3, "полный доступ"), timesheet::MonthChange::Done);
    // Set only for "put back": the id of a record added and deleted before the log is emptied, so
    // the history shows nothing but the put back.
    qint64 deleted = 0;
    if (writer == "put back") {
        QCOMPARE(journal::addRecord(c, welding()), WriteResult::Written);
        deleted = lastRecord();
        QCOMPARE(journal::deleteRecord(c, deleted), WriteResult::Written);
    }
    fixture::exec("delete from accounts_dep.change_log");

    if (writer == "add") {
        QCOMPARE(journal::addRecord(c, welding()), WriteResult::Written);
    } else if (writer == "change") {
        journal::RecordInput r = welding();
        r.quantity = 12;
        QCOMPARE(journal::changeRecord(c, lastRecord(), r), WriteResult::Written);
    } else if (writer == "accept") {
        QCOMPARE(journal::markRecord(c, lastRecord(), "ok"), WriteResult::Written);
    } else if (writer == "withdraw") {
        QCOMPARE(journal::markRecord(c, lastRecord(), "no"), WriteResult::Written);
    } else if (writer == "delete") {
        QCOMPARE(journal::deleteRecord(c, lastRecord()), WriteResult::Written);
    } else if (writer == "put back") {
        QCOMPARE(journal::putBackRecord(c, deleted, welding(), "no"), WriteResult::Written);
        // The record comes back under its old id, not a new one.
        QCOMPARE(lastRecord(), deleted);
    } else if (writer == "duplicate") {
        QCOMPARE(journal::addRecord(c, welding()), WriteResult::Duplicate);
    } else if (writer == "closed") {
        // Operation and product differ from the setup record, so the refusal can come only from
        // the closed month, not from a duplicate.
        journal::RecordInput r = welding();
        r.operation = 2;
        r.product = 102;
        QCOMPARE(journal::addRecord(c, r), WriteResult::MonthClosed);
    } else if (writer == "entry") {
        const timesheet::HouseholdEntry e{1, 11, 7777, 3, 150, false, false};
        QCOMPARE(timesheet::addEntry(c, e, March5, 1), timesheet::Saved::Written);
    } else if (writer == "delete entry") {
        const qint64 id = fixture::scalar("select max(id) from accounts_dep.fatigue").toLongLong();
        QCOMPARE(timesheet::deleteEntry(c, id), timesheet::Saved::Written);
    } else if (writer == "price") {
        QCOMPARE(timesheet::priceAverageEntries(c, 2024, 3).priced, 1);
    } else if (writer == "rebuild") {
        // The direct update is logged like any other write (as the psql case shows), so the log is
        // emptied again to leave only the rebuild's row.
        fixture::exec("update accounts_dep.h_tabel set d5=3");
        fixture::exec("delete from accounts_dep.change_log");
        QVERIFY(!timesheet::rebuildMonth(c, 2024, 3).found());
    } else if (writer == "close") {
        QCOMPARE(timesheet::closeMonth(c, 2024, 3, "полный доступ"), timesheet::MonthChange::Done);
    } else if (writer == "open") {
        QCOMPARE(timesheet::openMonth(c, 2024, 3), timesheet::MonthChange::Done);
    } else if (writer == "calendar") {
        // init removed this date's row, so setting the day inserts it and is logged as "added".
        QVERIFY(timesheet::setCalendarDay(c, {March5, true, false, false, false}).written);
    } else if (writer == "psql") {
        fixture::exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, "
                      "kol_vo, brak, time, ok) values ('2024-03-05', 1, 1, 101, 1, 10, 10, 0, 8, "
                      "'no')");
    } else if (writer == "operation") {
        // A direct change to the operations reference table, showing that reference lists get
        // history too.
        fixture::exec("update accounts_dep.oper set cena_new=5 where id=1");
    }
    // The whole joined string is compared, so any extra row in that table's history fails the
    // case.
    QCOMPARE(logOf(table), history);
}

// Adds the base record, then changes quantity from 10 to 12 and rejects from 0 to 1; the before
// column then holds only those two columns' old values.
void ChangeLogTest::changeKeepsOnlyWhatChanged() {
    data::Query& c = copy_->control;
    QCOMPARE(journal::addRecord(c, welding()), journal::WriteResult::Written);
    const qint64 id = lastRecord();
    journal::RecordInput r = welding();
    r.quantity = 12;
    r.rejects = 1;
    QCOMPARE(journal::changeRecord(c, id, r), journal::WriteResult::Written);
    // the two changed fields and nothing else
    QCOMPARE(fixture::scalar("select (select string_agg(k, ',' order by k) from "
                             "jsonb_object_keys(before) k) || ' ' || (before->>'kol_vo') || '→' || "
                             "(after->>'kol_vo') || ' ' || (before->>'brak') || '→' || "
                             "(after->>'brak') from accounts_dep.change_log where "
                             "action='changed'"),
             QString("brak,kol_vo 10→12 0→1"));

    // Built on the copy's plain connection rather than control; setRowHistory narrows the log to
    // smena row id.
    data::Query history(copy_->connection);
    data::setRowHistory(history, "smena", id);
    history.open();
    const std::vector<data::HistoryEntry> entries = data::historyEntries(history);
    // Two entries, the change and then the addition, since init emptied the log and nothing else
    // touched this row.
    QCOMPARE(int(entries.size()), 2);
    // Stored actions are shown as text: "changed" as Изменение and, below, "added" as Добавление.
    QCOMPARE(data::actionText(entries[0].action), QString("Изменение"));
    // kol_vo is listed before brak, so the lines do not follow the keys' alphabetical order.
    QCOMPARE(data::changeLines(entries[0]), (QStringList{"Кол-во: 10 → 12", "Брак: 0 → 1"}));
    QCOMPARE(data::actionText(entries[1].action), QString("Добавление"));
    // the names of the worker, product and operation, not their keys
    const QStringList added = data::changeLines(entries[1]);
    QVERIFY2(added.contains("Работник: Иванов И.И."), qPrintable(added.join(" | ")));
    QVERIFY2(added.contains("Изделие: СТ-100"), qPrintable(added.join(" | ")));
    QVERIFY2(added.contains("Операция: Сварка"), qPrintable(added.join(" | ")));
    // The date is shown as day.month.year, not as the stored ISO date.
    QVERIFY2(added.contains("Дата: 05.03.2024"), qPrintable(added.join(" | ")));
}

void ChangeLogTest::namesTheWriter() {
    // the login, and what the copy says of itself; the transaction's time
    data::Query& c = copy_->control;
    // Server time taken before the write, so the log's at column can be bounded on both sides.
    const QString before = fixture::scalar("select now()");
    QCOMPARE(journal::addRecord(c, welding()), journal::WriteResult::Written);
    // writerNames is three fields joined by '|', the first being the access name; the log stores
    // login, access, computer and os_user in that order.
    const QStringList names = data::writerNames().split('|');
    QCOMPARE(names.size(), 3);
    QCOMPARE(names[0], QString("полный доступ"));
    QCOMPARE(fixture::scalar("select login || '|' || access || '|' || computer || '|' || "
                             "coalesce(os_user, '') from accounts_dep.change_log where "
                             "table_name='smena'"),
             "sys|" + data::writerNames());
    // the copy's own mark, by which it leaves its own changes out when it reads the history
    QCOMPARE(fixture::scalar("select copy from accounts_dep.change_log where table_name='smena'"),
             c.connection().copyId());
    // Two rows fall in the window: the smena record and the h_tabel cell it posted, as the "its
    // cell posted" case shows.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.change_log where at >= '" +
                             before + "' and at <= now()"),
             QString("2"));
}

// Each row names a window's write, the table it lands in and the action expected there.
void ChangeLogTest::windowsNameTheWriter_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::newRow("norm row added in the grid") << "norm added"
                                                << "norm"
                                                << "added";
    QTest::newRow("norm row changed in the grid") << "norm changed"
                                                  << "norm"
                                                  << "changed";
    QTest::newRow("norm row deleted") << "norm deleted"
                                      << "norm"
                                      << "deleted";
    QTest::newRow("kind added") << "kind added"
                                << "vid_oper"
                                << "added";
    QTest::newRow("kind deleted") << "kind deleted"
                                  << "vid_oper"
                                  << "deleted";
    QTest::newRow("version stamp written") << "stamp"
                                           << "ver"
                                           << "changed";
}

// What the windows write reaches the history with the same marks as every other writer's:
// the login, the copy's access, computer and user, and the copy's own mark.
void ChangeLogTest::windowsNameTheWriter() {
    QFETCH(QString, write);
    QFETCH(QString, table);
    // The script answers modal windows and questions as they open; answer(true) says yes to the
    // one confirmation a deletion asks.
    ui::Script s;
    s.answer(true); // a deletion's question
    // Handlers are registered before the window opens: while Form22 is modal for ShowFor(1), the
    // action runs and then Button1 is pressed.
    auto inNorms = [&](const std::function<void()>& action) {
        s.onModal(Form22, [&] {
            action();
            Form22->Button1Click();
        });
        Form22->ShowFor(1);
    };
    // Writes through the grid's model as typing would, so the window's own code makes the write,
    // not test SQL.
    auto typeCell = [](int row, int column, const QString& text) {
        QAbstractItemModel* m = Form22->DBGrid1->model();
        m->setData(m->index(row, column), text, Qt::EditRole);
    };
    if (write == "norm added") {
        inNorms([&] {
            // Moving down from the last row appends a new grid row, which gets 40 in its first
            // column; the cleanup at the end deletes norma 40.
            Form22->DBGrid1->selectRow(Form22->norm->recordCount() - 1);
            QTest::keyClick(Form22->DBGrid1, Qt::Key_Down);
            typeCell(Form22->norm->recordCount() - 1, 0, "40");
        });
    } else if (write == "norm changed") {
        inNorms([&] {
            // The cleanup sets prize back to 0 on the norma 10 row; ColExit is called as leaving
            // the column would call it.
            typeCell(0, 2, "3");
            Form22->DBGrid1ColExit();
        });
    } else if (write == "norm deleted") {
        // Inserted directly before the window opens, so it is already there to be deleted; only
        // the deletion is expected in the history.
        fixture::exec(
            "insert into accounts_dep.norm (o_id, norma, prize, price) values (1, 5, 0, 9)");
        inNorms([&] {
            Form22->DBGrid1->selectRow(0); // norma 5
            Form22->Button2Click();
        });
    } else if (write == "kind added") {
        // Form9 opens from inside Form8, so its handler is registered inside Form8's.
        s.onModal(Form8, [&] {
            s.onModal(Form9, [&] {
                Form9->Edit1->setText("Гибка");
                Form9->Button1Click();
            });
            Form8->Button1Click();
            Form8->close();
        });
        // The menu item opens Form8, which sets off the handlers above.
        Form1->N6Click();
    } else if (write == "kind deleted") {
        fixture::exec("insert into accounts_dep.vid_oper (vid) values ('Резка')");
        s.onModal(Form8, [&] {
            // Selects the row to delete, so Button3 acts on Резка and nothing else.
            QVERIFY(DataModule6->Vid_oper.locate("vid", "Резка"));
            Form8->Button3Click();
            Form8->close();
        });
        Form1->N6Click();
    } else {
        // A later build stamp makes checkVersion write it, and the real stamp is restored right
        // after. Worked example: "Dec 31 2030" is stored as d 20301231, and "23:59:59" as t 86399,
        // that is 23·3600 + 59·60 + 59.
        app::setBuildStamp("Dec 31 2030", "23:59:59");
        app::checkVersion();
        app::setBuildStamp(__DATE__, __TIME__);
        QCOMPARE(fixture::scalar("select d || ' ' || t from accounts_dep.ver"),
                 QString("20301231 86399"));
        // Resets the row so the 2030 stamp does not stay in ver.
        fixture::exec("update accounts_dep.ver set d=0, t=0");
    }
    // Only the deletion's question may appear; any other message fails the case, and its texts are
    // printed.
    QVERIFY2(s.messages().size() <= 1, qPrintable(s.texts().join('|'))); // the question only
    QFETCH(QString, action);
    // string_agg over every matching row means a second logged row adds ", …" and no longer
    // matches. The copy mark is DataModule6's connection, not the test copy's.
    QCOMPARE(fixture::scalar("select string_agg(login || '|' || access || '|' || computer || '|' "
                             "|| coalesce(os_user, '') || '|' || copy, ', ') from "
                             "accounts_dep.change_log where table_name='" +
                             table + "' and action='" + action + "'"),
             "sys|" + data::writerNames() + '|' + DataModule6->ADO_DB.copyId());
    // init clears neither norm nor vid_oper, so each case removes what it added and undoes the
    // prize change here.
    fixture::exec("delete from accounts_dep.norm where o_id=1 and norma in (5, 40); update "
                  "accounts_dep.norm set prize=0 where o_id=1 and norma=10; delete from "
                  "accounts_dep.vid_oper "
                  "where vid in ('Гибка', 'Резка')");
}

void ChangeLogTest::changedTwiceThenDeleted() {
    data::Query& c = copy_->control;
    QCOMPARE(journal::addRecord(c, welding()), journal::WriteResult::Written);
    const qint64 id = lastRecord();
    // Emptied after the add, so the row history holds only the two changes and the deletion.
    fixture::exec("delete from accounts_dep.change_log");
    journal::RecordInput r = welding();
    r.quantity = 11;
    QCOMPARE(journal::changeRecord(c, id, r), journal::WriteResult::Written);
    // r keeps quantity 11, so the second change differs only in hours, 8 to 6.
    r.hours = 6;
    QCOMPARE(journal::changeRecord(c, id, r), journal::WriteResult::Written);
    QCOMPARE(journal::deleteRecord(c, id), journal::WriteResult::Written);

    data::Query history(copy_->connection);
    data::setRowHistory(history, "smena", id);
    history.open();
    const std::vector<data::HistoryEntry> entries = data::historyEntries(history);
    QCOMPARE(int(entries.size()), 3);
    QCOMPARE(entries[0].action, QString("deleted")); // newest first
    QCOMPARE(data::changeLines(entries[1]), QStringList{"Часы: 8 → 6"});
    QCOMPARE(data::changeLines(entries[2]), QStringList{"Кол-во: 10 → 11"});

    // the day's deleted records list it, with what it held when deleted
    data::Query deleted(copy_->connection);
    data::setDeletedRecords(deleted, March5);
    deleted.open();
    std::vector<data::HistoryEntry> gone = data::historyEntries(deleted);
    QCOMPARE(int(gone.size()), 1);
    // rowId holds the key as text.
    QCOMPARE(gone[0].rowId, QString::number(id));
    // The deleted entry lists the row as it last was, after the second change, so hours are 6.
    QVERIFY(data::changeLines(gone[0]).contains("Часы: 6"));
    // put back, it is there again as it was, its cell too, and leaves the list
    QCOMPARE(journal::putBackRecord(c, id, r, "no"), journal::WriteResult::Written);
    QCOMPARE(fixture::scalar("select kol_vo || ' ' || time from accounts_dep.smena where id=" +
                             QString::number(id)),
             QString("11 6"));
    QCOMPARE(fixture::scalar("select d5 from accounts_dep.h_tabel where w_id=1 and smena=1"),
             QString("6"));
    // Reopened to read again; the list is empty once the record is no longer deleted.
    deleted.close();
    deleted.open();
    QVERIFY(deleted.isEmpty());
    // and a second put back is refused as an equal record
    QCOMPARE(journal::putBackRecord(c, id, r, "no"), journal::WriteResult::Duplicate);
}

// Add, delete, then close March: putting back is refused, and the closed month comes back through
// the out argument.
void ChangeLogTest::putBackRefusedInClosedMonth() {
    data::Query& c = copy_->control;
    QCOMPARE(journal::addRecord(c, welding()), journal::WriteResult::Written);
    const qint64 id = lastRecord();
    QCOMPARE(journal::deleteRecord(c, id), journal::WriteResult::Written);
    QCOMPARE(timesheet::closeMonth(c, 2024, 3, "полный доступ"), timesheet::MonthChange::Done);
    timesheet::ClosedMonth closed;
    QCOMPARE(journal::putBackRecord(c, id, welding(), "no", &closed),
             journal::WriteResult::MonthClosed);
    QCOMPARE(closed.month, 3);
    // Nothing was restored, so smena stays empty.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"), QString("0"));
    // accepted records go back accepted only by full access
    data::setRole(data::Role::DataEntry);
    // A data entry role putting back a record marked "ok" throws DbError; the role is set back to
    // full for the later slots.
    QVERIFY_THROWS_EXCEPTION(data::DbError, journal::putBackRecord(c, id, welding(), "ok"));
    data::setRole(data::Role::Full);
}

void ChangeLogTest::keptFromEveryGroup() {
    // no group of the program's logins changes or deletes the history; its owner is refused
    // nothing, the others are refused by the table's rights and its trigger
    fixture::execFile("sql/upgrade/roles.sql");
    // One row inserted as the owner; its count of 1 at the end shows that none of the statements
    // below took effect.
    fixture::exec("insert into accounts_dep.change_log (table_name, row_id, action) values "
                  "('smena', '1', 'added')");
    for (const QString group : {"tabel_read", "tabel_report", "tabel_entry", "tabel_full"}) {
        for (const QString statement :
             {"update accounts_dep.change_log set action='x'", "delete from accounts_dep.change_log",
              "insert into accounts_dep.change_log (table_name, row_id, action) values ('smena', "
              "'2', 'added')",
              "truncate accounts_dep.change_log"}) {
            // Inside the block only insufficient_privilege is caught, so a refusal by rights or
            // trigger must raise that code. A statement that succeeds reaches raise 'allowed',
            // which the handler lets through, so the result is not "refused".
            const QString out = fixture::scalar(
                "do $$ begin set local role " + group + "; execute $s$" + statement +
                "$s$; raise exception 'allowed'; exception when insufficient_privilege then "
                "null; end $$; select 'refused'");
            QVERIFY2(out == "refused", qPrintable(group + ": " + statement + " → " + out));
        }
        // Every group may still read the history.
        QCOMPARE(fixture::scalar("do $$ begin set local role " + group +
                                 "; perform count(*) from accounts_dep.change_log; end $$; "
                                 "select 'read'"),
                 QString("read"));
    }
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.change_log"), QString("1"));
}

void ChangeLogTest::throughTheJournal() {
    data::Query& c = copy_->control;
    QCOMPARE(journal::addRecord(c, welding()), journal::WriteResult::Written);
    const qint64 id = lastRecord();
    journal::RecordInput r = welding();
    r.quantity = 12;
    QCOMPARE(journal::changeRecord(c, id, r), journal::WriteResult::Written);
    // Choosing the date and closing the picker loads that day's records into Smena1, which is
    // expected to sit on the record.
    Form1->DateT->setDate(March5);
    Form1->DateTCloseUp();
    QCOMPARE(DataModule6->Smena1.asInt("id"), id);

    // "История": newest first, who and what changed
    ui::Script s;
    QStringList rows;
    QString title;
    s.onModal(Form1->History, [&] {
        title = Form1->History->windowTitle();
        QTableWidget* g = Form1->History->Grid;
        // PutBack is hidden for a row's history and shown only in the deleted list.
        QVERIFY(Form1->History->PutBack->isHidden());
        for (int row = 0; row < g->rowCount(); ++row)
            rows << g->item(row, 2)->text() + ": " + g->item(row, 3)->text().split('\n').first();
        // The writer column begins with the login and the access name.
        QVERIFY(g->item(0, 1)->text().startsWith("sys, полный доступ"));
        Form1->History->Close->click();
    });
    Form1->HistoryButton->click();
    QCOMPARE(title, QString("История записи: Иванов И.И., Сварка, 05.03.2024"));
    QCOMPARE(rows, (QStringList{"Изменение: Кол-во: 10 → 12", "Добавление: Дата: 05.03.2024"}));

    // deleted, it is in the day's deleted records, and full access puts it back
    QCOMPARE(journal::deleteRecord(c, id), journal::WriteResult::Written);
    Form1->Button8Click();
    // After Button8Click the day shows no records, the deleted one included.
    QVERIFY(DataModule6->Smena1.isEmpty());
    // Start at -1, so a handler that never runs fails the comparisons below.
    int listed = -1, left = -1;
    s.onModal(Form1->History, [&] {
        QVERIFY(!Form1->History->PutBack->isHidden());
        listed = Form1->History->Grid->rowCount();
        Form1->History->PutBack->click();
        left = Form1->History->Grid->rowCount();
        Form1->History->Close->click();
    });
    Form1->DeletedButton->click();
    QCOMPARE(listed, 1);
    QCOMPARE(left, 0);
    // No message boxes at all, neither errors nor questions.
    QCOMPARE(s.texts(), QStringList());
    // The put-back record is current again, with the quantity 12 it had when deleted.
    QCOMPARE(DataModule6->Smena1.asInt("id"), id);
    QCOMPARE(DataModule6->Smena1.asText("kol_vo"), QString("12"));
}

void ChangeLogTest::changeJournalWindow() {
    data::Query& c = copy_->control;
    QCOMPARE(journal::addRecord(c, welding()), journal::WriteResult::Written);
    const qint64 id = lastRecord();
    QCOMPARE(journal::deleteRecord(c, id), journal::WriteResult::Written);
    // Exports go to a temporary folder, and the file opener is replaced so nothing is opened; both
    // are reset at the end.
    QTemporaryDir folder;
    reports::setExportFolder(folder.path());
    reports::setFileOpener([](const QString&) { return true; });

    ui::Script s;
    QStringList records, printed;
    int deleted = -1;
    QString caption;
    s.onModal(Form33, [&] {
        // the month up to today: the record's addition and deletion among the other changes
        QTableWidget* g = Form33->Grid1;
        for (int row = 0; row < g->rowCount(); ++row)
            if (g->item(row, 2)->text() == "Записи смен" &&
                g->item(row, 3)->text() == QString::number(id))
                records << g->item(row, 4)->text();
        // Filters by the items' data values, not their captions, then Button1 applies the filter;
        // one deletion is left.
        Form33->ComboAction->setCurrentIndex(Form33->ComboAction->findData("deleted"));
        Form33->ComboTable->setCurrentIndex(Form33->ComboTable->findData("smena"));
        Form33->Button1->click();
        deleted = g->rowCount();
        // Registered before Button2 opens the preview, so the printed texts of every page are
        // collected.
        s.onModal(report::previewWindow(), [&] {
            const report::Document& doc = report::previewWindow()->document();
            for (int p = 0; p < doc.pageCount(); ++p)
                printed << doc.texts(p);
            report::previewWindow()->hide();
        });
        Form33->Button2->click();
        Form33->Button3->click();
        // Read after the export, when the button is expected to show its plain caption again.
        caption = Form33->Button3->text();
        Form33->Button4->click();
    });
    Form1->N30->trigger(); // "Журнал изменений…"
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(records, (QStringList{"Удаление", "Добавление"}));
    QCOMPARE(deleted, 1);
    // Each text must appear as a whole printed item, not as part of a longer one.
    for (const QString& text : {"Журнал изменений", "Удаление", "Записи смен",
                                "Работник: Иванов И.И.", "Кол-во: 10"})
        QVERIFY2(printed.contains(text), qPrintable(text + " not in " + printed.join(" | ")));
    // the workbook names the report and its period; the button shows its plain caption again
    const QStringList books = QDir(folder.path()).entryList({"Журнал изменений *.xlsx"});
    QCOMPARE(books.size(), 1);
    QCOMPARE(caption, QString("Excel"));
    // Resets both, so other tests use the default folder and opener.
    reports::setExportFolder(QString());
    reports::setFileOpener({});
}

// QTEST_MAIN creates a full application object, which the windows opened above need.
QTEST_MAIN(ChangeLogTest)
#include "tst_change_log.moc"
