// Start-up, build stamp and version check, login and roles.
#include "app/app.h"
#include "app/login_window.h"
#include "app/version.h"
#include "data/data_module.h"
#include "journal/journal_window.h"
#include "refdata/class_picker.h"
#include "testdb.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

// Every case works on the one program that initTestCase starts, and QtTest runs the slots in the
// order declared here. So each case that logs in, ends or times out puts the login window, the
// termination flag and Timer1 back as the next case needs them. endDestroysInReverse ends the
// program and must stay last.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectionString_data();
    void connectionString();
    void stamp_data();
    void stamp();
    void versionCheck_data();
    void versionCheck();
    void loginRoles_data();
    void loginRoles();
    void missingTableEnds_data();
    void missingTableEnds();
    void wrongThenRight();
    void cancelEndsProgram();
    void endDestroysInReverse();
};

// The build stamp is set before the program starts so that the login window's title can carry it:
// "Feb 19 2024" and "10:57:13" become 20240219 and 39433, joined by a dot.
void StartupTest::initTestCase() {
    fixture::createDatabase();
    app::setBuildStamp("Feb 19 2024", "10:57:13");
    QCOMPARE(fixture::startProgram(), QStringList());
    QVERIFY(Form23->isVisible());
    QCOMPARE(Form23->windowTitle(), QStringLiteral("Авторизация (build: 20240219.39433)"));
}

// With fewer than two parameters, or an empty server, the built-in database "korvast" and the
// built-in server are used, so a database given alone is dropped. Values that are used are not
// trimmed.
void StartupTest::connectionString_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("server");
    QTest::newRow("no parameters") << QStringList() << "korvast" << app::builtInServer();
    QTest::newRow("database only is ignored")
        << QStringList{"test"} << "korvast" << app::builtInServer();
    QTest::newRow("empty server") << QStringList{"test", ""} << "korvast" << app::builtInServer();
    QTest::newRow("database and server") << QStringList{"test", "dbhost"} << "test"
                                         << "dbhost";
    QTest::newRow("taken as they stand") << QStringList{" a b ", "10.0.0.7 "} << " a b "
                                         << "10.0.0.7 ";
}

// The string is split back into its key/value options. Every row must give the same fixed port,
// user, password and connection settings, whatever the parameters were, and must leave
// target_session_attrs out.
void StartupTest::connectionString() {
    QFETCH(QStringList, params);
    QFETCH(QString, database);
    QFETCH(QString, server);
    const QMap<QString, QString> o = fixture::connectionOptions(app::connectionStringFor(params));
    QCOMPARE(o.value("dbname"), database);
    QCOMPARE(o.value("host"), server);
    QCOMPARE(o.value("port"), QString("5432"));
    QCOMPARE(o.value("user"), QString("sys"));
    QCOMPARE(o.value("password"), QString("vumbexl"));
    QCOMPARE(o.value("application_name"), QString("tabel"));
    QCOMPARE(o.value("keepalives"), QString("1"));
    QCOMPARE(o.value("connect_timeout"), QString("10"));
    QVERIFY(!o.contains("target_session_attrs"));
}

// The inputs have the form of the standard __DATE__ and __TIME__ macros, which pad a day below 10
// with a space. The date becomes year*10000+month*100+day. The time becomes seconds since
// midnight, for example 09:05:07 → 9*3600+5*60+7 = 32707.
void StartupTest::stamp_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("stampDate");
    QTest::addColumn<int>("stampTime");
    QTest::newRow("19 Feb") << "Feb 19 2024"
                            << "10:57:13" << 20240219 << 39433;
    QTest::newRow("day below 10") << "Mar  5 2024"
                                  << "09:05:07" << 20240305 << 32707;
    QTest::newRow("December midnight") << "Dec 31 2025"
                                       << "00:00:00" << 20251231 << 0;
    QTest::newRow("last second") << "Jan  1 2026"
                                 << "23:59:59" << 20260101 << 86399;
}

// QTEST compares each result with the data column of that name.
void StartupTest::stamp() {
    QFETCH(QString, date);
    QFETCH(QString, time);
    QTEST(app::stampDate(date), "stampDate");
    QTEST(app::stampTime(time), "stampTime");
}

