// The journal window: the four shift queries, the acceptance colours, the day and the
// day-off box, shift choice and refresh.
#include "app/login_window.h"
#include "data/data_module.h"
#include "data/sql_text.h"
#include "journal/journal_window.h"
#include "journal/record_editor.h"
#include "refdata/workers_list.h"
#include "testdb.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "windows.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>
#include <cmath>

namespace {
// The shared test day; every test that moves the journal's date or shift puts it back here,
// because the tests run one after another against the same windows, queries and database.
const QDate Day(2024, 2, 21); // a Wednesday

// What the journal of a shift is sorted by.
QStringList sortKeys(int shift) {
    // Shift 1 sorts by five keys and every other shift by name alone. sameRowsAsTheOrJoin uses
    // this list to compare row order between two statements.
    return shift == 1 ? QStringList{"fio", "izdel.marka", "vid_oper.vid", "oper.naimen", "color"}
                      : QStringList{"fio"};
}

// Rows of an open query, each as the texts of the given fields (all when none are given).
QStringList rowTexts(data::Query& q, QStringList fields = {}) {
    // An empty list means every field the query returns, in the query's own order.
    if (fields.isEmpty()) fields = q.fieldNames();
    QStringList out;
    // Each row becomes one string of its values joined by '|'. Two result sets can then be
    // compared as plain string lists, sorted or in query order.
    for (int row = 0; row < q.recordCount(); ++row) {
        QStringList values;
        for (const QString& f : fields)
            values << q.textAt(row, q.fieldIndex(f));
        out << values.join(u'|');
    }
    return out;
}

// The journal statement as it was first written: the same columns, the worker joined by key
// or personnel code in one condition, which leaves the server no index to use.
QString orJoinStatement(int shift) {
    // Keeps the current statement's column list, the text before " from ", so the two statements
    // return the same fields. Only the from/where/order part is swapped for the older form.
    const QString now = TDataModule6::journalStatement(shift);
    // QString::arg fills the lowest free placeholder first. The single .arg(shift) fills %1, and
    // the three-argument .arg then fills %2 (the mark test), %3 (the sort keys) and %4 (the
    // personnel-code expression from data::sql).
    return now.left(now.indexOf(QStringLiteral(" from "))) +
           QStringLiteral(
               " from cmn_contractor.person person, "
               "accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper  "
               "where smena.i_id=izdel.id and smena.o_id=oper.id and (w_id=person.id or "
               "%4=w_id) and  oper.vid=vid_oper.id and smena.smena=%1 and "
               "smena.data=:data and %2 order by  %3")
               .arg(shift)
               .arg(shift == 1 ? "ok!=:ok" : "ok<>:ok", sortKeys(shift).join(", "),
                    data::sql::personCode());
}

using fixture::column;
// Logs in with an access text and runs action in the journal, shown on Day's first shift.
void asRole(const QString& role, const std::function<void()>& action) {
    // The handler is registered before the login button is clicked, so it is in place when the
    // journal is shown modally. It sets Day, re-reads through DateTCloseUp and then runs the
    // test's action inside that modal showing.
    ui::Script s;
    s.onModal(Form1, [&] {
        Form1->DateT->setDate(Day);
        Form1->DateTCloseUp();
        action();
    });
    // The text typed into the login window decides the role; the tests use "7093", "plovnik",
    // "fenlo" and "tavrel".
    Form23->Edit1->setText(role);
    Form23->Button1Click();
}

// The grid's rows that are selected, 0-based.
QList<int> selectedRows(ui::DBGrid* g) {
    QList<int> out;
    // selectedRows gives one index per fully selected row, so a grid with a single highlighted row
    // yields a one-element list.
    for (const QModelIndex& i : g->selectionModel()->selectedRows())
        out << i.row();
    return out;
}

// The menu item of the journal as the user reads it: the menu's caption and the item's, without
// their underlined letters.
QAction* menuItem(const QString& menu, const QString& item) {
    for (QAction* top : Form1->MainMenu1->actions()) {
        // Skips plain actions on the bar and compares captions with every '&' removed. For
        // example, "&Записи" matches "Записи".
        if (!top->menu() || top->text().remove(u'&') != menu) continue;
        for (QAction* a : top->menu()->actions())
            if (a->text().remove(u'&') == item) return a;
    }
    return nullptr;
}

// Makes the shown journal the active window, as the user's desktop has it.
bool activeJournal() {
    Form1->activateWindow();
    // Keyboard tests need the journal to be the active window, or key clicks and shortcuts may not
    // reach it; the result is checked with QVERIFY by the callers.
    return QTest::qWaitForWindowActive(Form1);
}

// Pixels of a cell of the grid as the user sees them drawn.
QImage cellImage(ui::DBGrid* g, int row, const QString& field) {
    // Grabs only the cell's rectangle from the viewport, so the image holds what the delegate
    // painted, selection highlight included.
    const QRect r = g->visualRect(g->model()->index(row, g->columnOf(field)));
    return g->viewport()->grab(r).toImage();
}

// True when some pixel of the image is close to colour: the text drawn in it.
bool drawnIn(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The match allows a total channel distance under 40. For example, (250, 5, 5) against
            // red (255, 0, 0) gives 5+5+5 = 15, which counts as red; antialiased text edges can
            // still match.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                    qAbs(c.blue() - colour.blue()) <
                40)
                return true;
        }
    return false;
}

// Contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
        auto lin = [](double v) {
            // Each sRGB channel is turned back into linear light before weighting: small values
            // are divided by 12.92 and the rest go through the 2.4 power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05. Black on white gives
    // (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (qMax(x, y) + 0.05) / (qMin(x, y) + 0.05);
}
} // namespace

