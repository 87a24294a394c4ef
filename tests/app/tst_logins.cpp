// Personal logins on a database prepared by sql/upgrade/roles.sql: what the server refuses
// to each group, the login window asking a person's password and taking the role from the
// group, the program's writes under each group, several servers, the form from the command
// line as a read login.
#include "app/app.h"
#include "app/login_window.h"
#include "app/version.h"
#include "data/connection.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/rights.h"
#include "data/write_engine.h"
#include "journal/journal_window.h"
#include "journal/record_writes.h"
#include "refdata/product_deletion.h"
#include "refdata/reference_writes.h"
#include "reports/reports_window.h"
#include "testdb.h"
#include "timesheet/closed_months.h"
#include "timesheet/household_writes.h"
#include "timesheet/month_rebuild.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Login roles belong to the whole server: named after this run, dropped at its end.
QString prefix() {
    // Roles for this run start with "tl", the process id and an underscore: with process id 4321,
    // login("read") is "tl4321_read". initTestCase reads the id back from such names.
    return QStringLiteral("tl%1_").arg(QCoreApplication::applicationPid());
}
QString login(const QString& kind) {
    return prefix() + kind;
}
// Braces, a semicolon and an equals sign: the connection string must carry it whole.
const QString Password = QStringLiteral("s;e{c}r=et 1");

// ok holds only when psql ended normally with exit code 0.
struct Psql {
    bool ok = false;
    QString out;
    QString error;
};

// A statement as the login, in a transaction that is rolled back when it passes.
Psql psqlAs(const QString& user, const QString& sql, bool keep = false) {
    // "sys" connects with the built-in account's password, every other login with the shared test
    // Password.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", user == QLatin1String("sys") ? QStringLiteral("vumbexl") : Password);
    // UTF-8 client text and C-locale messages. Server errors then contain the English word
    // "ERROR", which serverRefuses looks for.
    env.insert("PGCLIENTENCODING", "UTF8");
    env.insert("LC_MESSAGES", "C");
    p.setProcessEnvironment(env);
    // Unless keep is set, the statement runs between begin and rollback. An allowed statement
    // therefore leaves nothing behind, which serverRefuses' row count after each row relies on.
    const QString text =
        keep ? sql : QStringLiteral("begin; ") + sql + QStringLiteral("; rollback;");
    // -X skips any psqlrc, -t -A print bare values, and ON_ERROR_STOP makes a refused statement
    // end psql with a non-zero code, so ok is false.
    p.start("psql", {"-h", "127.0.0.1", "-p", "5432", "-U", user, "-d", fixture::databaseName(),
                     "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-c", text});
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// Looks up every role matching the LIKE pattern. For each, its sessions are ended first, then what
// it owns or holds in this database is dropped, then the role itself.
void dropLogins(const QString& like) {
    const QStringList names =
        fixture::scalar(QStringLiteral("select string_agg(rolname, ' ') from pg_roles where "
                                       "rolname like '%1'")
                            .arg(like))
            .split(u' ', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        fixture::exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                     "where usename='%1';")
                          .arg(name));
        // the rights it holds in this database (a login made before the script keeps its
        // right to temporary tables by name) go with it
        fixture::exec(QStringLiteral("drop owned by %1; drop role if exists %1;").arg(name));
    }
}

// What the journal and the reports window enable: add change delete browse N2 N11 reports.
QString matrix() {
    // Seven digits of 0 and 1, in the order of the comment above. An entry login, for example,
    // gives "1001000": add and browse are enabled, nothing else.
    return QStringLiteral("%1%2%3%4%5%6%7")
        .arg(int(Form1->Button1->isEnabled()))
        .arg(int(Form1->Button2->isEnabled()))
        .arg(int(Form1->Button3->isEnabled()))
        .arg(int(Form1->DBGrid2->isEnabled()))
        .arg(int(Form1->N2->isEnabled()))
        .arg(int(Form1->N11->isEnabled()))
        .arg(int(Form18->Button1->isEnabled()));
}

// A record in the month the tests keep open: worker 1, product 101, operation 1, shift 2, price
// 12.5, quantity 10. windowPerGroup passes day 14 and 6 hours and then reads 6 back from the d14
// cell of shift 2.
journal::RecordInput record(int day, int hours) {
    journal::RecordInput r;
    r.worker = 1;
    r.product = 101;
    r.operation = 1;
    r.shift = 2;
    r.day = QDate(2024, 3, day);
    r.price = 12.5;
    r.quantity = 10;
    r.hours = hours;
    return r;
}