// "after" is d|t|delim from the single ver row. An older stamp gets the build's d and t, but its
// delim is kept. A stamp newer by time or by day is left as it is, and the program ends. An empty
// table gets one row whose null delim reads as "" through coalesce.
void StartupTest::versionCheck_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("ends");
    QTest::newRow("older stamp is replaced")
        << "insert into accounts_dep.ver values (20240218, 50000, ',')"
        << "20240219|39433|," << false;
    QTest::newRow("same stamp") << "insert into accounts_dep.ver values (20240219, 39433, '.')"
                                << "20240219|39433|." << false;
    QTest::newRow("newer time ends") << "insert into accounts_dep.ver values (20240219, 40000, '.')"
                                     << "20240219|40000|." << true;
    QTest::newRow("newer day ends") << "insert into accounts_dep.ver values (20240301, 0, '.')"
                                    << "20240301|0|." << true;
    QTest::newRow("empty table gets a row") << ""
                                            << "20240219|39433|" << false;
}

// Timer1 is stopped and the termination flag cleared first, so that a flag or timer left by an
// earlier case cannot pass for this check's result. When the check ends the program, Timer1 is
// started as well.
void StartupTest::versionCheck() {
    QFETCH(QString, setup);
    QFETCH(QString, after);
    QFETCH(bool, ends);
    fixture::exec("delete from accounts_dep.ver; " + setup);
    Form23->Timer1->stop();
    app::clearTermination();
    ui::Script script;
    app::checkVersion();
    QCOMPARE(
        fixture::scalar("select d || '|' || t || '|' || coalesce(delim, '') from accounts_dep.ver"),
        after);
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.ver"), QString("1"));
    QCOMPARE(app::terminationRequested(), ends);
    QCOMPARE(Form23->Timer1->isActive(), ends);
    if (ends) {
        QCOMPARE(
            script.texts(),
            QStringList{"Версия программы не соответствует БД! Запустите программу через 5 мин."});
        QCOMPARE(script.shown().first().caption, QString("Ошибка"));
    } else {
        QVERIFY(script.shown().isEmpty());
    }
    // The check leaves its query on the ver table closed, whichever way it went.
    QVERIFY(!Form1->ver->active());
    Form23->Timer1->stop();
    app::clearTermination();
    // Later cases start from a single ver row again.
    fixture::exec("delete from accounts_dep.ver; insert into accounts_dep.ver values (0, 0, '.')");
}

// "enabled" is six digits in the order the comment names, each 1 or 0. loginRoles builds the same
// string from the widgets. A refused login leaves the column empty.
void StartupTest::loginRoles_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("enabled"); // add change delete browse menus(N2) sheets(N11)
    QTest::newRow("full") << "73516204" << true << "111111";
    // Blanks around a code are trimmed before it is matched, but letter case is not folded:
    // "TAVREL" is refused where "tavrel" logs in.
    QTest::newRow("short code with blanks") << "  7093 " << true << "111111";
    QTest::newRow("read-only") << "tavrel" << true << "000000";
    QTest::newRow("read-only in capitals") << "TAVREL" << false << "";
    QTest::newRow("data entry") << "plovnik" << true << "100100";
    QTest::newRow("report only") << "fenlo" << true << "000100";
    QTest::newRow("blank") << "   " << false << "";
    QTest::newRow("code with a letter") << "7093a" << false << "";
}

// CurShift is set to 3 first, so the check inside the modal journal that it reads 1 proves the
// login reset it. Whether the login is refused or accepted, UserText holds the trimmed text.
void StartupTest::loginRoles() {
    QFETCH(QString, text);
    QFETCH(bool, loggedIn);
    QFETCH(QString, enabled);
    app::clearTermination();
    Form1->CurShift = 3;
    ui::Script script;
    bool journalShown = false;
    if (loggedIn) {
        script.onModal(Form1, [&] {
            journalShown = true;
            QVERIFY(!Form23->isVisible());
            QCOMPARE(Form1->UserText, text.trimmed());
            QCOMPARE(Form1->CurShift, 1);
        });
    }
    Form23->Edit1->setText(text);
    Form23->Button1Click();
    QCOMPARE(journalShown, loggedIn);
    // a refused login never shows the journal
    for (const auto& shown : script.shown())
        QVERIFY(loggedIn || shown.kind != ui::Script::Kind::Modal);
    QCOMPARE(Form1->UserText, text.trimmed());
    // After a refusal the program keeps running and the typed text stays in the edit, so the user
    // can correct it. The sheets menu stays disabled.
    if (!loggedIn) {
        QCOMPARE(script.texts(), QStringList{"Введены неверные данные."});
        QCOMPARE(script.shown().first().caption, QString("Ошибка"));
        QVERIFY(!Form1->N11->isEnabled());
        QVERIFY(!app::terminationRequested());
        QCOMPARE(Form23->Edit1->text(), text);
        return;
    }
    const QString actual = QString("%1%2%3%4%5%6")
                               .arg(int(Form1->Button1->isEnabled()))
                               .arg(int(Form1->Button2->isEnabled()))
                               .arg(int(Form1->Button3->isEnabled()))
                               .arg(int(Form1->DBGrid2->isEnabled()))
                               .arg(int(Form1->N2->isEnabled()))
                               .arg(int(Form1->N11->isEnabled()));
    QCOMPARE(actual, enabled);
    // Every browsing control follows the fourth digit, the same flag as the grid.
    for (QWidget* w : Form1->browseControls())
        QCOMPARE(w->isEnabled(), enabled[3] == '1');
    // buttons every role keeps
    QVERIFY(Form1->Button4->isEnabled() && Form1->Button5->isEnabled() && Form1->N7->isEnabled());
    // Whatever the role, both journal queries are given the same "ok" value.
    QCOMPARE(DataModule6->Smena1.param("ok").toString(), QString("ta"));
    QCOMPARE(DataModule6->Smena4.param("ok").toString(), QString("ta"));
    // closing the journal closes the login window, which ends the program
    QVERIFY(app::terminationRequested());
    // The login window is shown again and the flag cleared, so that the next case can log in.
    Form23->show();
    app::clearTermination();
}