// Qt Test runs the private slots in the order they are declared here. They share one database, the
// journal window and its four shift queries, so several tests depend on the state left by earlier
// ones and restore the date, the shift or the query parameters at their end.
class JournalTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void queries_data();
    void queries();
    void sums();
    void dayOffLooksDisabled();
    void colourRule();
    void dayChangeSetsDayOff_data();
    void dayChangeSetsDayOff();
    void enterInDateBoxReReads();
    void activationShowsToday();
    void shiftChoice();
    void refreshReReads();
    void sameRowsAsTheOrJoin_data();
    void sameRowsAsTheOrJoin();
    void selectedRowKeepsMarkColours();
    void selectionStaysOnTheCurrentRow_data();
    void selectionStaysOnTheCurrentRow();
    void nameColumnsTakeSpareWidth();
    void acceptByEnter_data();
    void acceptByEnter();
    void shiftReadableInEveryRole_data();
    void shiftReadableInEveryRole();
    void enterPressesTheFocusedButton();
    void focusFrameShows_data();
    void focusFrameShows();
    void everyMenuItemHasItsLetter();
    void keysRunTheCommands_data();
    void keysRunTheCommands();
    void escapeAsksBeforeTheEnd();
    void overtimeItemShowsShiftFour();
    void dateArrowsReReadAfterAPause();
    void hidingTheWindowLeavesTheFocus_data();
    void hidingTheWindowLeavesTheFocus();
};

void JournalTest::initTestCase() {
    // The department's rows on 2024-02-21 feed the journal tests; the 2024-03-12 and 2024-03-13
    // rows feed the key-or-code join cases in sameRowsAsTheOrJoin.
    fixture::createDatabase(fixture::departmentSql() + R"(
        -- Workers found by key, by personnel code, by both, by neither (keys from 20 on,
        -- apart from the department's).
        insert into cmn_contractor.person (id, s_caption, s_code) values
         (20, 'Абрамов А.А.', '20'),  -- key and code: the same person
         (21, 'Борисов Б.Б.', '25'),  -- worker 25 by code
         (25, 'Власов В.В.', null),   -- worker 25 by key as well
         (26, 'Глебов Г.Г.', '27'),   -- worker 27 has no key of his own: by code only,
         (28, 'Дёмин Д.Д.', '27'),    -- twice
         (29, 'Ершов Е.Е.', ' 30 ');  -- a code with blanks around
        insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, brak, time, color, ok, vvod, prize)
        values ('2024-02-21', 1, 1, 101, 1, 12.5, 10, 2, 8, 0, 'ok', '2024-02-21', 0),
               ('2024-02-21', 1, 2, 102, 2, 20, 5, 5, 4, 1015, 'да', '2024-02-21', 0),
               ('2024-02-21', 1, 3, 101, 1, 0.3333, 3, 0, 2, 0, 'no', '2024-02-22', 0),
               ('2024-02-21', 1, 1, 102, 2, 20, 1, 0, 1, 1, null, '2024-02-21', 0),
               ('2024-02-21', 1, 4, 101, 1, 10, 1, 0, 1, 0, 'no', '2024-02-21', 0),
               ('2024-02-21', 4, 2, 101, 1, 15, 2, 0, 3, 0, 'no', '2024-02-21', 0),
               ('2024-02-22', 1, 1, 101, 1, 12.5, 4, 0, 8, 0, 'no', '2024-02-22', 0),
               -- the workers above; an unknown operation and a null mark are never listed
               ('2024-03-12', 1, 20, 101, 1, 12.5, 10, 0, 8, 0, 'ok', '2024-03-12', 0),
               ('2024-03-12', 1, 21, 101, 1, 12.5, 4, 1, 8, 0, 'no', '2024-03-12', 0),
               ('2024-03-12', 1, 25, 102, 2, 20, 5, 0, 4, 1015, 'да', '2024-03-12', 0),
               ('2024-03-12', 1, 25, 101, 1, 12.5, 6, 0, 4, 0, 'no', '2024-03-12', 0),
               ('2024-03-12', 1, 27, 101, 1, 12.5, 2, 0, 2, 0, 'ok', '2024-03-12', 0),
               ('2024-03-12', 1, 30, 102, 2, 20, 3, 0, 8, 3020, 'no', '2024-03-12', 0),
               ('2024-03-12', 1, 31, 101, 1, 12.5, 1, 0, 8, 0, 'no', '2024-03-12', 0),
               ('2024-03-12', 1, 20, 101, 99, 12.5, 1, 0, 1, 0, 'no', '2024-03-12', 0),
               ('2024-03-12', 1, 20, 102, 2, 20, 1, 0, 1, 0, null, '2024-03-12', 0),
               ('2024-03-12', 2, 25, 101, 1, 12.5, 7, 0, 8, 0, 'no', '2024-03-12', 0),
               ('2024-03-12', 2, 20, 101, 1, 12.5, 9, 0, 8, 0, 'ok', '2024-03-12', 0),
               ('2024-03-13', 1, 27, 102, 2, 20, 2, 0, 8, 9003, 'no', '2024-03-13', 0);
    )");
    // The program must start without reporting any message text; an empty list is the pass.
    QCOMPARE(fixture::startProgram(), QStringList());
    // Later tests assume the journal is already on Day, so it is read here once. DateTCloseUp is
    // what re-reads the shift queries after a date change.
    Form1->DateT->setDate(Day);
    Form1->DateTCloseUp();
}

void JournalTest::queries_data() {
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QStringList>("workers");
    // a null mark and a worker without a person are never listed
    QTest::newRow("shift 1, every mark")
        << 1 << "ta" << QStringList{"Иванов И.И.", "О'Нил Д.Р.", "Петров П.П."};
    // "ok" hides only the exact mark "ok", so Петров's "да" row stays listed. With "ta", which no
    // row holds, every row with a non-null mark is listed, because comparing a null mark never
    // gives true in SQL.
    QTest::newRow("shift 1, hide accepted")
        << 1 << "ok" << QStringList{"О'Нил Д.Р.", "Петров П.П."};
    // Shift 4 on Day holds one row, worker 2.
    QTest::newRow("overtime apart") << 4 << "ta" << QStringList{"Петров П.П."};
    // Day has no shift-2 rows, so the list is empty.
    QTest::newRow("shift 2 empty") << 2 << "ta" << QStringList{};
}