// Asks the server which role the program's Control query runs as: proof of the login actually
// used, not of what the program believes.
QString currentUser() {
    return data::lookupIn(DataModule6->Control, QStringLiteral("select current_user as u"),
                          QStringLiteral("u"))
        .toString();
}

} // namespace

// The slots share one fixture database and one set of logins made in initTestCase. Each test that
// starts the program ends it with endProgram and clears the termination request.
class LoginsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectionStrings();
    void serverRefuses_data();
    void serverRefuses();
    void scriptRunsAgain();
    void windowPerGroup_data();
    void windowPerGroup();
    void fullAccessWrites();
    void passwordNotAsked_data();
    void passwordNotAsked();
    void loginOutsideTheGroups();
    void severalServers();
    void formForReadLogin();
};

void LoginsTest::initTestCase() {
    // The fixture database is created from the department's SQL.
    fixture::createDatabase(fixture::departmentSql());
    // logins left behind by runs that were killed
    const QStringList old = fixture::scalar("select string_agg(rolname, ' ') from pg_roles where "
                                            "rolname ~ '^tl[0-9]+_'")
                                .split(u' ', Qt::SkipEmptyParts);
    // The digits between "tl" and the first underscore are the process id of the run that made the
    // role: "tl4321_read" gives "4321". When no /proc entry exists for it, that run is gone and
    // its roles are dropped.
    for (const QString& name : old) {
        const QString pid = name.mid(2, name.indexOf(u'_') - 2);
        if (!QFileInfo::exists(QStringLiteral("/proc/") + pid)) dropLogins(name);
    }
    // a login of another program, older than the script: it keeps what PUBLIC gave it
    fixture::exec(
        QStringLiteral("create role %1 login password '%2';").arg(login("none"), Password));
    // Prepares the groups. The "none" login, made before this, belongs to none of them.
    fixture::execFile(QStringLiteral("sql/upgrade/roles.sql"));
    // One login per group: login("entry") is made a member of tabel_entry, and so on for read,
    // report and full.
    for (const QString kind : {"read", "report", "entry", "full"})
        fixture::exec(QStringLiteral("create role %1 login password '%2' in role tabel_%3;")
                          .arg(login(kind), Password, kind));
    // a record and a timesheet row in February, which is closed; an entry in March
    fixture::exec(
        "insert into accounts_dep.smena (id, data, smena, w_id, i_id, o_id, cena, "
        "kol_vo, brak, time, color, ok) values (900, '2024-02-12', 1, 1, 101, 1, 12.5, 4, "
        "0, 8, 0, 'no'), (901, '2024-03-12', 1, 1, 101, 1, 12.5, 4, 0, 8, 0, 'no');"
        "insert into accounts_dep.h_tabel (w_id, month, year, smena, d12) values "
        "(1, 2, 2024, 1, 8), (1, 3, 2024, 1, 8);"
        "insert into accounts_dep.closed_month values (2024, 2, 'test', now());");
    // Fixes the build stamp, so windowPerGroup can tell whether a login wrote it into
    // accounts_dep.ver.
    app::setBuildStamp("Feb 19 2024", "10:57:13");
    // With no password, password file or user in the environment, the login window must ask, and
    // no --user means the built-in account.
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
    qunsetenv("PGUSER");
}

void LoginsTest::cleanupTestCase() {
    // Ends the program before the logins are dropped.
    fixture::endProgram();
    // Drops every role of this run and checks that none is left on the server.
    dropLogins(prefix() + '%');
    QCOMPARE(
        fixture::scalar(
            QStringLiteral("select count(*) from pg_roles where rolname like '%1%'").arg(prefix())),
        QString("0"));
}

