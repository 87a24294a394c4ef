// The program's tables made or brought up to date by "tabel --setup-database", compared in
// the catalogue with a database made by psql from sql/schema.sql and sql/seed.sql; and the
// program's --version and --help.
#include "app/app.h"
#include "app/database_setup.h"
#include "app/version.h"
#include "data/connection.h"
#include "testdb.h"
#include "ui/dialogs.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Everything of a database the set-up makes, a line each: columns, indexes, triggers,
// functions, owners and rights of relations, columns and schemas, sequences, and the rows of
// the tables the seed fills.
// A relation's rights leave out those of the program's groups: the groups belong to the whole
// server, and an upgrade script grants them what it adds when they exist there (schema.sql,
// which makes the closed months for the seed, grants nothing).
const char* const CatalogueSql = R"(
select string_agg(line, E'\n' order by line) from (
  select format('column %s.%s.%s %s %s %s', table_schema, table_name, column_name, data_type,
                column_default, is_nullable)
    from information_schema.columns
   where table_schema not in ('pg_catalog', 'information_schema')
  union all
  select format('index %s.%s %s', schemaname, indexname, indexdef)
    from pg_indexes where schemaname not in ('pg_catalog', 'information_schema')
  union all
  select format('trigger %s %s', tgrelid::regclass, pg_get_triggerdef(oid))
    from pg_trigger where not tgisinternal
  union all
  select format('function %s %s %s %s', p.oid::regprocedure, md5(p.prosrc), p.prosecdef,
                p.proconfig)
    from pg_proc p join pg_namespace n on n.oid = p.pronamespace
   where n.nspname not in ('pg_catalog', 'information_schema')
  union all
  select format('relation %s %s owner %s rights %s', c.oid::regclass, c.relkind,
                pg_get_userbyid(c.relowner),
                (select string_agg(format('%s=%s', r.grantee, r.privilege_type), ','
                                   order by r.grantee, r.privilege_type)
                   from aclexplode(coalesce(c.relacl, acldefault('r', c.relowner))) r
                  where r.grantee = 0 or pg_get_userbyid(r.grantee) not like 'tabel\_%'))
    from pg_class c join pg_namespace n on n.oid = c.relnamespace
   where n.nspname not in ('pg_catalog', 'information_schema', 'pg_toast')
  union all
  select format('column rights %s.%s %s', a.attrelid::regclass, a.attname, a.attacl)
    from pg_attribute a where a.attacl is not null
  union all
  select format('schema %s owner %s rights %s', nspname, pg_get_userbyid(nspowner), nspacl)
    from pg_namespace where nspname not like 'pg\_%' and nspname <> 'information_schema'
  union all
  select format('type %s', t.oid::regtype)
    from pg_type t join pg_namespace n on n.oid = t.typnamespace
   where t.typtype = 'd' and n.nspname not in ('pg_catalog', 'information_schema')
  union all
  select format('sequence %s.%s %s', schemaname, sequencename, last_value) from pg_sequences
  union all
  select format('rows %s %s', t, (xpath('/row/c/text()', query_to_xml(
                  'select count(*) as c from ' || t, false, true, '')))[1])
    from unnest(array['accounts_dep.ver', 'accounts_dep.vid_oper', 'accounts_dep.oper',
                      'accounts_dep.norm', 'accounts_dep.production_calendar',
                      'accounts_dep.settings', 'accounts_dep.change_log',
                      'accounts_dep.closed_month', 'cmn_classifier.item',
                      'cmn_gds_and_srv.gds_and_srv']) t
   where to_regclass(t) is not null
  union all
  select format('stamp %s %s %s', d, t, delim) from accounts_dep.ver
) lines(line))";

// What the history, calendar, settings and closed months scripts added, taken away again: a
// database as it was before the program could close months.
const char* const BeforeClosedMonths = R"(
drop table accounts_dep.change_log;
drop function accounts_dep.tabel_log_change() cascade;
drop function accounts_dep.tabel_log_kept();
drop table accounts_dep.production_calendar, accounts_dep.settings, accounts_dep.closed_month;
)";