void JournalTest::queries() {
    QFETCH(int, shift);
    QFETCH(QString, ok);
    QFETCH(QStringList, workers);
    // smenaQuery(shift) returns the query of that shift; it is closed first so the new parameter
    // takes effect when it opens.
    data::Query& q = DataModule6->smenaQuery(shift);
    q.close();
    q.setParam("ok", ok);
    q.open();
    QCOMPARE(column(q, "fio"), workers);
    // Reopens with "ta" so the next row and later tests see every mark again.
    q.close();
    q.setParam("ok", QString("ta"));
    q.open();
}

void JournalTest::sums() {
    // The amount is the good quantity times the price. Иванов: (10 − 2) × 12.5 = 100. О'Нил: 3 ×
    // 0.3333 = 0.9999, shown as "1". Петров: 5 − 5 rejects = 0.
    data::Query& q = DataModule6->Smena1;
    QCOMPARE(column(q, "summa"),
             (QStringList{"100", "1", "0"})); // 8×12.5; 3×0.3333; rejects = quantity
    QCOMPARE(column(q, "nmn"),
             (QStringList{"Готовая продукция", "Готовая продукция", "Заготовки"}));
    // vvod is the entry date, shown day first; О'Нил's row was entered on the 22nd.
    QCOMPARE(column(q, "vvod"), (QStringList{"21.02.2024", "22.02.2024", "21.02.2024"}));
    // The grid shows the raw colour number of Петров's row, the third in name order.
    QCOMPARE(Form1->DBGrid2->cellText(2, "color"), QString("1015"));
    // money in roubles and kopecks
    Form1->RadioButton1Click();
    // After RadioButton1Click the same values are shown with two decimals.
    QCOMPARE(fixture::column(Form1->DBGrid2, "summa"), (QStringList{"100.00", "1.00", "0.00"}));
}

// Where the role disables "Выходной" it looks disabled too, checked (red) or not.
void JournalTest::dayOffLooksDisabled() {
    QCheckBox* box = Form1->CBox1;
    // The form's disabled text colour is the reference: the check box must not keep its own red
    // when disabled.
    const QColor disabled = Form1->palette().color(QPalette::Disabled, QPalette::WindowText);
    for (bool on : {true, false}) {
        box->setChecked(on);
        // Both states are checked, because a checked day-off box is painted red while enabled.
        box->setEnabled(false);
        QCOMPARE(box->palette().color(QPalette::Disabled, QPalette::WindowText), disabled);
        // Scans the grabbed box for exact pure red; any such pixel fails the test.
        const QImage look = box->grab().toImage();
        bool red = false;
        for (int y = 0; y < look.height(); ++y)
            for (int x = 0; x < look.width(); ++x)
                red = red || QColor(look.pixel(x, y)) == QColor(255, 0, 0);
        QVERIFY(!red);
        box->setEnabled(true);
        // Once enabled again, the text is red only when the box is checked.
        QCOMPARE(box->palette().color(QPalette::Active, QPalette::WindowText) == QColor(255, 0, 0),
                 on);
    }
}

void JournalTest::colourRule() {
    // RadioButton1Click selects shift 1, so the grid shows Smena1's three rows.
    Form1->RadioButton1Click();
    ui::DBGrid* g = Form1->DBGrid2;
    const QColor green(0, 128, 0), red(255, 0, 0);
    QCOMPARE(g->cellText(0, "ok"), QString("ok"));
    QCOMPARE(g->cellStyle(0, "ok").text.value(), green);
    // Both "ok" and "да" rows are green, and "no" is red and bold.
    QCOMPARE(g->cellStyle(1, "ok").text.value(), red); // "no"
    QCOMPARE(g->cellText(2, "ok"), QString("да"));
    QCOMPARE(g->cellStyle(2, "ok").text.value(), green);
    QVERIFY(g->cellStyle(1, "ok").bold.value());
    // The style has no text colour set outside the ok column.
    QVERIFY(!g->cellStyle(0, "fio").text.has_value()); // other columns as usual
    // the view gets the same colour through the model
    QCOMPARE(g->model()
                 ->data(g->model()->index(1, g->columnOf("ok")), Qt::ForegroundRole)
                 .value<QColor>(),
             red);
}

void JournalTest::dayChangeSetsDayOff_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("dayOff");
    // Weekends become days off, and the box's font and colour follow its checked state.
    QTest::newRow("saturday") << QDate(2024, 2, 24) << true;
    QTest::newRow("sunday") << QDate(2024, 2, 25) << true;
    QTest::newRow("monday after") << QDate(2024, 2, 26) << false;
    // The weekday alone does not decide: this Friday counts as a day off and the Saturday below as
    // a working day.
    QTest::newRow("a public holiday on a Friday") << QDate(2024, 2, 23) << true;
    QTest::newRow("a Saturday made a working day") << QDate(2024, 4, 27) << false;
    // The last row returns to Day, so later tests start on the shared day.
    QTest::newRow("back to wednesday") << Day << false;
}

void JournalTest::dayChangeSetsDayOff() {
    QFETCH(QDate, day);
    QFETCH(bool, dayOff);
    Form1->DateT->setDate(day);
    Form1->DateTCloseUp();
    QCOMPARE(Form1->CBox1->isChecked(), dayOff);
    QCOMPARE(Form1->CBox1->font().bold(), dayOff);
    QCOMPARE(Form1->CBox1->palette().color(QPalette::WindowText) == QColor(255, 0, 0), dayOff);
    // All four shift queries get the new day as their data parameter, at midnight.
    for (int shift = 1; shift <= 4; ++shift)
        QCOMPARE(DataModule6->smenaQuery(shift).param("data").toDateTime(),
                 QDateTime(day, QTime(0, 0)));
}