// connectionOptions splits a connection string into its keys, so each option can be checked as the
// library would read it.
void LoginsTest::connectionStrings() {
    // without --user and PGUSER: the built-in account, as ever
    const QMap<QString, QString> builtIn =
        fixture::connectionOptions(app::connectionStringFor(QStringList{"db", "host"}));
    // Without --user or PGUSER the string carries the built-in account and its password.
    QCOMPARE(builtIn.value("user"), QString("sys"));
    QCOMPARE(builtIn.value("password"), QString("vumbexl"));
    // A single host gets no target_session_attrs.
    QVERIFY(!builtIn.contains("target_session_attrs"));
    // --user is found wherever it stands among the arguments.
    const app::Login person = app::loginOf({"db", "--user", "ivanova", "host"});
    QCOMPARE(person.database, QString("db"));
    QCOMPARE(person.server, QString("host"));
    QCOMPARE(person.user, QString("ivanova"));
    QCOMPARE(app::loginOf({"--user=petrov"}).user, QString("petrov"));
    // a password with the connection text's own characters reaches the library as typed
    const QMap<QString, QString> asked =
        fixture::connectionOptions(app::connectionStringFor(person, Password + " \\'x"));
    QCOMPARE(asked.value("user"), QString("ivanova"));
    QCOMPARE(asked.value("password"), Password + " \\'x");
    QCOMPARE(asked.value("dbname"), QString("db"));
    // no password: the library looks where the person keeps it
    const QMap<QString, QString> none = fixture::connectionOptions(app::connectionStringFor(person));
    QCOMPARE(none.value("user"), QString("ivanova"));
    QVERIFY(!none.contains("password"));
    // PGUSER is taken when no --user is given, and --user wins over it.
    qputenv("PGUSER", "petrov");
    QCOMPARE(app::loginOf({"db", "host"}).user, QString("petrov"));
    QCOMPARE(app::loginOf({"db", "host", "--user", "ivanova"}).user, QString("ivanova"));
    qunsetenv("PGUSER");
    // A comma-separated server list gives several hosts, a writable server required, and a
    // three-second connect timeout, so an unreachable first host is passed over quickly.
    const QMap<QString, QString> several =
        fixture::connectionOptions(app::connectionStringFor(QStringList{"db", "db1,db2"}));
    QCOMPARE(several.value("host"), QString("db1,db2"));
    QCOMPARE(several.value("target_session_attrs"), QString("read-write"));
    QCOMPARE(several.value("connect_timeout"), QString("3"));
}