// Through the program's own connection, as the built-in account.
QString catalogue(const QString& database) {
    // Opens a new connection to the database on the local server with the program's own connection
    // string, runs CatalogueSql and takes the first column of the first row. That row is the
    // single sorted, newline-joined text, so two databases are compared with one string
    // comparison.
    data::Connection connection;
    connection.setConnectionString(app::connectionString(database, QStringLiteral("127.0.0.1")));
    connection.open();
    return connection.exec(QString::fromUtf8(CatalogueSql)).values.value(0).value(0).toString();
}

// Connects the same way as catalogue(), but hands a script of several statements to run(). The
// tests use it to strip a freshly set-up database back to an older state.
void runScript(const QString& database, const QString& script) {
    data::Connection connection;
    connection.setConnectionString(app::connectionString(database, QStringLiteral("127.0.0.1")));
    connection.open();
    connection.run(script);
}

// The outcome of one set-up or program run. code stays -1 when program() gives up waiting, so
// every check on the code then fails.
struct Run {
    int code = -1;
    QString out;
    QString errors;
};

// Runs the set-up command inside the test process rather than as a child process.
// "--setup-database" is put in front, as on the real command line, and the command's output and
// error text are collected into the Run's strings through the two streams.
Run setup(const QStringList& args) {
    Run run;
    QTextStream out(&run.out);
    QTextStream errors(&run.errors);
    run.code = app::runSetupCommand(QStringList{"--setup-database"} + args, out, errors);
    return run;
}

// A database beside the fixture's. For a fixture database named D, tag "old" gives "D_old". The
// tests that make one add it to `made` so that cleanupTestCase drops it.
QString extraDatabase(const QString& tag) {
    return fixture::databaseName() + u'_' + tag;
}

// Drops any copy left by an earlier run ("with (force)" ends its sessions) and creates it from
// template0 with a fixed encoding and collation. The set-up therefore starts on a database with
// nothing of the program's in it.
void makeEmpty(const QString& database) {
    fixture::exec(QStringLiteral("drop database if exists %1 with (force);\n"
                                 "create database %1 template template0 encoding 'UTF8' "
                                 "lc_collate 'C.UTF-8' lc_ctype 'C.UTF-8';")
                      .arg(database));
}

// The built program, run without a display.
Run program(const QStringList& args) {
    // Runs the built executable as a child process. The display variables are removed, so it finds
    // no display to open and its command-line modes must work without one.
    QProcess tabel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    tabel.setProcessEnvironment(env);
    tabel.start(TABEL_PROGRAM, args);
    Run run;
    // Waits at most two minutes. On a timeout the Run comes back with code -1 and empty texts.
    if (!tabel.waitForFinished(120000)) return run;
    run.code = tabel.exitCode();
    run.out = QString::fromUtf8(tabel.readAllStandardOutput());
    run.errors = QString::fromUtf8(tabel.readAllStandardError());
    return run;
}

} // namespace

// Each slot runs once, in the order declared. programVersionAndHelp's last check relies on the
// fixture database being complete by then, after secondRunChangesNothing has repaired it.
class DatabaseSetupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void emptyDatabaseAsTheSeed();
    void oldDatabaseUpgraded();
    void secondRunChangesNothing_data();
    void secondRunChangesNothing();
    void loginThatMayNotCreate();
    void wrongArguments_data();
    void wrongArguments();
    void carriedScriptsHaveNoPsqlCommands();
    void programVersionAndHelp();

private:
    QString seeded; // the catalogue of the database psql made from schema.sql and seed.sql
    // The extra databases the tests made. Each is added right after makeEmpty, before any check,
    // so a test that fails later still leaves its database to be dropped.
    QStringList made;
};

void DatabaseSetupTest::initTestCase() {
    fixture::createDatabase();
    // The reference catalogue: what psql made from the two scripts. Every database the set-up
    // makes or upgrades must equal it exactly.
    seeded = catalogue(fixture::databaseName());
    // Makes sure the catalogue query really lists triggers, so that two empty or broken catalogues
    // cannot compare equal and pass unseen.
    QVERIFY(seeded.contains("trigger accounts_dep.smena"));
}