void JournalTest::enterInDateBoxReReads() {
    QDateEdit* box = Form1->DateT;
    box->setDate(Day);
    box->setFocus();
    box->setSelectedSection(QDateTimeEdit::DaySection);
    // The digits go into the day section and set the date to 24 February, while the queries keep
    // Day until Enter is pressed.
    QTest::keyClicks(box, "24022024"); // typing alone reads nothing
    QCOMPARE(box->date(), QDate(2024, 2, 24));
    QCOMPARE(DataModule6->Smena1.param("data").toDateTime().date(), Day);
    // Return in the date box re-reads the journal: the data parameter follows and the day-off box
    // is set for the Saturday.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(DataModule6->Smena1.param("data").toDateTime().date(), QDate(2024, 2, 24));
    QVERIFY(Form1->CBox1->isChecked()); // a Saturday
    box->setDate(Day);
    Form1->DateTCloseUp();
}

void JournalTest::activationShowsToday() {
    const QDate today = QDate::currentDate();
    const bool weekend = today.dayOfWeek() >= 6;
    // A filter is set so the test can see that activation removes it.
    DataModule6->Smena1.setFilter("fio like 'И%'");
    DataModule6->Smena1.setFiltered(true);
    Form1->CBox1->setChecked(true);
    // Activation moves the date to today and clears the filter. It checks the day-off box on a
    // weekend but does not uncheck a box the user left checked.
    Form1->FormActivate();
    QCOMPARE(Form1->DateT->date(), today);
    QVERIFY(Form1->CBox1->isChecked()); // a weekday leaves it as the user left it
    QVERIFY(!DataModule6->Smena1.filtered());
    Form1->CBox1->setChecked(false);
    // With the box unchecked, activation checks it only when today is a Saturday or Sunday, so the
    // expected result follows the current date.
    Form1->FormActivate();
    QCOMPARE(Form1->CBox1->isChecked(), weekend);
    // a window shown from the journal brings it back to today when it closes
    Form1->DateT->setDate(Day);
    Form1->DateTCloseUp();
    ui::Script script;
    ui::Form child;
    // The child is shown modally from inside the journal's own modal showing. Closing it
    // re-activates the journal, which moves the date from Day back to today.
    script.onModal(Form1, [&] { ui::showModal(&child); });
    Form1->DateT->setDate(Day);
    // Day is set again just before the showing, so today can only come from the activation that
    // follows the child closing.
    ui::showModal(Form1);
    QCOMPARE(Form1->DateT->date(), today);
    Form1->DateT->setDate(Day);
    Form1->DateTCloseUp();
}

void JournalTest::shiftChoice() {
    // setChecked sends the same toggle signal a click does, so the shift switch runs without a
    // mouse event.
    Form1->RadioButton4->setChecked(true); // as a click does
    QCOMPARE(Form1->CurShift, 4);
    QCOMPARE(Form1->DBGrid2->dataSet(), &DataModule6->Smena4);
    QCOMPARE(&Form1->currentQuery(), &DataModule6->Smena4);
    QVERIFY(Form1->RadioButton4->font().bold());
    QVERIFY(!Form1->RadioButton1->font().bold());
    QCOMPARE(Form1->RadioButton4->palette().color(QPalette::Window), QColor(0, 255, 0));
    QVERIFY(Form1->RadioButton1->palette().color(QPalette::Window) != QColor(0, 255, 0));
    // Shift 4 has one row on Day; the current shift's button is bold on a green ground.
    QCOMPARE(Form1->DBGrid2->model()->rowCount(), 1);
    Form1->RadioButton1Click();
    QVERIFY(Form1->RadioButton1->isChecked());
    QCOMPARE(Form1->CurShift, 1);
    QCOMPARE(Form1->DBGrid2->model()->rowCount(), 3);
}

void JournalTest::refreshReReads() {
    // The new row is written straight to the database behind the open query. It stays there, so
    // overtimeItemShowsShiftFour compares shift 4 against a SQL aggregate instead of a fixed list.
    fixture::exec("insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, "
                  "brak, time, color, ok, vvod)"
                  " values ('2024-02-21', 4, 3, 101, 1, 15, 2, 0, 3, 0, 'no', '2024-02-21')");
    // The open query still holds the rows it read before the insert.
    QCOMPARE(DataModule6->Smena4.recordCount(), 1);
    // Button8Click re-reads the current data and keeps the date parameter on Day.
    Form1->Button8Click();
    QCOMPARE(DataModule6->Smena4.recordCount(), 2);
    QCOMPARE(DataModule6->Smena4.param("data").toDateTime().date(), Day);
}

void JournalTest::sameRowsAsTheOrJoin_data() {
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("workers"); // as the journal lists them
    const QDate tuesday(2024, 3, 12);
    const QString a = "Абрамов А.А.", b = "Борисов Б.Б.", v = "Власов В.В.", g = "Глебов Г.Г.",
                  d = "Дёмин Д.Д.", e = "Ершов Е.Е.";
    // Worker 25 matches Власов by key and Борисов by code, so each of worker 25's two rows lists
    // both names. With worker 21's own row, Борисов is listed three times and Власов twice. Worker
    // 27 has no key but two persons with code 27, and code " 30 " still finds Ершов.
    QTest::newRow("shift 1, every mark")
        << 1 << "ta" << tuesday << QStringList{a, b, b, b, v, v, g, d, e};
    QTest::newRow("shift 1, hide accepted")
        << 1 << "ok" << tuesday << QStringList{b, b, b, v, v, e};
    QTest::newRow("shift 2, every mark") << 2 << "ta" << tuesday << QStringList{a, b, v};
    QTest::newRow("shift 2, hide accepted") << 2 << "ok" << tuesday << QStringList{b, v};
    QTest::newRow("overtime, none") << 4 << "ta" << tuesday << QStringList{};
    // On the 13th only worker 27's row exists, found by code alone.
    QTest::newRow("next day, by code only") << 1 << "ta" << tuesday.addDays(1) << QStringList{g, d};
    QTest::newRow("the department's day")
        << 1 << "ta" << Day << QStringList{"Иванов И.И.", "О'Нил Д.Р.", "Петров П.П."};
}