// Rows of group, statement and whether the server lets it through. Each is run by serverRefuses as
// that group's login, inside a rolled-back transaction.
void LoginsTest::serverRefuses_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    // every table of the department: neither read nor report login writes a row
    const QList<QPair<QString, QString>> tables{
        {"smena", "ok"},   {"h_tabel", "d1"},   {"fatigue", "cnt"},
        {"person", "fio"}, {"vid_oper", "vid"}, {"oper", "vid"},
        {"norm", "price"}, {"ver", "d"},        {"closed_month", "closed_by"}};
    // Read and report logins may change no row in any of these tables, yet may read the journal's
    // tables.
    for (const char* kind : {"read", "report"}) {
        for (const auto& [table, column] : tables) {
            const QString t = "accounts_dep." + table;
            QTest::addRow("%s inserts into %s", kind, qPrintable(table))
                << QString(kind) << "insert into " + t + " default values" << false;
            QTest::addRow("%s updates %s", kind, qPrintable(table))
                << QString(kind) << "update " + t + " set " + column + "=" + column << false;
            QTest::addRow("%s deletes from %s", kind, qPrintable(table))
                << QString(kind) << "delete from " + t << false;
        }
        QTest::addRow("%s reads the journal's tables", kind)
            << QString(kind)
            << "select count(*) from accounts_dep.smena, accounts_dep.izdel, "
               "cmn_contractor.person p where p.s_code='1'"
            << true;
        QTest::addRow("%s changes a product", kind)
            << QString(kind) << "update cmn_gds_and_srv.gds_and_srv set massa=1" << false;
    }
    // No group may create, drop, alter or empty anything, even a temporary table or a table in
    // public, nor drop the rules trigger.
    for (const char* kind : {"read", "report", "entry", "full"}) {
        QTest::addRow("%s creates a table", kind)
            << QString(kind) << "create table accounts_dep.t(i int)" << false;
        QTest::addRow("%s creates a temporary table", kind)
            << QString(kind) << "create temp table t(i int)" << false;
        QTest::addRow("%s creates in public", kind)
            << QString(kind) << "create table public.t(i int)" << false;
        QTest::addRow("%s creates a schema", kind) << QString(kind) << "create schema s" << false;
        QTest::addRow("%s drops a table", kind)
            << QString(kind) << "drop table accounts_dep.smena" << false;
        QTest::addRow("%s alters a table", kind)
            << QString(kind) << "alter table accounts_dep.h_tabel add column x int" << false;
        QTest::addRow("%s empties a table", kind)
            << QString(kind) << "truncate accounts_dep.fatigue" << false;
        QTest::addRow("%s drops a trigger", kind)
            << QString(kind) << "drop trigger tabel_rules on accounts_dep.smena" << false;
    }
    // %1 is the hours and %2 the acceptance mark.
    const QString add = "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, time, ok) "
                        "values ('2024-03-20', 1, 1, 101, 1, %1, '%2')";
    // An entry login may add a record only while it is unaccepted. It may neither accept, change
    // nor delete a record.
    QTest::newRow("entry adds an unaccepted record") << "entry" << add.arg(8).arg("no") << true;
    QTest::newRow("entry adds an accepted one") << "entry" << add.arg(8).arg("ok") << false;
    QTest::newRow("entry accepts") << "entry"
                                   << "update accounts_dep.smena set ok='ok' where id=901" << false;
    QTest::newRow("entry changes a record")
        << "entry"
        << "update accounts_dep.smena set time=2 where id=901" << false;
    QTest::newRow("entry deletes a record")
        << "entry"
        << "delete from accounts_dep.smena where id=901" << false;
    QTest::newRow("entry adds into a closed month")
        << "entry" << QString(add).replace("2024-03-20", "2024-02-20").arg(8).arg("no") << false;
    // One record over 24 hours is refused.
    QTest::newRow("entry adds a 25-hour record") << "entry" << add.arg(25).arg("no") << false;
    // On day 12, record 901 already holds 8 hours for worker 1. Another 17 would make 25 in the
    // day, so the row is refused.
    QTest::newRow("entry fills a day beyond 24 h")
        << "entry" << QString(add).replace("2024-03-20", "2024-03-12").arg(17).arg("no") << false;
    // Household entries are the entry login's own: it may add, change and delete them.
    QTest::newRow("entry keeps household entries")
        << "entry"
        << "insert into accounts_dep.fatigue (id_p, id_o, id_nom, d_date, i_mnth, "
           "i_year, i_smena, cnt, price) values (1, 7777, 11, '2024-03-05', 3, 2024, 1, "
           "8, 150); update accounts_dep.fatigue set cnt=7; delete from "
           "accounts_dep.fatigue"
        << true;
    QTest::newRow("entry posts a cell") << "entry"
                                        << "update accounts_dep.h_tabel set d13=8 where "
                                           "month=3"
                                        << true;
    // A single day's cell set to 25 is over 24 hours and refused.
    QTest::newRow("entry overfills a cell") << "entry"
                                            << "update accounts_dep.h_tabel set d13=25 "
                                               "where month=3"
                                            << false;
    QTest::newRow("entry writes the stamp") << "entry"
                                            << "update accounts_dep.ver set d=1" << false;
    QTest::newRow("entry closes a month")
        << "entry"
        << "insert into accounts_dep.closed_month values (2024, 3, 'x', now())" << false;
    QTest::newRow("entry opens a month") << "entry"
                                         << "delete from accounts_dep.closed_month" << false;
    QTest::newRow("entry adds a worker")
        << "entry"
        << "insert into accounts_dep.person (fio) values ('x')" << false;
    QTest::newRow("entry changes a price") << "entry"
                                           << "update accounts_dep.norm set price=1" << false;
    QTest::newRow("entry sets the timesheets' heading")
        << "entry"
        << "update accounts_dep.settings set value='x'" << false;
    QTest::newRow("read reads the timesheets' heading")
        << "read"
        << "select count(*) from accounts_dep.settings" << true;
    // Only full access accepts records; report is refused.
    QTest::newRow("report accepts") << "report"
                                    << "update accounts_dep.smena set ok='ok'" << false;

    QTest::newRow("full accepts") << "full"
                                  << "update accounts_dep.smena set ok='ok' where id=901" << true;
    // Even full access may write nothing into the closed month: no new record, no change to record
    // 900, no moving it into March, no deletion, no timesheet cell, no household entry.
    QTest::newRow("full writes into a closed month")
        << "full" << QString(add).replace("2024-03-20", "2024-02-20").arg(8).arg("no") << false;
    QTest::newRow("full changes a closed month's record")
        << "full"
        << "update accounts_dep.smena set ok='ok' where id=900" << false;
    QTest::newRow("full moves a record out of a closed month")
        << "full"
        << "update accounts_dep.smena set data='2024-03-01' where id=900" << false;
    QTest::newRow("full deletes a closed month's record")
        << "full"
        << "delete from accounts_dep.smena where id=900" << false;
    QTest::newRow("full changes a closed month's cell")
        << "full"
        << "update accounts_dep.h_tabel set d12=4 where month=2" << false;
    QTest::newRow("full deletes a closed month's rows")
        << "full"
        << "delete from accounts_dep.h_tabel where month=2" << false;
    QTest::newRow("full enters household works in a closed month")
        << "full"
        << "insert into accounts_dep.fatigue (id_p, id_o, id_nom, d_date, cnt, price) "
           "values (1, 7777, 11, '2024-02-05', 8, 150)"
        << false;
    QTest::newRow("full overfills a cell") << "full"
                                           << "update accounts_dep.h_tabel set d13=25 "
                                              "where month=3"
                                           << false;
    // What full access alone may do: write the version stamp, and open and close months.
    QTest::newRow("full writes the stamp, opens and closes months")
        << "full"
        << "update accounts_dep.ver set d=1; delete from accounts_dep.closed_month; "
           "insert into accounts_dep.closed_month values (2024, 3, 'x', now())"
        << true;
    QTest::newRow("full changes reference rows and products")
        << "full"
        << "update accounts_dep.norm set price=1; insert into accounts_dep.person (fio) "
           "values ('x'); insert into cmn_gds_and_srv.gds_and_srv (s_caption, "
           "s_description, id_msm_bs, massa, id_class_item) values ('x', '', 6, 1, 11); "
           "delete from cmn_gds_and_srv.gds_and_srv where s_caption='x'"
        << true;
    QTest::newRow("full sets the timesheets' heading")
        << "full"
        << "insert into accounts_dep.settings values ('organisation', 'x') on conflict (name) "
           "do update set value=excluded.value"
        << true;
    // The resource-planning persons stay closed even to full access.
    QTest::newRow("full changes the resource-planning persons")
        << "full"
        << "update cmn_contractor.person set s_caption='x'" << false;
    // the owner keeps every right, closed months included
    QTest::newRow("owner writes into a closed month")
        << "sys" << QString(add).replace("2024-03-20", "2024-02-20").arg(8).arg("ok") << true;
}