void StartupTest::missingTableEnds_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("closed months") << "closed_month";
    QTest::newRow("history of changes") << "change_log";
}

// The ver row is older than the build. A check that went on would therefore overwrite it, and the
// unchanged 20240218|50000 afterwards shows that nothing was written.
void StartupTest::missingTableEnds() {
    // a database from before a required table: the program says which script the
    // administrator runs and ends, as for a wrong version, having written nothing
    QFETCH(QString, table);
    fixture::exec("delete from accounts_dep.ver; insert into accounts_dep.ver values (20240218, "
                  "50000, ','); alter table accounts_dep." +
                  table + " rename to " + table + "_old");
    Form23->Timer1->stop();
    app::clearTermination();
    ui::Script script;
    app::checkVersion();
    // The table is renamed back before any assertion, so a failing check cannot leave it missing
    // for the cases after.
    fixture::exec("alter table accounts_dep." + table + "_old rename to " + table);
    QVERIFY(app::terminationRequested());
    QCOMPARE(script.texts(), QStringList{app::missingTableText(table)});
    // it names the one command that adds it, for this database and server
    QVERIFY2(app::missingTableText(table).contains("«tabel --setup-database " +
                                                   fixture::databaseName() + " " +
                                                   fixture::serverHost() + "»"),
             qPrintable(app::missingTableText(table)));
    QCOMPARE(script.shown().first().caption, QString("Ошибка"));
    QCOMPARE(fixture::scalar("select d || '|' || t from accounts_dep.ver"),
             QString("20240218|50000"));
    app::clearTermination();
}

// A wrong code and then the right one: only the first gives the error message, and the menus are
// enabled afterwards. The refusal leaves nothing disabled for a later login.
void StartupTest::wrongThenRight() {
    app::clearTermination();
    ui::Script script;
    Form23->Edit1->setText("7039");
    Form23->Button1Click();
    Form23->Edit1->setText("7093");
    Form23->Button1Click();
    QCOMPARE(script.texts(), QStringList{"Введены неверные данные."});
    QVERIFY(Form1->N11->isEnabled());
    QVERIFY(Form1->N2->isEnabled());
    Form23->show();
    app::clearTermination();
}

// Cancelling hides the login window and ends the program without showing any modal window.
void StartupTest::cancelEndsProgram() {
    app::clearTermination();
    ui::Script script;
    Form23->Button2Click();
    QVERIFY(app::terminationRequested());
    QVERIFY(!Form23->isVisible());
    for (const auto& s : script.shown())
        QVERIFY(s.kind != ui::Script::Kind::Modal);
}

// The windows go before the data module whose queries they show; the journal before the
// login window that was made after it.
void StartupTest::endDestroysInReverse() {
    // The class name is captured when connecting because, by the time destroyed is emitted, the
    // derived parts of the object are already gone and its metaObject would name QObject.
    QStringList gone;
    for (QObject* o : std::initializer_list<QObject*>{DataModule6, Form1, Form23, Form26})
        connect(o, &QObject::destroyed, this,
                [&gone, name = o->metaObject()->className()] { gone << name; });
    // Ending the program must also reset the global DataModule6 to null, so no test can run after
    // this one.
    fixture::endProgram();
    QCOMPARE(gone, (QStringList{"TForm26", "TForm23", "TForm1", "TDataModule6"}));
    QVERIFY(DataModule6 == nullptr);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