void JournalTest::sameRowsAsTheOrJoin() {
    QFETCH(int, shift);
    QFETCH(QString, ok);
    QFETCH(QDate, day);
    QFETCH(QStringList, workers);
    // The older statement runs on the same connection as a separate query, so both are read the
    // same way.
    data::Query before(DataModule6->ADO_DB);
    before.setSql(orJoinStatement(shift));
    data::Query& now = DataModule6->smenaQuery(shift);
    // Both queries get the same day and mark before opening, so any difference comes from the
    // statements alone.
    for (data::Query* q : {&before, &now}) {
        q->close();
        q->setParam("data", QDateTime(day, QTime(0, 0)));
        q->setParam("ok", ok);
        q->open();
    }
    QCOMPARE(column(now, "fio"), workers);
    QCOMPARE(now.fieldNames(), before.fieldNames());
    // the same rows, in the same order of the sort keys (rows equal in them in any order)
    QStringList rowsBefore = rowTexts(before), rowsNow = rowTexts(now);
    // Sorting both lists compares the rows as multisets: equal when every row appears the same
    // number of times in each.
    rowsBefore.sort();
    rowsNow.sort();
    QCOMPARE(rowsNow, rowsBefore);
    QStringList keys = sortKeys(shift);
    for (QString& k : keys)
        k = k.section(u'.', -1); // the field of "table.field"
    // Only the sort-key fields are compared in query order. Rows equal in every key may come in
    // any order, so the full rows cannot be compared unsorted.
    QCOMPARE(rowTexts(now, keys), rowTexts(before, keys));

    // Puts the shared query back on Day with every mark shown.
    now.close();
    now.setParam("data", QDateTime(Day, QTime(0, 0)));
    now.setParam("ok", QString("ta"));
    now.open();
}

void JournalTest::selectedRowKeepsMarkColours() {
    // Full access; the grid shows Day's three shift-1 rows.
    asRole(QStringLiteral("7093"), [] {
        ui::DBGrid* g = Form1->DBGrid2;
        const QColor green(0, 128, 0), red(255, 0, 0);
        for (int row : {0, 1, 2}) {
            g->selectRow(row);
            QCOMPARE(selectedRows(g), QList<int>{row});
            // The mark colour must survive the selection highlight: red for "no", green for the
            // other marks.
            const QColor mark = g->cellText(row, "ok") == QLatin1String("no") ? red : green;
            QVERIFY2(drawnIn(cellImage(g, row, "ok"), mark), qPrintable(g->cellText(row, "ok")));
        }
    });
}

void JournalTest::selectionStaysOnTheCurrentRow_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("current"); // the record the dataset is on afterwards, 0-based
    // A click below the last row must not clear the selection or move the record; it stays on row
    // 1.
    QTest::newRow("click beside the rows") << "beside" << 1;
    QTest::newRow("Ctrl with a click on the selected row") << "ctrl-click" << 1;
    QTest::newRow("Ctrl+Down") << "ctrl-down" << 2;
    QTest::newRow("Ctrl+Up") << "ctrl-up" << 0;
}

void JournalTest::selectionStaysOnTheCurrentRow() {
    QFETCH(QString, what);
    QFETCH(int, current);
    asRole(QStringLiteral("7093"), [&] {
        ui::DBGrid* g = Form1->DBGrid2;
        g->setFocus();
        g->selectRow(1);
        QWidget* v = g->viewport();
        if (what == "beside") {
            // The point is 5 pixels in from the left and 3 up from the bottom of the viewport,
            // below the three rows.
            QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(5, v->height() - 3));
        } else if (what == "ctrl-click") {
            // Ctrl+click on the row already selected would deselect it in a plain Qt view; here
            // row 1 stays selected and current.
            const QRect r = g->visualRect(g->model()->index(1, 0));
            QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, r.center());
        } else {
            // Ctrl+Down or Ctrl+Up from row 1 must move both the record and the selection, to row
            // 2 or row 0.
            QTest::keyClick(g, what == "ctrl-down" ? Qt::Key_Down : Qt::Key_Up,
                            Qt::ControlModifier);
        }
        QCOMPARE(DataModule6->Smena1.currentRow(), current);
        // what "Изменить" and "Удалить" act on is the one row shown selected
        QCOMPARE(selectedRows(g), QList<int>{current});
    });
}

void JournalTest::nameColumnsTakeSpareWidth() {
    asRole(QStringLiteral("7093"), [] {
        ui::DBGrid* g = Form1->DBGrid2;
        // These three name columns should take the spare width; vvod is the last column.
        const QStringList names{"fio", "marka", "vid"};
        QMap<QString, int> before;
        for (const QString& f : names + QStringList{"vvod"})
            before[f] = g->shownWidth(f);
        // Widens the window by 300 pixels; the grid's columns are laid out again through events,
        // so the check below waits.
        Form1->resize(Form1->width() + 300, Form1->height());
        // QTRY_VERIFY retries until fio has grown or the timeout fails the test.
        QTRY_VERIFY(g->shownWidth("fio") > before["fio"]);
        int grown = 0;
        for (const QString& f : names) {
            QVERIFY2(g->shownWidth(f) > before[f], qPrintable(f));
            grown += g->shownWidth(f) - before[f];
        }
        // Of the 300 pixels, at least 290 must go to the three name columns together.
        QVERIFY(grown >= 290);                           // nearly all of it
        QCOMPARE(g->shownWidth("vvod"), before["vvod"]); // the last column keeps its width
    });
}

