// Writes whose connection is lost at the commit: before the commit reaches the server, or
// after the server has committed but before its answer comes back. The user is told which,
// found out by the values written once the connection is open again.
#include "app/app.h"
#include "cutting_proxy.h"
#include "data/changes.h"
#include "data/connection.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/query.h"
#include "journal/journal_window.h"
#include "journal/record_editor.h"
#include "journal/record_writes.h"
#include "refdata/reference_writes.h"
#include "data/row_check.h"
#include "testdb.h"
#include "windows.h"
#include "timesheet/closed_months.h"
#include "timesheet/household_entry.h"
#include "timesheet/household_list.h"
#include "timesheet/household_writes.h"
#include "timesheet/timesheet_locks.h"
#include "ui/dialogs.h"
#include "ui/lookup_combo.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Checks what the user is told when the connection is cut at a commit, using a relay (the cutting
// proxy) between the program and the server that drops the link at the next commit, either before
// the commit reaches the server or after the server has committed. answerLost calls the write
// functions on a connection of its own through the relay, then compares the message with the
// expected one and a count that is 1 only when the row landed. windowSaysSaved starts the program
// once with its connection through the relay, then saves from the record editor or the household
// entry window. toldWhenTheServerIsBack needs that running program, so it depends on Qt Test
// running slots in their declared order. init clears the tables and restores the reference rows
// before each slot, so every check starts at 0.
const QDate March5(2024, 3, 5);
using Cut = fixture::CuttingProxy::Cut;

// The hours argument lets "record changed" write 5 hours, so the check "where time=5" counts 1
// only when the change itself landed.
journal::RecordInput welding(qint64 worker = 1, int hours = 8) {
    journal::RecordInput r;
    r.worker = worker;
    r.product = 101;
    r.operation = 1;
    r.day = March5;
    r.price = 12.5;
    r.quantity = 10;
    r.hours = hours;
    return r;
}

// The editor filled as picking Иванов and welding, 10 pieces in 8 hours, does.
void fillWelding(TForm11* f) {
    // Fills the worker and the operation, then sets the quantity and hours boxes as text, the way
    // typing would.
    fixture::pickInEditor();
    f->Edit3->setText("10");
    f->Edit6->setText("8");
}

// Returns the count as text, so it compares directly with the "0" and "1" strings in the data
// rows.
QString count(const QString& where) {
    return fixture::scalar("select count(*) from " + where);
}
} // namespace

class LostAnswerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void answerLost_data();
    void answerLost();
    void windowSaysSaved_data();
    void windowSaysSaved();
    void toldWhenTheServerIsBack_data();
    void toldWhenTheServerIsBack();

private:
    // Created in initTestCase and deleted in cleanupTestCase only after endProgram, because the
    // program's own connection may run through it.
    fixture::CuttingProxy* proxy = nullptr;
};

void LostAnswerTest::initTestCase() {
    fixture::createDatabase(fixture::departmentSql());
    proxy = new fixture::CuttingProxy;
}

void LostAnswerTest::cleanupTestCase() {
    fixture::endProgram();
    delete proxy;
}

void LostAnswerTest::init() {
    // Undoes what the writes leave behind: "worker changed" renames worker 1, and "kind added" and
    // "worker added" insert Гибка and Новиков Н.Н.; without this reset a later row would already
    // count 1.
    fixture::exec("delete from accounts_dep.smena; delete from accounts_dep.h_tabel; "
                  "delete from accounts_dep.fatigue; delete from accounts_dep.closed_month; "
                  "update accounts_dep.person set fio='Иванов И.И.' where id=1; "
                  "delete from accounts_dep.vid_oper where vid='Гибка'; "
                  "delete from accounts_dep.person where fio='Новиков Н.Н.'");
}

void LostAnswerTest::answerLost_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("outcome"); // the message the user reads
    QTest::addColumn<QString>("check");   // a count that is 1 when the write is in
    QTest::addColumn<QString>("expected");
    const QString saved = data::lostCommitText(data::LostCommit::Saved);
    const QString notSaved = data::lostCommitText(data::LostCommit::NotSaved);
    const QString added = "accounts_dep.smena";
    const QString changed = "accounts_dep.smena where time=5";
    // The derived table has one row only while smena is empty, so the count is 1 exactly when the
    // delete landed.
    const QString deleted = "(select 1 where not exists (select 1 from accounts_dep.smena)) d";
    const QString entry = "accounts_dep.fatigue";
    const QString worker = "accounts_dep.person where fio='Иванов-Петров И.И.'";
    const QString month = "accounts_dep.closed_month where year=2024 and month=3";
    const QString kind = "accounts_dep.vid_oper where vid='Гибка'";
    // Each write gets two rows. A cut before the commit expects the "not saved" text and a count
    // of 0; a cut after the commit expects the "saved" text and a count of 1.
    for (const auto& [name, check] : {std::pair{"record added", added},
                                      {"record changed", changed},
                                      {"record deleted", deleted},
                                      {"entry added", entry},
                                      {"worker changed", worker},
                                      {"kind added", kind},
                                      {"month closed", month}}) {
        QTest::newRow(qPrintable(QString(name) + ", commit lost on its way"))
            << name << int(Cut::BeforeCommit) << notSaved << check << "0";
        QTest::newRow(qPrintable(QString(name) + ", answer lost after the commit"))
            << name << int(Cut::AfterCommit) << saved << check << "1";
    }
    // a writer with nothing to look by says it does not know, whichever way it went
    const QString unknown = data::lostCommitText(data::LostCommit::Unknown);
    const QString newWorker = "accounts_dep.person where fio='Новиков Н.Н.'";
    // Landed::cannotLook gives the writer no way to check afterwards, so both cuts expect the
    // Unknown text; only the count tells them apart.
    QTest::newRow("worker added, commit lost on its way")
        << "worker added" << int(Cut::BeforeCommit) << unknown << newWorker << "0";
    QTest::newRow("worker added, answer lost after the commit")
        << "worker added" << int(Cut::AfterCommit) << unknown << newWorker << "1";
}