// Drops every extra database, forcing off any session a failed test left open.
void DatabaseSetupTest::cleanupTestCase() {
    for (const QString& db : made)
        fixture::exec(QStringLiteral("drop database if exists %1 with (force);").arg(db));
}

// A database with nothing in it: the set-up must print its header line, name both schema.sql and
// seed.sql among what it added, write nothing to the error text, and end with a catalogue equal to
// the seeded one.
void DatabaseSetupTest::emptyDatabaseAsTheSeed() {
    const QString db = extraDatabase("empty");
    makeEmpty(db);
    made << db;
    const Run run = setup({db, "127.0.0.1"});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.startsWith("База данных " + db + " на сервере 127.0.0.1: добавлено\n"),
             qPrintable(run.out));
    QVERIFY2(run.out.contains("(schema.sql)") && run.out.contains("(seed.sql)"),
             qPrintable(run.out));
    QCOMPARE(catalogue(db), seeded);
}

void DatabaseSetupTest::oldDatabaseUpgraded() {
    const QString db = extraDatabase("old");
    makeEmpty(db);
    made << db;
    // First a complete set-up; then the history, calendar, settings and closed-month objects are
    // taken away, giving a database as an older program left it.
    QCOMPARE(setup({db, "127.0.0.1"}).code, 0);
    runScript(db, QString::fromUtf8(BeforeClosedMonths));
    // Shows that stripping it really changed the catalogue, so the final comparison proves the
    // upgrade put something back.
    QVERIFY(catalogue(db) != seeded);

    // the program refuses such a database, naming the command
    {
        ui::Script script;
        // From the texts the script collects: exactly one message, the missing-table text for
        // closed_month, naming the set-up command with this database and server.
        app::createForms({db, "127.0.0.1"}); // the login window's first showing checks
        QVERIFY(app::terminationRequested());
        QCOMPARE(script.texts(), QStringList{app::missingTableText("closed_month")});
        QVERIFY(script.texts().first().contains("«tabel --setup-database " + db + " 127.0.0.1»"));
        // Forms are torn down and the termination request cleared, so the next createForms starts
        // as from a fresh program.
        app::destroyForms();
        app::clearTermination();
    }

    // The second set-up must add back exactly the four stripped parts, one line each under the
    // header.
    const Run run = setup({db, "127.0.0.1"});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.code, 0);
    // Compared line by line, in order: closed months, calendar, history, settings, each once.
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"База данных " + db + " на сервере 127.0.0.1: добавлено",
                          "  — таблица закрытых месяцев accounts_dep.closed_month "
                          "(closed_month.sql)",
                          "  — производственный календарь accounts_dep.production_calendar с "
                          "днями 2024–2026 годов (production_calendar.sql)",
                          "  — история изменений accounts_dep.change_log и её триггеры "
                          "(change_log.sql)",
                          "  — таблица реквизитов accounts_dep.settings (settings.sql)"}));
    // in this order each once: the calendar made before the history has its trigger too
    QCOMPARE(catalogue(db), seeded);

    // and the program starts on it
    ui::Script script;
    // On the upgraded database neither opening the forms nor the version check may show a text or
    // ask the program to end.
    app::createForms({db, "127.0.0.1"});
    app::checkVersion();
    QVERIFY2(!app::terminationRequested(), qPrintable(script.texts().join(" | ")));
    QCOMPARE(script.texts(), QStringList());
    app::destroyForms();
    app::clearTermination();
}

// Each row first damages the shared fixture database with prepare, then expects the first set-up
// to repair just the named script's part and a second run to find nothing to do. The rows run in
// order on the same database: "groups asked for" grants the roles that the row after it relies on.
void DatabaseSetupTest::secondRunChangesNothing_data() {
    QTest::addColumn<QString>("prepare"); // SQL run on the seeded database first
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("added"); // what the first run adds ("" nothing)
    // The untouched seeded database: the very first run already finds nothing to change.
    QTest::newRow("seeded") << QString() << QStringList() << QString();
    QTest::newRow("history without the column of the copy")
        << "alter table accounts_dep.change_log drop column copy;" << QStringList()
        << "(change_log.sql)";
    QTest::newRow("a table without its history trigger")
        << "drop trigger tabel_change_log on accounts_dep.norm;" << QStringList()
        << "(change_log.sql)";
    QTest::newRow("groups asked for") << QString() << QStringList{"--roles"} << "(roles.sql)";
    // once granted to the groups, the database keeps their rules without being asked
    QTest::newRow("groups' rule missing")
        << "drop trigger tabel_rules on accounts_dep.fatigue;" << QStringList() << "(roles.sql)";
}