void JournalTest::acceptByEnter_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("mark"); // of the "no" record after Enter
    // Only full access accepts a record by Enter; each of the other three roles leaves the mark
    // "no".
    QTest::newRow("full access") << "7093"
                                 << "ok";
    QTest::newRow("report-only role may not") << "fenlo"
                                              << "no";
    QTest::newRow("data-entry role may not") << "plovnik"
                                             << "no";
    QTest::newRow("read-only mode may not") << "tavrel"
                                            << "no";
}

void JournalTest::acceptByEnter() {
    QFETCH(QString, role);
    QFETCH(QString, mark);
    // The record's key is read from the database before the journal opens, so the mark can be
    // checked by SQL after the key press.
    const QString id = fixture::scalar("select id from accounts_dep.smena where w_id=3");
    asRole(role, [&] {
        ui::DBGrid* g = Form1->DBGrid2;
        // Row 1 counted from zero is recNo 2 below, since recNo is compared one-based.
        g->selectRow(1); // О'Нил, not accepted
        QCOMPARE(DataModule6->Smena1.asText("ok"), QStringLiteral("no"));
        QTest::keyClick(g, Qt::Key_Return);
        QCOMPARE(fixture::scalar("select ok from accounts_dep.smena where id=" + id), mark);
        // Accepting re-reads the data but must keep the cursor on the same record.
        QCOMPARE(DataModule6->Smena1.recNo(), 2); // the list stays on the record
        if (mark == QLatin1String("ok")) {
            QTest::keyClick(g, Qt::Key_Enter); // and withdraws it again, by the keypad's Enter
            QCOMPARE(fixture::scalar("select ok from accounts_dep.smena where id=" + id),
                     QStringLiteral("no"));
        }
    });
    // Resets the mark even if a check failed inside the action, so the next data row starts with
    // the record unaccepted.
    fixture::exec("update accounts_dep.smena set ok='no' where id=" + id);
}

void JournalTest::shiftReadableInEveryRole_data() {
    QTest::addColumn<QString>("role");
    for (const char* role : {"7093", "plovnik", "fenlo", "tavrel"})
        QTest::newRow(role) << role;
}

void JournalTest::shiftReadableInEveryRole() {
    QFETCH(QString, role);
    asRole(role, [] {
        // the current shift, green and bold, whether the role lets the user change it or not
        QRadioButton* b = Form1->RadioButton1;
        // A disabled button is painted from the Disabled colour group, so the group is chosen from
        // the button's state.
        const QPalette::ColorGroup g = b->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QPalette& p = b->palette();
        QCOMPARE(p.color(g, QPalette::Window), QColor(0, 255, 0));
        // Text on the green ground needs a ratio of at least 4.5. For example, black on (0, 255,
        // 0) gives about 15.3, and white on it about 1.4, which fails.
        QVERIFY(contrast(p.color(g, QPalette::WindowText), p.color(g, QPalette::Window)) >= 4.5);
        QVERIFY(b->font().bold());
    });
}

void JournalTest::enterPressesTheFocusedButton() {
    bool picked = false;
    asRole(QStringLiteral("7093"), [&] {
        // Each modal handler is registered before the key that opens that window. The Form5
        // handler is set up inside Form11's, so it exists only while the editor is open.
        ui::Script s;
        s.onModal(Form11, [&] {
            // Reaching this handler is the proof that Enter on Button3 opened the pick window.
            s.onModal(Form5, [&] {
                picked = true;
                Form5->closeForm();
            });
            // Enter on the worker's "..." opens the pick, it does not save the record
            Form11->Button3->setFocus();
            QTest::keyClick(Form11->Button3, Qt::Key_Return);
            Form11->closeForm();
        });
        // Return on the focused "Добавить" button opens the editor with the focus moved there.
        Form1->Button1->setFocus();
        QTest::keyClick(Form1->Button1, Qt::Key_Return); // "Добавить"
        // No message box may appear; a save attempt on Enter would report missing data.
        QCOMPARE(s.texts(), QStringList());
    });
    QVERIFY(picked);
}

void JournalTest::focusFrameShows_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("green shift button") << "shift";
    QTest::newRow("narrow pick button") << "pick";
}

void JournalTest::focusFrameShows() {
    QFETCH(QString, which);
    Form1->RadioButton1Click(); // green and bold
    // The shift button is checked and has a green ground; the pick button is narrow, which leaves
    // little room for a focus frame.
    QAbstractButton* b = which == "shift" ? static_cast<QAbstractButton*>(Form1->RadioButton1)
                                          : static_cast<QAbstractButton*>(Form11->Button3);
    b->ensurePolished();
    const QSize size = b->sizeHint();
    const QColor ground =
        b->palette().color(which == "shift" ? QPalette::Window : QPalette::Button);
    // the control drawn as the program's style draws it, without and with the focus
    auto draw = [&](bool focus) {
        // Both images start filled with the button's ground colour, so any pixel the focus changes
        // can be measured against that ground.
        QImage image(size, QImage::Format_RGB32);
        image.fill(ground);
        QStyleOptionButton o;
        o.initFrom(b);
        o.rect = QRect(QPoint(0, 0), size);
        o.text = b->text();
        // initFrom copies the widget's real focus state, so HasFocus is cleared first and then set
        // only for the focused drawing.
        o.state &= ~QStyle::State_HasFocus;
        if (b->isChecked()) o.state |= QStyle::State_On;
        if (focus) o.state |= QStyle::State_HasFocus;
        QPainter p(&image);
        p.setFont(b->font());
        b->style()->drawControl(which == "shift" ? QStyle::CE_RadioButton : QStyle::CE_PushButton,
                                &o, &p, b);
        return image;
    };
    const QImage plain = draw(false), focused = draw(true);
    int frame = 0; // pixels the focus adds that stand out from the button's ground
    // A pixel counts as frame when the focused drawing changed it and it stands out from the
    // ground at a ratio of at least 3.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (plain.pixel(x, y) != focused.pixel(x, y) &&
                contrast(focused.pixelColor(x, y), ground) >= 3)
                ++frame;
    // At least 10 such pixels are required; on failure the count is printed.
    QVERIFY2(frame >= 10, qPrintable(QString::number(frame)));
}