void LostAnswerTest::answerLost() {
    QFETCH(QString, write);
    QFETCH(int, cut);
    data::Connection c;
    // Routes this connection through the relay, so the armed cut falls on its commit.
    c.setConnectionString(app::connectionString(fixture::databaseName(), proxy->address()));
    c.open();
    data::Query control(c);
    data::Command command(c);
    qint64 id = 0;
    // Change and delete need an existing record. It is added before the cut is armed, so that
    // commit goes through normally, and its id is read straight from the database.
    if (write.startsWith("record") && write != "record added") {
        QCOMPARE(journal::addRecord(control, welding()), journal::WriteResult::Written);
        id = fixture::scalar("select id from accounts_dep.smena").toLongLong();
    }
    // Taken before arming, so the check after the write can prove that exactly one cut happened
    // during it.
    const int cuts = proxy->cuts();
    proxy->cutNextCommit(Cut(cut));
    QString told;
    if (write == "record added") {
        told = journal::refusalText(journal::addRecord(control, welding()));
    } else if (write == "record changed") {
        told = journal::refusalText(journal::changeRecord(control, id, welding(1, 5),
                                                          journal::currentRecord(control, id)));
    } else if (write == "record deleted") {
        told = journal::refusalText(
            journal::deleteRecord(control, id, journal::currentRecord(control, id)));
    } else if (write == "entry added") {
        timesheet::HouseholdEntry e;
        e.worker = 1;
        e.productClass = 11;
        e.kind = timesheet::Household;
        e.hours = 4;
        e.price = 50;
        told = timesheet::savedText(timesheet::addEntry(control, e, March5, 1));
    } else if (write == "month closed") {
        // a close is told as done, or refused with what became of it
        try {
            // Only a Done result is mapped to the saved text. A lost commit arrives as a DbError,
            // whose message is the text the user would read.
            if (timesheet::closeMonth(control, 2024, 3, "полный доступ") ==
                timesheet::MonthChange::Done)
                told = data::lostCommitText(data::LostCommit::Saved);
        } catch (const data::DbError& e) {
            told = e.message();
        }
    } else if (write == "kind added") {
        told = refdata::refusalText(
            refdata::insertRows(
                control, {data::WritePart::insert("accounts_dep.vid_oper", "vid", "'Гибка'")},
                refdata::onlyRowThere(control, "accounts_dep.vid_oper", "vid='Гибка'")),
            refdata::RowKind::Kind);
    } else if (write == "worker added") {
        told = refdata::refusalText(
            refdata::insertRows(
                control, {data::WritePart::insert("accounts_dep.person", "fio", "'Новиков Н.Н.'")},
                data::Landed::cannotLook()),
            refdata::RowKind::Worker);
    } else {
        // This branch handles "worker changed": the row as last seen is person 1 with fio Иванов
        // И.И., and the update renames him Иванов-Петров И.И., which is what the check counts.
        refdata::SeenReference row{"accounts_dep.person", 1, {}, {}};
        row.seen.fields = QStringList{"fio"};
        row.seen.values = QVariantList{QString("Иванов И.И.")};
        told = refdata::refusalText(refdata::updateRow(control, row,
                                                       "fio='Иванов-Петров И.И.'",
                                                       "fio='Иванов-Петров И.И.'"),
                                    refdata::RowKind::Worker);
    }
    QCOMPARE(proxy->cuts(), cuts + 1); // the connection was indeed lost at the commit
    QTEST(told, "outcome");
    QFETCH(QString, check);
    QTEST(count(check), "expected");
}

void LostAnswerTest::windowSaysSaved_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("table"); // where the one row saved lands
    QTest::newRow("shift record editor") << "record"
                                         << "accounts_dep.smena";
    QTest::newRow("household entry") << "entry"
                                     << "accounts_dep.fatigue";
}