void LoginsTest::serverRefuses() {
    QFETCH(QString, kind);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    // "sys" connects under its own name; every group connects through this run's login for it.
    const Psql r = psqlAs(kind == "sys" ? kind : login(kind), sql);
    if (allowed) {
        QVERIFY2(r.ok, qPrintable(r.error));
    } else {
        QVERIFY2(!r.ok, qPrintable(sql));
        // With messages in the C locale, the server's refusal text contains "ERROR". A missing
        // program or failed connection shows up here with another text.
        QVERIFY2(r.error.contains("ERROR"), qPrintable(r.error));
    }
    // After every row exactly the two seeded records remain, both unaccepted. Allowed statements
    // were rolled back, and refused ones changed nothing.
    QCOMPARE(fixture::scalar("select count(*) || ' ' || string_agg(ok, ',' order by id) from "
                             "accounts_dep.smena"),
             QString("2 no,no"));
}

void LoginsTest::scriptRunsAgain() {
    // roles.sql is run again on a database it already prepared. The groups' rights must come out
    // as before.
    fixture::execFile(QStringLiteral("sql/upgrade/roles.sql"));
    QVERIFY(psqlAs(login("entry"), "insert into accounts_dep.fatigue (id_p, id_o, d_date, cnt) "
                                   "values (1, 7777, '2024-03-05', 8)")
                .ok);
    QVERIFY(!psqlAs(login("entry"), "delete from accounts_dep.smena").ok);
    QVERIFY(!psqlAs(login("read"), "create temp table t(i int)").ok);
    // a login outside the program's groups made temporary tables through PUBLIC, and still
    // does, by name
    QVERIFY(psqlAs(login("none"), "create temp table t(i int)").ok);
}

// The matrix() digits each group's windows must show.
void LoginsTest::windowPerGroup_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("enabled"); // add change delete browse N2 N11 reports
    QTest::newRow("full") << "full"
                          << "1111111";
    QTest::newRow("entry") << "entry"
                           << "1001000";
    QTest::newRow("report") << "report"
                            << "0001000";
    QTest::newRow("read") << "read"
                          << "0000001";
}