// The menu bar and every menu: each caption has one underlined letter, none twice in a menu.
void JournalTest::everyMenuItemHasItsLetter() {
    // The bar's own captions are checked as one list, then each menu's items as a list of their
    // own.
    QList<QPair<QString, QList<QAction*>>> menus{{"menu bar", Form1->MainMenu1->actions()}};
    for (QAction* top : Form1->MainMenu1->actions())
        if (top->menu()) menus.append({top->text(), top->menu()->actions()});
    for (const auto& [name, actions] : menus) {
        QStringList letters;
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            const QString text = a->text();
            // A caption needs exactly one '&' with a character after it. For example, "&Записи"
            // passes, while "Записи&" or "A&&B" fail.
            const qsizetype at = text.indexOf(u'&');
            QVERIFY2(at >= 0 && at + 1 < text.size() && text.count(u'&') == 1,
                     qPrintable(name + ": " + text));
            // Letters are compared lower-cased, so "&Д" and "&д" in one menu count as the same
            // letter.
            const QString letter = text.mid(at + 1, 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(name + ": " + text));
            letters << letter;
        }
    }
}

void JournalTest::keysRunTheCommands_data() {
    QTest::addColumn<QString>("item"); // in the menu "Записи"
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("Insert adds") << "Добавить" << QKeySequence(Qt::Key_Insert);
    QTest::newRow("F2 changes") << "Изменить" << QKeySequence(Qt::Key_F2);
    QTest::newRow("Delete deletes") << "Удалить" << QKeySequence(Qt::Key_Delete);
    QTest::newRow("F5 re-reads") << "Обновить" << QKeySequence(Qt::Key_F5);
    QTest::newRow("Ctrl+F finds") << "Найти работника" << QKeySequence(Qt::CTRL | Qt::Key_F);
}

// The key the menu shows beside an item runs the command, the focus in the records.
void JournalTest::keysRunTheCommands() {
    QFETCH(QString, item);
    QFETCH(QKeySequence, key);
    asRole(QStringLiteral("7093"), [&] {
        QAction* action = menuItem("Записи", item);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), key); // what the menu shows beside it
        QVERIFY(activeJournal());
        Form1->DBGrid2->setFocus();
        Form1->DBGrid2->selectRow(1);
        ui::Script s;
        // Stays −1 if the editor never opens, which then fails the Tag comparisons.
        int editorTag = -1;
        const bool editor = item == "Добавить" || item == "Изменить";
        if (editor)
            s.onModal(Form11, [&] {
                editorTag = Form11->Tag;
                Form11->closeForm();
            });
        // The deletion question is answered no, so the three records must remain.
        if (item == "Удалить") s.answer(false); // the deletion is not wanted
        // Round trips are counted from here, so "Обновить" can be shown to read the database
        // exactly once.
        const qint64 trips = DataModule6->ADO_DB.roundTrips();
        // A QKeySequence may hold several chords; each of these holds one, sent as its key and
        // modifiers.
        QTest::keyClick(Form1->DBGrid2, key[0].key(), key[0].keyboardModifiers());
        if (item == "Добавить") QCOMPARE(editorTag, ui::NewRow);
        if (item == "Изменить") QCOMPARE(editorTag, ui::ChangeRow);
        if (item == "Удалить") {
            QCOMPARE(s.messages().size(), 1);
            QCOMPARE(s.messages()[0].caption, QString("Удаление"));
            QCOMPARE(DataModule6->Smena1.recordCount(), 3);
        } else {
            QCOMPARE(s.messages().size(), 0);
        }
        // F5 must re-read once: one more round trip than before the key.
        if (item == "Обновить") QCOMPARE(DataModule6->ADO_DB.roundTrips(), trips + 1);
        if (item == "Найти работника") QCOMPARE(Form1->focusWidget(), Form1->EditFind);
    });
}

void JournalTest::escapeAsksBeforeTheEnd() {
    bool shownAfterNo = false, shownAfterYes = true;
    QList<ui::Script::Shown> asked;
    asRole(QStringLiteral("7093"), [&] {
        QVERIFY(activeJournal());
        // in the search box Escape first clears it, and asks nothing
        Form1->EditFind->setFocus();
        // Typing "иван" filters the list down to Иванов.
        fixture::type(Form1->EditFind, "иван");
        QCOMPARE(fixture::column(Form1->DBGrid2, "fio"), QStringList{"Иванов И.И."});
        ui::Script s;
        QTest::keyClick(Form1->EditFind, Qt::Key_Escape);
        QCOMPARE(Form1->EditFind->text(), QString());
        QCOMPARE(DataModule6->Smena1.recordCount(), 3);
        QCOMPARE(s.messages().size(), 0);

        Form1->DBGrid2->setFocus();
        // The answer is queued before the Escape whose question it answers.
        s.answer(false);
        QTest::keyClick(Form1->DBGrid2, Qt::Key_Escape);
        // After "no" the journal must still be shown, and after "yes" it is closed.
        shownAfterNo = Form1->isVisible();
        s.answer(true);
        QTest::keyClick(Form1->DBGrid2, Qt::Key_Escape);
        shownAfterYes = Form1->isVisible();
        asked = s.messages();
    });
    QVERIFY(shownAfterNo);
    QVERIFY(!shownAfterYes);
    QCOMPARE(asked.size(), 2);
    for (const ui::Script::Shown& q : asked) {
        QCOMPARE(q.kind, ui::Script::Kind::Question);
        QCOMPARE(q.text, QString("Завершить работу программы?"));
        // The question's default button is No.
        QCOMPARE(q.defaultButton, QMessageBox::No); // Enter keeps the program
    }
}