// A save whose answer is lost after its commit: the window says it is saved and closes, and
// its list, read again, shows the row.
void LostAnswerTest::windowSaysSaved() {
    QFETCH(QString, window);
    QFETCH(QString, table);
    // Only the first run starts the program. Later rows, and toldWhenTheServerIsBack, reuse the
    // same program and its connection through the relay.
    if (!Form1) {
        // the program's own connection runs through the relay
        QCOMPARE(fixture::startProgram(), QStringList());
        DataModule6->ADO_DB.setConnectionString(
            app::connectionString(fixture::databaseName(), proxy->address()));
        DataModule6->ADO_DB.open();
    }
    Form1->DateT->setDate(March5);
    Form1->DateTCloseUp();
    ui::Script s;
    bool open = true;
    int listed = -1;
    if (window == "record") {
        s.onModal(Form11, [&] {
            TForm11* f = Form11;
            fillWelding(f);
            proxy->cutNextCommit(Cut::AfterCommit);
            f->Button1->click();
            open = f->isVisible();
        });
        Form1->Button1Click();
        // Read after the editor has closed, so it shows whether the journal's re-read list already
        // holds the saved row.
        listed = DataModule6->Smena1.recordCount();
    } else {
        Form25->DTPcker1->setDate(March5);
        s.onModal(Form25, [&] {
            s.onModal(Form24, [&] {
                Form24->Edit1->setText("Иванов И.И.");
                Form24->IdP = 1;
                Form24->Edit2->setText("Стеллажи");
                Form24->IdNom = 11;
                Form24->cb_type_work->setKeyValue(7777);
                Form24->Edit6->setText("4");
                proxy->cutNextCommit(Cut::AfterCommit);
                Form24->Button1->click();
                open = Form24->isVisible();
            });
            Form25->Button5Click();
            listed = Form25->fatigue->recordCount();
            Form25->close();
        });
        Form1->Button5Click();
    }
    // Exactly one message is expected, the saved text; an error or a second prompt would fail the
    // comparison.
    QCOMPARE(s.texts(), QStringList{data::lostCommitText(data::LostCommit::Saved)});
    QVERIFY(!open); // saved: the window closes as after any save
    QCOMPARE(count(table), QString("1"));
    QCOMPARE(listed, 1);
}

void LostAnswerTest::toldWhenTheServerIsBack_data() {
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("records");
    // The message names the worker, the date and the shift of the record that was lost, with 1
    // record stored when the commit got through and 0 when it did not.
    QTest::newRow("commit lost on its way")
        << int(Cut::BeforeCommit)
        << "Запись смены Иванов И.И. за 05.03.2024 (смена 1) не сохранена: введите её снова." << 0;
    QTest::newRow("answer lost after the commit")
        << int(Cut::AfterCommit) << "Запись смены Иванов И.И. за 05.03.2024 (смена 1) сохранена."
        << 1;
}

void LostAnswerTest::toldWhenTheServerIsBack() {
    QFETCH(int, cut);
    // the program is running through the relay (windowSaysSaved)
    QVERIFY(DataModule6 && Form1);
    // Shortens the wait before reconnecting so the test does not stall; the last line sets it back
    // to 15000.
    data::setReconnectWait(300);
    Form1->DateT->setDate(March5);
    Form1->DateTCloseUp();
    QCOMPARE(DataModule6->Smena1.recordCount(), 0);
    ui::Script s;
    s.onModal(Form11, [&] {
        TForm11* f = Form11;
        fillWelding(f);
        // the server goes with the commit and stays away while the program looks
        proxy->cutNextCommit(Cut(cut), true);
        f->Button1->click();
        // Hides the editor whatever the save did, so the modal call returns and the test goes on.
        f->hide();
    });
    Form1->Button1->click();
    QVERIFY(!s.texts().isEmpty());
    // While the server is away the program cannot tell which way the commit went, so the first
    // message is the Unknown text.
    QCOMPARE(s.texts().first(), data::lostCommitText(data::LostCommit::Unknown));
    const qsizetype before = s.texts().size();

    proxy->setAway(false);
    QFETCH(int, records);
    // Counted through the fixture's own connection, not the relay, to confirm what the server
    // actually holds.
    QCOMPARE(count("accounts_dep.smena"), QString::number(records));
    // the next action that reaches the server tells it, once, and has every window read again
    QSignalSpy reread(&DataModule6->Changes, &data::ChangeListener::changed);
    // The first action to reach the server reports the outcome and signals one change for every
    // window. The second click below must add no further message.
    Form1->Button8->click();
    QCOMPARE(s.texts().size(), before + 1);
    QTEST(s.texts().last(), "told");
    QCOMPARE(s.shown().last().caption, QString("Связь с сервером восстановлена"));
    QCOMPARE(reread.size(), 1);
    QVERIFY(reread.at(0).at(0).value<data::Change>().isAnything());
    QCOMPARE(DataModule6->Smena1.recordCount(), records);
    Form1->Button8->click();
    QCOMPARE(s.texts().size(), before + 1);
    data::setReconnectWait(15000);
}

QTEST_MAIN(LostAnswerTest)
#include "tst_lost_answer.moc"