void LoginsTest::windowPerGroup() {
    QFETCH(QString, kind);
    QFETCH(QString, enabled);
    const QString user = login(kind);
    // the stamp older than this build: only full access writes it
    fixture::exec("update accounts_dep.ver set d=20240101, t=0");
    // Brings the records back to the two seeded ones, both unaccepted, and empties the household
    // entries. The rows of this test before it wrote into both tables.
    fixture::exec("delete from accounts_dep.smena where id not in (900, 901); update "
                  "accounts_dep.smena set ok='no'; delete from accounts_dep.fatigue");
    app::clearTermination();
    ui::Script script;
    // No password in the environment, so the login window opens asking for one.
    app::createForms({fixture::databaseName(), "127.0.0.1", "--user", user});
    QCOMPARE(script.texts(), QStringList());
    QVERIFY(Form23->isVisible());
    QVERIFY(Form23->personal());
    QVERIFY(Form23->Edit1->isVisibleTo(Form23));
    QCOMPARE(Form23->Label1->text(), QString("Пароль пользователя %1:").arg(user));

    // a wrong password: said so, and asked again
    Form23->Edit1->setText("wrong");
    // A wrong password: one message naming the login, and the window stays open for another try.
    Form23->Button1Click();
    QCOMPARE(script.texts(), QStringList{QString("Неверный пароль пользователя %1.").arg(user)});
    QVERIFY(Form23->isVisible());
    script.clear();

    bool shown = false;
    // The check runs when the main window is shown modally, inside the click at the end. shown
    // proves it ran.
    script.onModal(Form1, [&] {
        shown = true;
        QCOMPARE(currentUser(), user);
        QCOMPARE(matrix(), enabled);
        QCOMPARE(Form1->N11->isEnabled(), kind == "full");
        // Only full access may accept; full and entry may change pay.
        QCOMPARE(data::mayAccept(), kind == "full");
        QCOMPARE(data::mayChangePay(), kind == "full" || kind == "entry");
        QCOMPARE(Form18->RadioGroup1->isEnabled(), kind != "report");
        // the listening connection is the person's too
        QTRY_VERIFY(DataModule6->Changes.listening());
        // The change listener connects under the person's own login, exactly once.
        QCOMPARE(fixture::scalar(QString("select count(*) from pg_stat_activity where "
                                         "application_name='tabel_listener' and usename='%1'")
                                     .arg(user)),
                 QString("1"));

        // the writes of the role's windows go through under its group
        data::Query& control = DataModule6->Control;
        if (kind == "full" || kind == "entry") {
            // A record for day 14 with 6 hours posts 6 into the d14 cell of worker 1's shift-2 row
            // for March, and the record stays unaccepted.
            QCOMPARE(journal::addRecord(control, record(14, 6)), journal::WriteResult::Written);
            QCOMPARE(fixture::scalar("select ok || ' ' || d14 from accounts_dep.smena s, "
                                     "accounts_dep.h_tabel h where s.data='2024-03-14' and "
                                     "h.w_id=1 and h.smena=2 and h.month=3"),
                     QString("no 6"));
            timesheet::HouseholdEntry e;
            e.worker = 2;
            e.productClass = 11;
            e.kind = 7777;
            e.hours = 5;
            e.price = 150;
            QCOMPARE(timesheet::addEntry(control, e, QDate(2024, 3, 6), 1),
                     timesheet::Saved::Written);
            // Household entries were emptied above, so the sum is the new entry's 5 hours.
            QCOMPARE(fixture::scalar("select sum(cnt) from accounts_dep.fatigue"), QString("5"));
        }
        if (kind == "full") {
            QCOMPARE(journal::markRecord(control, 901, "ok"), journal::WriteResult::Written);
            QCOMPARE(fixture::scalar("select ok from accounts_dep.smena where id=901"),
                     QString("ok"));
        } else {
            // the program refuses acceptance to every role but full access
            QVERIFY_THROWS_EXCEPTION(data::DbError, journal::markRecord(control, 901, "ok"));
            // and so does the server, should the program's own check be passed by
            data::setRole(data::Role::Full);
            try {
                journal::markRecord(control, 901, "ok");
                QFAIL("accepted");
            } catch (const data::DbError& e) {
                QVERIFY2(e.message().startsWith(
                             "Для этой учётной записи действие не разрешено: permission denied"),
                         qPrintable(e.message()));
            }
            QCOMPARE(fixture::scalar("select ok from accounts_dep.smena where id=901"),
                     QString("no"));
        }
        // a write into the closed month: the program's refusal where the role writes
        // records, the server's where it does not
        journal::RecordInput closed = record(14, 2);
        // The same record moved into the closed February.
        closed.day = QDate(2024, 2, 14);
        if (kind == "full" || kind == "entry") {
            // Roles that write records are stopped by the program's own closed-month check, which
            // reports MonthClosed; the others are stopped by the server.
            QCOMPARE(journal::addRecord(control, closed), journal::WriteResult::MonthClosed);
        } else {
            try {
                journal::addRecord(control, closed);
                QFAIL("written");
            } catch (const data::DbError& e) {
                QVERIFY2(e.message().startsWith("Для этой учётной записи действие не разрешено"),
                         qPrintable(e.message()));
            }
        }
        // Still only record 900 lies before March: nothing was written into the closed month.
        QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena where data<'2024-03-01'"),
                 QString("1"));
    });
    // The right password. The click runs the modal check above before it returns.
    Form23->Edit1->setText(Password);
    Form23->Button1Click();
    QVERIFY(shown);
    QCOMPARE(script.texts(), QStringList());
    // Only a full login writes the build stamp set in initTestCase; every other group leaves the
    // older stamp written at the start.
    QCOMPARE(fixture::scalar("select d from accounts_dep.ver"),
             kind == "full" ? QString("20240219") : QString("20240101"));
    fixture::endProgram();
    app::clearTermination();
}