void JournalTest::overtimeItemShowsShiftFour() {
    Form1->DateT->setDate(Day);
    Form1->DateTCloseUp();
    Form1->RadioButton1->setChecked(true);
    // The item sits in the menu "Справочники" and switches the journal to shift 4.
    QAction* item = menuItem("Справочники", "Внеурочное");
    QVERIFY(item);
    item->trigger();
    QCOMPARE(Form1->CurShift, 4);
    QVERIFY(Form1->RadioButton4->isChecked());
    // the day's overtime records, Петров's among them, and none of shift 1
    QCOMPARE(Form1->DBGrid2->dataSet(), &DataModule6->Smena4);
    const QStringList shown = fixture::column(Form1->DBGrid2, "fio");
    // The expected names come from SQL, sorted by the program's own name ordering, so the check
    // also covers the row added in refreshReReads.
    QCOMPARE(shown,
             fixture::scalar("select string_agg(p.s_caption, '|' order by " +
                             data::sql::byName("p.s_caption") +
                             ") from accounts_dep.smena s join cmn_contractor.person p on "
                             "p.id=s.w_id where s.smena=4 and s.data='2024-02-21' and s.ok<>'ta'")
                 .split(u'|'));
    QVERIFY(shown.contains("Петров П.П."));
    Form1->RadioButton1->setChecked(true);
}

void JournalTest::dateArrowsReReadAfterAPause() {
    QDateEdit* box = Form1->DateT;
    box->setDate(Day);
    Form1->DateTCloseUp();
    const QStringList shown = fixture::column(Form1->DBGrid2, "fio");
    QVERIFY(!shown.isEmpty());
    box->setFocus();
    box->setSelectedSection(QDateTimeEdit::DaySection);
    // The timer's version check would add its own round trips to the count, so it is stopped while
    // counting.
    Form1->Timer1->stop();             // no version check among the readings counted
    QCoreApplication::processEvents(); // nor what the start left to do
    const qint64 trips = DataModule6->ADO_DB.roundTrips();
    // Three Up presses in the day section go from 21 to 24 February.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->date(), Day.addDays(3));
    // no reading per key: the day is read once the keys rest
    QCOMPARE(DataModule6->ADO_DB.roundTrips(), trips);
    // QTRY waits for the delayed read once the keys rest; then exactly one round trip must have
    // happened.
    QTRY_COMPARE(DataModule6->Smena1.param("data").toDateTime().date(), Day.addDays(3));
    QCOMPARE(DataModule6->ADO_DB.roundTrips(), trips + 1);
    QVERIFY(Form1->CBox1->isChecked()); // 24 February, a Saturday
    // Saturday the 24th has no shift-1 rows, so the grid is empty.
    QCOMPARE(Form1->DBGrid2->dataSet()->recordCount(), 0);
    // Three Down presses return to Day. After the pause the list must match the one shown at the
    // start and the day-off box must be unchecked.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTRY_COMPARE(DataModule6->Smena1.param("data").toDateTime().date(), Day);
    QCOMPARE(fixture::column(Form1->DBGrid2, "fio"), shown);
    QVERIFY(!Form1->CBox1->isChecked());
    Form1->Timer1->start();
}

void JournalTest::hidingTheWindowLeavesTheFocus_data() {
    QTest::addColumn<bool>("minimised");
    QTest::newRow("minimised and restored") << true;
    QTest::newRow("hidden and shown") << false;
}

// Only the date's calendar closing re-reads the day: hiding the window hides the controls
// the journal watches too, and must neither read the day nor move the focus after Ctrl+F.
void JournalTest::hidingTheWindowLeavesTheFocus() {
    QFETCH(bool, minimised);
    asRole(QStringLiteral("7093"), [&] {
        QVERIFY(activeJournal());
        Form1->Timer1->stop(); // no version check among the readings counted
        QCoreApplication::processEvents();
        // Minimising and restoring hides and shows the controls the journal watches, the same as
        // hide and show do.
        if (minimised) {
            Form1->showMinimized();
            Form1->showNormal();
        } else {
            Form1->hide();
            Form1->show(); // an activation: today is read, as at every showing
        }
        // Counted after the showing, so the read that activation makes is not included.
        const qint64 trips = DataModule6->ADO_DB.roundTrips();
        // N26 is triggered directly, before the hiding's queued events have run.
        Form1->N26->trigger(); // Ctrl+F at once, before the hiding's events are through
        QCOMPARE(Form1->focusWidget(), Form1->EditFind);
        QVERIFY(activeJournal()); // what the hiding left to do runs meanwhile
        QCoreApplication::processEvents();
        QCOMPARE(Form1->focusWidget(), Form1->EditFind);
        QCOMPARE(DataModule6->ADO_DB.roundTrips(), trips); // the day was not read again
        // the calendar's closing still reads the day
        QWidget* popup = Form1->DateT->calendarWidget()->window();
        // Showing and hiding the calendar popup stands in for the user opening and closing it;
        // that closing alone must read the day once.
        popup->show();
        popup->hide();
        // QTRY waits for the read, which must add exactly one round trip.
        QTRY_COMPARE(DataModule6->ADO_DB.roundTrips(), trips + 1);
        Form1->Timer1->start();
    });
}

// QTEST_MAIN creates the application object, which the windows need, and runs the slots in
// declared order.
QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