void DatabaseSetupTest::secondRunChangesNothing() {
    QFETCH(QString, prepare);
    QFETCH(QStringList, options);
    QFETCH(QString, added);
    const QString db = fixture::databaseName();
    // The damage is made before the first run, so that the run has something to repair.
    if (!prepare.isEmpty()) fixture::exec(prepare);
    const Run first = setup(QStringList{db, "127.0.0.1"} + options);
    QCOMPARE(first.errors, QString());
    QCOMPARE(first.code, 0);
    // Nothing expected: the whole output is the single "already in order, nothing changed" line.
    if (added.isEmpty())
        QCOMPARE(first.out, "База данных " + db +
                                " на сервере 127.0.0.1 уже в порядке: ничего "
                                "не изменено.\n");
    else
        QVERIFY2(first.out.contains(added) && first.out.count(u'\n') == 2, qPrintable(first.out));

    // The catalogue after the repair. The second run must leave it identical and print the
    // "nothing changed" line.
    const QString before = catalogue(db);
    const Run second = setup(QStringList{db, "127.0.0.1"} + options);
    QCOMPARE(second.code, 0);
    QCOMPARE(second.out,
             "База данных " + db + " на сервере 127.0.0.1 уже в порядке: ничего не изменено.\n");
    QCOMPARE(catalogue(db), before);
}

// A login that may not create tables, on a database missing four tables. The set-up must stop with
// code 1 and print nothing on its output. Its error text must be one line naming the login, the
// database and every missing table, and the database must be left as it was.
void DatabaseSetupTest::loginThatMayNotCreate() {
    const QString db = extraDatabase("clerk");
    makeEmpty(db);
    made << db;
    QCOMPARE(setup({db, "127.0.0.1"}).code, 0);
    runScript(db, QString::fromUtf8(BeforeClosedMonths));
    const QString before = catalogue(db);
    // The process id in the name keeps runs sharing one server from clashing over the role.
    const QString clerk = QStringLiteral("setup_clerk_%1").arg(QCoreApplication::applicationPid());
    fixture::exec(
        QStringLiteral("drop role if exists %1; create role %1 login password 'k1';").arg(clerk));
    // The clerk's password reaches the set-up's connection through PGPASSWORD. It is unset again
    // right after the run, so later tests do not pick it up.
    qputenv("PGPASSWORD", "k1");
    const Run run = setup({db, "127.0.0.1", "--user", clerk});
    qunsetenv("PGPASSWORD");
    // The role is dropped before the checks, so a failing check cannot leave it behind on the
    // server.
    fixture::exec(QStringLiteral("drop role %1;").arg(clerk));
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.errors.startsWith("tabel: учётная запись " + clerk +
                                   " не может создавать таблицы в базе данных " + db),
             qPrintable(run.errors));
    for (const char* table : {"accounts_dep.closed_month", "accounts_dep.production_calendar",
                              "accounts_dep.change_log", "accounts_dep.settings"})
        QVERIFY2(run.errors.contains(table), qPrintable(run.errors));
    QCOMPARE(run.errors.count(u'\n'), 1);
    // The catalogue is unchanged: the refusal left no partial tables.
    QCOMPARE(catalogue(db), before);
}

// Usage mistakes. Each must give code 2 and one error line that starts with "tabel: " and the
// message, followed by the usage form.
void DatabaseSetupTest::wrongArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no server") << QStringList{"korvast"} << "укажите базу данных и сервер";
    QTest::newRow("nothing") << QStringList{} << "укажите базу данных и сервер";
    QTest::newRow("unknown option")
        << QStringList{"korvast", "127.0.0.1", "--force"} << "неизвестный параметр «--force»";
    QTest::newRow("user without a name")
        << QStringList{"korvast", "127.0.0.1", "--user"} << "после --user нужно имя";
}