// The writes only full access makes, through the program's own units, as a tabel_full login:
// the month's rebuild, closing and opening, reference rows, the norms grid, a product with
// its records and operations.
void LoginsTest::fullAccessWrites() {
    app::clearTermination();
    // PGPASSWORD is set only while createForms runs. The click below types no password into the
    // window.
    qputenv("PGPASSWORD", Password.toUtf8());
    ui::Script script;
    app::createForms({fixture::databaseName(), "127.0.0.1", "--user", login("full")});
    qunsetenv("PGPASSWORD");
    bool shown = false;
    script.onModal(Form1, [&] {
        shown = true;
        data::Query& control = DataModule6->Control;
        QVERIFY(!timesheet::rebuildMonth(control, 2024, 3).found());
        // Closing and then reopening a month that has no rows; both must report Done.
        QCOMPARE(timesheet::closeMonth(control, 2024, 4, login("full")),
                 timesheet::MonthChange::Done);
        QCOMPARE(timesheet::openMonth(control, 2024, 4), timesheet::MonthChange::Done);
        // the closed February stays closed to the rebuild, by the program's check
        QVERIFY(timesheet::rebuildMonth(control, 2024, 2).closed.found());

        // A worker added through the reference writes, found by name, then deleted by id.
        QCOMPARE(refdata::insertRows(
                     control,
                     {data::WritePart::insert("accounts_dep.person", "fio, s_staffpos_hl",
                                              "'Новиков Н.Н.', 'Сварщик'")},
                     data::Landed::cannotLook()),
                 refdata::RowWrite::Written);
        const qint64 worker =
            fixture::scalar("select id from accounts_dep.person where fio='Новиков Н.Н.'")
                .toLongLong();
        QCOMPARE(refdata::deleteRow(control, {"accounts_dep.person", worker, {}, {}}),
                 refdata::RowWrite::Written);
        // A product added, then its mass changed through updateRow.
        QCOMPARE(refdata::insertRows(control,
                                     {data::WritePart::insert("cmn_gds_and_srv.gds_and_srv",
                                                              "s_caption, s_description, "
                                                              "id_msm_bs, massa, id_class_item",
                                                              "'СТ-300', '', 6, 1, 11")},
                                     data::Landed::cannotLook()),
                 refdata::RowWrite::Written);
        const qint64 product =
            fixture::scalar("select id from cmn_gds_and_srv.gds_and_srv where s_caption='СТ-300'")
                .toLongLong();
        QCOMPARE(refdata::updateRow(
                     control,
                     {"cmn_gds_and_srv.gds_and_srv", product, "s_caption as marka, massa", {}},
                     "massa=2", "massa=2"),
                 refdata::RowWrite::Written);
        // An operation that uses the product, so that the deletion below has dependent rows to
        // take with it.
        fixture::exec(QString("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values "
                              "(1, 0, %1, 0);")
                          .arg(product));
        // The norms are edited through a table bound to the program's connection, so the write
        // goes out under the full login.
        data::Table norm(DataModule6->ADO_DB, "accounts_dep.norm");
        norm.open();
        norm.edit();
        norm.setField("price", 13.5);
        norm.post();
        // The product's use is found, and the product is deleted together with the rows that use
        // it; none of its operations remains.
        QCOMPARE(refdata::deleteProduct(control, refdata::productUse(control, product), true, true),
                 refdata::ProductDeletion::Deleted);
        QCOMPARE(fixture::scalar(
                     QString("select count(*) from accounts_dep.oper where i_id=%1").arg(product)),
                 QString("0"));
    });
    Form23->Button1Click();
    QVERIFY(shown);
    QCOMPARE(script.texts(), QStringList());
    fixture::endProgram();
    app::clearTermination();
}

// The three ways the library finds a password without the window asking for one.
void LoginsTest::passwordNotAsked_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("PGPASSWORD") << "PGPASSWORD";
    QTest::newRow("password file") << "PGPASSFILE";
    QTest::newRow("PGUSER and PGPASSWORD") << "PGUSER";
}

