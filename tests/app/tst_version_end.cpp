// A newer build's stamp written while the user types: the program says so once, opens nothing
// new, lets the open editor be finished, and ends when it closes.
#include "app/app.h"
#include "app/login_window.h"
#include "app/version.h"
#include "data/data_module.h"
#include "journal/journal_window.h"
#include "journal/record_editor.h"
#include "testdb.h"
#include "windows.h"
#include "ui/dialogs.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
const QDate March5(2024, 3, 5);
const QString Told = "Версия программы не соответствует БД! Запустите программу через 5 мин.";

// Another copy, newer than this one, writes its stamp.
void newerCopyStarted() {
    fixture::exec("update accounts_dep.ver set d=20240219, t=40000");
}

// Logs in with full access and runs action in the journal, shown on 5 March's first shift.
void inJournal(const std::function<void()>& action) {
    ui::Script s;
    s.onModal(Form1, [&] {
        Form1->DateT->setDate(March5);
        Form1->DateTCloseUp();
        Form1->Timer1->stop(); // the checks run when the test says
        action();
    });
    Form23->Edit1->setText("7093");
    Form23->Button1Click();
}
} // namespace

class VersionEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void editorFinishedFirst_data();
    void editorFinishedFirst();
    void noEditorEndsAtOnce();
};

void VersionEndTest::initTestCase() {
    fixture::createDatabase(fixture::departmentSql());
    app::setBuildStamp("Feb 19 2024", "10:57:13");
    QCOMPARE(fixture::startProgram(), QStringList());
}

void VersionEndTest::init() {
    fixture::exec("delete from accounts_dep.smena; delete from accounts_dep.h_tabel; "
                  "delete from accounts_dep.ver; insert into accounts_dep.ver values "
                  "(20240219, 39433, '.')");
    Form23->Timer1->stop();
    app::clearTermination();
    Form23->show();
}

void VersionEndTest::editorFinishedFirst_data() {
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

void VersionEndTest::editorFinishedFirst() {
    QFETCH(bool, saved);
    QStringList toldWhileEditing;
    bool editorStayed = false, endedWhileEditing = true, ended = false, endTimer = true;
    QString quantity;
    int windowsAfter = -1;
    inJournal([&] {
        ui::Script s;
        s.onModal(Form11, [&] {
            fixture::pickInEditor();
            Form11->Edit3->setText("17");
            Form11->Edit6->setText("8");
            newerCopyStarted();
            Form1->Timer1Timer();
            Form1->Timer1Timer(); // the check goes on, and tells nothing twice
            toldWhileEditing = s.texts();
            editorStayed = Form11->isVisible();
            quantity = Form11->Edit3->text();
            endedWhileEditing = app::terminationRequested();
            endTimer = Form23->Timer1->isActive(); // nothing ends the editor by the clock
            if (saved)
                Form11->Button1->click();
            else
                Form11->Button2->click();
            ended = app::terminationRequested();
        });
        Form1->Button1Click();
        // nothing new opens once the program ends
        const qsizetype before = s.shown().size();
        Form1->Button1Click();
        windowsAfter = int(s.shown().size() - before);
    });
    QCOMPARE(toldWhileEditing, QStringList{Told});
    QVERIFY(editorStayed);
    QCOMPARE(quantity, QString("17"));
    QVERIFY(!endedWhileEditing);
    QVERIFY(!endTimer);
    QVERIFY(ended);
    QCOMPARE(windowsAfter, 0);
    QCOMPARE(fixture::scalar("select string_agg(kol_vo::text, ' ') from accounts_dep.smena"),
             saved ? QString("17") : QString());
}

void VersionEndTest::noEditorEndsAtOnce() {
    QStringList told;
    bool ended = false;
    inJournal([&] {
        ui::Script s;
        newerCopyStarted();
        Form1->Timer1Timer();
        told = s.texts();
        ended = app::terminationRequested();
    });
    QCOMPARE(told, QStringList{Told});
    QVERIFY(ended);
    QVERIFY(Form23->Timer1->isActive()); // the box does not hold the end off
    Form23->Timer1->stop();
}

QTEST_MAIN(VersionEndTest)
#include "tst_version_end.moc"