void DatabaseSetupTest::wrongArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run run = setup(args);
    QCOMPARE(run.code, 2);
    QVERIFY2(run.errors.startsWith("tabel: " + message), qPrintable(run.errors));
    QVERIFY(run.errors.contains("tabel --setup-database БАЗА СЕРВЕР"));
    // One newline only: the message and the usage form share a single line.
    QCOMPARE(run.errors.count(u'\n'), 1);
}

// carriedScript both reads and fills `done`. It lists the scripts already expanded; an include
// found there is left out, and each newly expanded script is added to it.
void DatabaseSetupTest::carriedScriptsHaveNoPsqlCommands() {
    // what the server gets: the includes in place once each, no psql command, no transaction
    // of the script's own inside the set-up's
    QStringList done;
    const QString roles = app::carriedScript("upgrade/roles.sql", done);
    // roles.sql pulls in the four upgrade scripts, each expanded once, in this order after itself.
    QCOMPARE(done, (QStringList{"upgrade/roles.sql", "upgrade/closed_month.sql",
                                "upgrade/production_calendar.sql", "upgrade/change_log.sql",
                                "upgrade/settings.sql"}));
    // A line starting with a backslash is a psql meta-command, which the server cannot run. A
    // BEGIN or COMMIT at the start of a line would open or end a transaction of the script's own
    // inside the set-up's.
    static const QRegularExpression psql("^\\s*\\\\", QRegularExpression::MultilineOption);
    static const QRegularExpression bracket("^\\s*(BEGIN|COMMIT)\\s*;",
                                            QRegularExpression::MultilineOption);
    QVERIFY(!psql.match(roles).hasMatch());
    QVERIFY(!bracket.match(roles).hasMatch());
    QVERIFY(roles.contains("CREATE TABLE IF NOT EXISTS accounts_dep.closed_month"));
    // Marking the calendar, history and settings scripts as done beforehand makes seed.sql leave
    // out the calendar include, so no calendar text appears in it.
    done = QStringList{"upgrade/production_calendar.sql", "upgrade/change_log.sql",
                       "upgrade/settings.sql"};
    const QString seed = app::carriedScript("seed.sql", done);
    QVERIFY(!seed.contains("accounts_dep.production_calendar"));
}

void DatabaseSetupTest::programVersionAndHelp() {
    const Run version = program({"--version"});
    QCOMPARE(version.code, 0);
    QCOMPARE(version.errors, QString());
    // One line: the program's name, an eight-digit number, a point and up to five digits, then the
    // build's day and time in brackets, ending in a newline.
    static const QRegularExpression versionLine(
        "^Табель (\\d{8})\\.(\\d{1,5}) \\(сборка \\d\\d\\.\\d\\d\\.\\d{4} "
        "\\d\\d:\\d\\d:\\d\\d\\)\n$");
    QVERIFY2(versionLine.match(version.out).hasMatch(), qPrintable(version.out));

    const Run help = program({"--help"});
    QCOMPARE(help.code, 0);
    QCOMPARE(help.errors, QString());
    for (const char* form : {"tabel БАЗА СЕРВЕР [--user ИМЯ]", "tabel --t13 ГГГГ-ММ",
                             "tabel --setup-database БАЗА СЕРВЕР", "tabel --version"})
        QVERIFY2(help.out.contains(QString::fromUtf8(form)), qPrintable(help.out));
    // The help must fit one screen of 24 lines.
    QVERIFY(help.out.count(u'\n') <= 24); // one screen

    // The built executable running the set-up on the fixture database, which the earlier tests
    // left complete, must find nothing to change.
    const Run again = program({"--setup-database", fixture::databaseName(), "127.0.0.1"});
    QCOMPARE(again.errors, QString());
    QCOMPARE(again.code, 0);
    QVERIFY2(again.out.endsWith("уже в порядке: ничего не изменено.\n"), qPrintable(again.out));
}

// Creates the application QtTest needs for the forms and runs every slot of DatabaseSetupTest.
QTEST_MAIN(DatabaseSetupTest)
#include "tst_database_setup.moc"