void LoginsTest::passwordNotAsked() {
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString file = dir.filePath("pgpass");
    if (how == "PGPASSFILE") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A password file line: host, port, any database, user, password. A colon in the password
        // would be written as a backslash and a colon.
        f.write(QString("127.0.0.1:5432:*:%1:%2\n")
                    .arg(login("report"), QString(Password).replace(":", "\\:"))
                    .toUtf8());
        f.close();
        // Readable by the owner only: the library ignores a password file that others may read.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", file.toUtf8());
    } else {
        qputenv("PGPASSWORD", Password.toUtf8());
    }
    QStringList params{fixture::databaseName(), "127.0.0.1"};
    // In the PGUSER case no --user is given, so the login name must come from the environment.
    if (how == "PGUSER")
        qputenv("PGUSER", login("report").toUtf8());
    else
        params << "--user" << login("report");
    app::clearTermination();
    ui::Script script;
    app::createForms(params);
    QCOMPARE(script.texts(), QStringList());
    QVERIFY(Form23->personal());
    // With the password found elsewhere, the password box is hidden and the label names the login.
    QVERIFY(!Form23->Edit1->isVisibleTo(Form23));
    QCOMPARE(Form23->Label1->text(), QString("Пользователь: %1").arg(login("report")));
    bool shown = false;
    script.onModal(Form1, [&] {
        shown = true;
        QCOMPARE(currentUser(), login("report"));
        // A report login's windows: browse only.
        QCOMPARE(matrix(), QString("0001000"));
    });
    Form23->Button1Click();
    QVERIFY(shown);
    // The variables are removed so later tests neither find the password nor take the user from
    // the environment.
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
    qunsetenv("PGUSER");
    fixture::endProgram();
    app::clearTermination();
}

void LoginsTest::loginOutsideTheGroups() {
    app::clearTermination();
    ui::Script script;
    app::createForms({fixture::databaseName(), "127.0.0.1", "--user", login("none")});
    Form23->Edit1->setText(Password);
    Form23->Button1Click();
    // A login in none of the groups: one message saying so, and no window is shown modally, so the
    // main window never opens.
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.texts().first().contains("не входит ни в одну группу"),
             qPrintable(script.texts().first()));
    for (const auto& s : script.shown())
        QVERIFY(s.kind != ui::Script::Kind::Modal);
    fixture::endProgram();
    app::clearTermination();
}

void LoginsTest::severalServers() {
    // nothing listens at the first address: the program goes to the second
    app::clearTermination();
    {
        ui::Script script;
        // Nothing listens at the first address in the list, so the connection must land on the
        // second.
        app::createForms({fixture::databaseName(), "127.0.0.9,127.0.0.1"});
        QCOMPARE(script.texts().join(" | "), QString());
        QVERIFY(Form23->isVisible());
        // Not personal: without --user the built-in account connects.
        QVERIFY(!Form23->personal());
        // The server's own address proves which host answered. The text form ends in the mask,
        // /32.
        QCOMPARE(data::lookupIn(DataModule6->Control,
                                "select inet_server_addr()::text as a, "
                                "pg_is_in_recovery()::text as r",
                                "a")
                     .toString(),
                 QString("127.0.0.1/32"));
        QTRY_VERIFY(DataModule6->Changes.listening());
        fixture::endProgram();
    }
    // and so does a person's login
    {
        ui::Script script;
        // A person's login also skips the dead address, and its listener connects too.
        app::createForms(
            {fixture::databaseName(), "127.0.0.9,127.0.0.1", "--user", login("entry")});
        bool shown = false;
        script.onModal(Form1, [&] {
            shown = true;
            QCOMPARE(currentUser(), login("entry"));
            QTRY_VERIFY(DataModule6->Changes.listening());
        });
        Form23->Edit1->setText(Password);
        Form23->Button1Click();
        QVERIFY(shown);
        QCOMPARE(script.texts(), QStringList());
        fixture::endProgram();
    }
    app::clearTermination();
}

// The monthly form is written from the command line under a read login, with no display.
void LoginsTest::formForReadLogin() {
    QTemporaryDir dir;
    const QString file = dir.filePath("t13.xlsx");
    QProcess tabel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    // C-locale messages keep the error text predictable for the search for PGPASSWORD below.
    env.insert("LC_MESSAGES", "C");
    tabel.setProcessEnvironment(env);
    const QStringList args{"--t13",     "2024-03", file,         fixture::databaseName(),
                           "127.0.0.1", "--user",  login("read")};
    // no password anywhere: one line saying where to put it, no file
    tabel.start(TABEL_PROGRAM, args);
    QVERIFY(tabel.waitForFinished(60000));
    QCOMPARE(tabel.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(tabel.readAllStandardError()).contains("PGPASSWORD"),
             "the message names PGPASSWORD");
    QVERIFY(!QFile::exists(file));

    // With PGPASSWORD set: nothing on the error text, exit code 0, and a file that is not empty.
    env.insert("PGPASSWORD", Password);
    tabel.setProcessEnvironment(env);
    tabel.start(TABEL_PROGRAM, args);
    QVERIFY(tabel.waitForFinished(60000));
    QCOMPARE(tabel.readAllStandardError(), QByteArray());
    QCOMPARE(tabel.exitCode(), 0);
    QVERIFY(QFile(file).size() > 0);
}

// Creates the application the forms need and runs every slot of LoginsTest.
QTEST_MAIN(LoginsTest)
#include "tst_logins.moc"
