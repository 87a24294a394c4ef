// Household works and average piece-rate entries: the day's list, the entry window with its
// picks, the timesheet cells the entries keep, the month's average price, and several
// writers at once.
#include "app/app.h"
#include "app/login_window.h"
#include "data/connection.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/rights.h"
#include "data/texts.h"
#include "journal/journal_window.h"
#include "other_copy.h"
#include "refdata/class_picker.h"
#include "refdata/workers_list.h"
#include "testdb.h"
#include "timesheet/closed_months.h"
#include "timesheet/household_entry.h"
#include "timesheet/household_list.h"
#include "timesheet/household_writes.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/input_check.h"
#include "ui/lookup_combo.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QtTest>

namespace {
// All three dates fall in March 2024, the only month cells() reads. March5 is the day init()
// shows, so entries added without showDay land in cell d5.
const QDate March5(2024, 3, 5);   // a Tuesday
const QDate March9(2024, 3, 9);   // a Saturday
const QDate March10(2024, 3, 10); // a Sunday

// What the user chooses and types in the entry window.
struct Input {
    // The defaults make a complete, valid entry: 8 hours for worker 1 on class 11, kind 7777, by
    // day. Tests change only the fields they are about, so a default Input saved on March 5 puts 8
    // into d5.
    qint64 worker = 1;
    QString name = "Иванов И.И.";
    qint64 productClass = 11;
    QString className = "Стеллажи";
    int kind = 7777;
    QString hours = "8";
    bool night = false;
};

// Sets both the shown text and the id behind each pick. The validation rows set only the id to 0
// and keep the name, and they still get the fill-all message. The night box is touched only while
// it is enabled, because the change window disables it.
void fill(const Input& in) {
    TForm24* f = Form24;
    f->Edit1->setText(in.name);
    f->IdP = in.worker;
    f->Edit2->setText(in.className);
    f->IdNom = in.productClass;
    f->cb_type_work->setKeyValue(in.kind);
    f->Edit6->setText(in.hours);
    if (f->CBox1->isEnabled()) f->CBox1->setChecked(in.night);
}

// The list on day, with "Выходной" as given.
void showDay(const QDate& day, bool holiday = false) {
    // The box is set after the date because picking a date ticks or clears it by itself (see
    // weekendPicker). This order lets a caller force a day off on a Tuesday. FormActivate then
    // re-reads the list even when the date did not change.
    Form25->DTPcker1->setDate(day);
    Form25->CBox1->setChecked(holiday);
    Form25->FormActivate();
}

// "Добавить", the input, "Записать"; the messages shown.
QStringList add(const Input& in, bool* stayedOpen = nullptr) {
    // The handler runs inside the modal loop that Button5Click starts. stayedOpen therefore
    // records whether "Записать" closed the window (saved) or left it open after a message.
    ui::Script s;
    s.onModal(Form24, [&] {
        fill(in);
        Form24->Button1->click();
        if (stayedOpen) *stayedOpen = Form24->isVisible();
    });
    Form25->Button5Click();
    return s.texts();
}

// "Изменить" on row, edit, "Записать"; the messages shown.
QStringList change(int row, const std::function<void()>& edit, bool* stayedOpen = nullptr) {
    // The row is selected before Button6Click, so the window opens on that entry. The edit
    // callback runs on the loaded window, so it can check loaded values as well as change them
    // before saving.
    Form25->DBGrid1->selectRow(row);
    ui::Script s;
    s.onModal(Form24, [&] {
        edit();
        Form24->Button1->click();
        if (stayedOpen) *stayedOpen = Form24->isVisible();
    });
    Form25->Button6Click();
    return s.texts();
}

// The timesheet row of a worker, kind and flag in March 2024: the given days, or "" when
// there is no row.
QString cells(qint64 worker, int kind = 7777, int night = 0, const QString& days = "d5") {
    // The days are joined with '/'. For example, days "d5, d6" gives "8/3" for 8 hours on the 5th
    // and 3 on the 6th. Several matching rows would come back separated by spaces, so a single
    // value also shows there is one row.
    return fixture::scalar(QString("select string_agg(concat_ws('/', %1), ' ') from "
                                   "accounts_dep.h_tabel where w_id=%2 and i_type=%3 and "
                                   "i_night=%4 and month=3 and year=2024")
                               .arg(days)
                               .arg(worker)
                               .arg(kind)
                               .arg(night));
}

// Reads over the whole of fatigue, whatever the day. Callers pass their own expression, such as a
// filter or string_agg, to read exactly the columns they check.
QString entries(const QString& what = "count(*)") {
    return fixture::scalar("select " + what + " from accounts_dep.fatigue");
}

// An entry written straight into the table, as another copy or an old program left it.
void insertEntry(qint64 worker, const QDate& day, int kind, int hours, double price,
                 int holiday = 0, int night = 0, qint64 productClass = 11) {
    // The shift is written as 1 and the price in QString::arg's default number form. When a test
    // needs a timesheet cell for such an entry, it inserts the h_tabel row by hand, as
    // postingFailureLeavesNothing does.
    fixture::exec(QString("insert into accounts_dep.fatigue(id_nom, id_o, id_p, d_date, i_mnth, "
                          "i_year, i_smena, cnt, price, i_holiday, i_night) values(%1, %2, %3, "
                          "'%4', %5, %6, 1, %7, %8, %9, %10)")
                      .arg(productClass)
                      .arg(kind)
                      .arg(worker)
                      .arg(day.toString(Qt::ISODate))
                      .arg(day.month())
                      .arg(day.year())
                      .arg(hours)
                      .arg(price)
                      .arg(holiday)
                      .arg(night));
}
} // namespace

// Qt Test runs the slots in declaration order and calls init() before each one. So every test
// starts with no entries, cells or piece-work records, the standard norm prices, and the list on
// March 5.
class HouseholdTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void roadFromJournal();
    void weekendPicker_data();
    void weekendPicker();
    void pricing_data();
    void pricing();
    void cellsFollowEntries();
    void changeKeepsDayAndPricesAnew();
    void moving_data();
    void moving();
    void deletion_data();
    void deletion();
    void validation_data();
    void validation();
    void othersChangedMeanwhile();
    void entryChangedByAnother_data();
    void entryChangedByAnother();
    void averagePrice_data();
    void averagePrice();
    void postingFailureLeavesNothing();
    void concurrentPostingMakesOneRow();
    void refusedEntrySpendsNoKey();
    void sumShownIsSaved_data();
    void sumShownIsSaved();
    void farDateAsked_data();
    void farDateAsked();
    void roles_data();
    void roles();
};

void HouseholdTest::initTestCase() {
    QFile f(fixture::sourcePath("tests/fixtures/department.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole department schema and data are created once for the run. The comparison below
    // requires the program to start without reporting any message.
    fixture::createDatabase(QString::fromUtf8(f.readAll()));
    QCOMPARE(fixture::startProgram(), QStringList());
}

void HouseholdTest::init() {
    // Clears the three tables the tests write and resets the two norm prices that pricing and
    // validation overwrite, so no data row leaks into the next. Changes to person, closed_month
    // and the trigger are undone by the tests that make them.
    fixture::exec("delete from accounts_dep.fatigue; delete from accounts_dep.h_tabel; "
                  "delete from accounts_dep.smena; "
                  "update accounts_dep.norm set price=150 where o_id=7777; "
                  "update accounts_dep.norm set price=180 where o_id=7778;");
    showDay(March5);
}

void HouseholdTest::roadFromJournal() {
    // the journal on a Saturday opens the list on that day; "Выходной" is left as it was
    Form25->CBox1->setChecked(false);
    Form1->DateT->setDate(March9);
    ui::Script s;
    // The two Form26 handlers serve the two Button4 clicks below, in order. On the first, a filter
    // matching nothing is confirmed and the class is left empty. On the second, row 1 is picked.
    s.onModal(Form26, [] {
        Form26->Edit1->setText("нет такого"); // an empty list hands nothing back
        Form26->Button1->click();
    });
    s.onModal(Form26, [] {
        Form26->Edit1->clear();
        Form26->DBGrid1->selectRow(1); // Шкафы, after Стеллажи
        Form26->Button1->click();
    });
    s.onModal(Form5, [] {
        QVERIFY(Form5->Edit1->isVisible());
        // The search is typed in mixed case and still ends on Петров П.П., as the later check of
        // Edit1 shows.
        Form5->Edit1->setText("пЕТ");
        Form5->Button2->click();
    });
    s.onModal(Form24, [] {
        // The window opens on kind 7777 with its norm price 150 from init(). Switching to "Ср.
        // сдел." shows 180, the other norm price reset there.
        QCOMPARE(Form24->cb_type_work->keyValue().toInt(), 7777);
        QCOMPARE(Form24->DBEdit1->text(), QString("150"));
        Form24->Button4->click();
        QCOMPARE(Form24->IdNom, qint64(0));
        QCOMPARE(Form24->Edit2->text(), QString());
        Form24->Button4->click();
        Form24->Button3->click();
        QCOMPARE(Form24->Edit1->text(), QString("Петров П.П."));
        QCOMPARE(Form24->Edit2->text(), QString("Шкафы"));
        QCOMPARE(Form24->IdNom, qint64(12));
        Form24->cb_type_work->setCurrentIndex(Form24->cb_type_work->findText("Ср. сдел."));
        QCOMPARE(Form24->DBEdit1->text(), QString("180"));
        Form24->Edit6->clear();
        // The letter is dropped as it is typed, leaving "6", and a hint appears beside the field.
        QTest::keyClicks(Form24->Edit6, "6h");
        QCOMPARE(Form24->Edit6->text(), QString("6"));
        QVERIFY(ui::hintOf(Form24->Edit6)->isVisibleTo(Form24)); // the "h" said why
        // the sum follows the hours, at the price of a day off
        QCOMPARE(Form24->DBEdit2->text(), QString("2160.00"));
        // 2160.00 is 6 h × 180 × 2. The night factor is not in it yet, because "Ночные" is ticked
        // only afterwards.
        QCOMPARE(Form24->lb_factors->text(), QString("× 2 (выходной)"));
        Form24->CBox1->click();
        Form24->Edit6->setFocus();
        // Return in the hours field saves the entry the same way "Записать" does.
        QTest::keyClick(Form24->Edit6, Qt::Key_Return);
    });
    // This handler runs first, when the journal opens the list. Its click on "Выходной" and the
    // Insert key then open the entry window above. That is why the entry window already prices the
    // entry as a day off.
    s.onModal(Form25, [] {
        QCOMPARE(Form25->DTPcker1->date(), March9);
        QVERIFY(!Form25->CBox1->isChecked());
        Form25->CBox1->click();
        QTest::keyClick(Form25->DBGrid1, Qt::Key_Insert);
        QCOMPARE(Form25->fatigue->recordCount(), 1);
        ui::DBGrid* g = Form25->DBGrid1;
        QCOMPARE(g->cellText(0, "fio"), QString("Петров П.П."));
        QCOMPARE(g->cellText(0, "s_caption"), QString("Шкафы"));
        QCOMPARE(g->cellText(0, "vid"), QString("Ср. сдел."));
        QCOMPARE(g->cellText(0, "price"), QString("432.00")); // 180 × 2 × 1.2
        // The sum is 6 h × 432 = 2592.00.
        QCOMPARE(g->cellText(0, "summ"), QString("2592.00"));
        QCOMPARE(g->cellText(0, "s_holiday"), QString("+"));
        QCOMPARE(g->cellText(0, "s_night"), QString("+"));
        QTest::keyClick(Form25->DBGrid1, Qt::Key_Escape);
        QVERIFY(!Form25->isVisible());
    });
    Form1->Button5Click();
    QCOMPARE(s.messages().size(), 0);
    // The one row holds worker 2, class 12, kind 7778, the list's day with its month and year,
    // shift 1, 6 hours, price 432, and both flags set.
    QCOMPARE(entries("string_agg(concat_ws('/', id_p, id_nom, id_o, d_date, i_mnth, i_year, "
                     "i_smena, cnt, price::float8, i_holiday, i_night), ' ')"),
             QString("2/12/7778/2024-03-09/3/2024/1/6/432/1/1"));
    // The cell sits in the row for kind 7778 with night flag 1, on d9. A count of one h_tabel row
    // shows nothing was written under 7777 or without the night flag.
    QCOMPARE(cells(2, 7778, 1, "d9"), QString("6"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("1"));
}

void HouseholdTest::weekendPicker_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("holiday");
    // The rows include a holiday on a Friday and a Saturday made a working day. So the tick
    // follows a calendar, not only the day of the week.
    QTest::newRow("Saturday") << March9 << true;
    QTest::newRow("Sunday") << March10 << true;
    QTest::newRow("Monday") << QDate(2024, 3, 11) << false;
    QTest::newRow("a public holiday on a Friday") << QDate(2024, 3, 8) << true;
    QTest::newRow("a Saturday made a working day") << QDate(2024, 4, 27) << false;
}

void HouseholdTest::weekendPicker() {
    QFETCH(QDate, day);
    QFETCH(bool, holiday);
    insertEntry(1, day, 7777, 4, 150);
    // The box starts opposite to the expected value, so only the date change can bring it right.
    // No FormActivate is called, so the list must re-read on the date change alone.
    Form25->CBox1->setChecked(!holiday);
    Form25->DTPcker1->setDate(day); // as the user picks it
    QCOMPARE(Form25->CBox1->isChecked(), holiday);
    QCOMPARE(Form25->CBox1->font().bold(), holiday);
    const QImage look = Form25->CBox1->grab().toImage();
    // The grabbed pixel near the top-right corner must be pure red exactly when the day is a
    // holiday.
    QCOMPARE(QColor(look.pixel(look.width() - 2, 2)) == QColor(255, 0, 0), holiday);
    QCOMPARE(Form25->fatigue->recordCount(), 1); // the picked day's entries
}

void HouseholdTest::pricing_data() {
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<bool>("night");
    QTest::addColumn<QString>("price");
    // With a norm price of 100, a day off doubles it to 200 and night work multiplies by 1.2 to
    // 120. Both together give 100 × 2 × 1.2 = 240.
    QTest::newRow("working day") << false << false << "100";
    QTest::newRow("day off") << true << false << "200";
    QTest::newRow("night") << false << true << "120";
    QTest::newRow("night of a day off") << true << true << "240";
}

void HouseholdTest::pricing() {
    QFETCH(bool, holiday);
    QFETCH(bool, night);
    // Overrides init()'s 150 so the expected prices are round numbers.
    fixture::exec("update accounts_dep.norm set price=100 where o_id=7777");
    showDay(March5, holiday);
    Input in;
    in.night = night;
    QCOMPARE(add(in), QStringList());
    QTEST(entries("price::float8::text"), "price");
    QCOMPARE(entries("i_holiday || '/' || i_night"),
             QString("%1/%2").arg(int(holiday)).arg(int(night)));
}

void HouseholdTest::cellsFollowEntries() {
    // two entries of one worker, kind and flag on a day sum in one cell, whatever their class
    Input a;
    a.hours = "3";
    Input b;
    b.hours = "5";
    b.productClass = 12;
    b.className = "Шкафы";
    QCOMPARE(add(a), QStringList());
    QCOMPARE(add(b), QStringList());
    // 3 + 5 = 8 in d5, although the two entries are on classes 11 and 12.
    QCOMPARE(cells(1), QString("8"));
    // a night entry goes to a row of its own
    Input night;
    night.hours = "4";
    night.night = true;
    QCOMPARE(add(night), QStringList());
    // The 4 night hours go to the row with flag 1, and the day row keeps its 8.
    QCOMPARE(cells(1, 7777, 1), QString("4"));
    QCOMPARE(cells(1), QString("8"));
    // the other kind too, and another day of the month fills the same row
    Input average;
    average.kind = 7778;
    average.hours = "2";
    QCOMPARE(add(average), QStringList());
    showDay(QDate(2024, 3, 6));
    QCOMPARE(add(a), QStringList());
    // The 6th adds 3 to the existing row, giving "8/3". There are three rows in all: day 7777,
    // night 7777, and 7778.
    QCOMPARE(cells(1, 7777, 0, "d5, d6"), QString("8/3"));
    QCOMPARE(cells(1, 7778), QString("2"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("3"));
    QCOMPARE(Form25->fatigue->recordCount(), 1); // the list shows the 6th
}

void HouseholdTest::changeKeepsDayAndPricesAnew() {
    Input in;
    QCOMPARE(add(in), QStringList());
    // a price set by "Расчитать ср.сд." and a shift from elsewhere
    fixture::exec("update accounts_dep.fatigue set price=77, i_smena=3");
    // The list now marks March 5 as a day off, and the change takes that. The price is recomputed
    // from the norm, 150 × 2 = 300, replacing 77, while date, month, year and shift 3 are kept.
    showDay(March5, true);
    QCOMPARE(change(0,
                    [] {
                        // The window opens in change mode with the entry's values loaded. The
                        // night box is disabled, so a change cannot alter the night flag.
                        QCOMPARE(Form24->Tag, ui::ChangeRow);
                        QCOMPARE(Form24->Edit1->text(), QString("Иванов И.И."));
                        QCOMPARE(Form24->Edit2->text(), QString("Стеллажи"));
                        QCOMPARE(Form24->Edit6->text(), QString("8"));
                        QVERIFY(!Form24->CBox1->isEnabled());
                        Form24->Edit6->setText("7");
                    }),
             QStringList());
    QCOMPARE(entries("concat_ws('/', d_date, i_mnth, i_year, i_smena, cnt, price::float8, "
                     "i_holiday)"),
             QString("2024-03-05/3/2024/3/7/300/1"));
    QCOMPARE(cells(1), QString("7"));
    QCOMPARE(Form25->fatigue->asText("cnt"), QString("7")); // the list shows the change
}

void HouseholdTest::moving_data() {
    // Each row changes one thing about the 3-hour entry, next to a second entry of 5 hours. For
    // hours, the cell becomes 2 + 5 = 7. When the 3 hours move to another worker or kind, 5 is
    // left behind and 3 arrives elsewhere.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("left");    // cell of worker 1, kind 7777
    QTest::addColumn<QString>("entered"); // cell the entry moved to
    QTest::newRow("fewer hours") << "hours"
                                 << "7"
                                 << "7";
    QTest::newRow("another worker") << "worker"
                                    << "5"
                                    << "3";
    QTest::newRow("another kind") << "kind"
                                  << "5"
                                  << "3";
}

void HouseholdTest::moving() {
    QFETCH(QString, what);
    Input a;
    a.hours = "3";
    Input b;
    b.hours = "5";
    QCOMPARE(add(a), QStringList());
    QCOMPARE(add(b), QStringList());
    // the first entry of the day (the list is in order of name, then of entry)
    QCOMPARE(change(0,
                    [&] {
                        // Only the one setting that the row names is changed.
                        if (what == "hours") Form24->Edit6->setText("2");
                        if (what == "worker") {
                            Form24->IdP = 3;
                            Form24->Edit1->setText("О'Нил Д.Р.");
                        }
                        if (what == "kind") Form24->cb_type_work->setKeyValue(7778);
                    }),
             QStringList());
    QTEST(cells(1), "left");
    if (what == "worker") QTEST(cells(3), "entered");
    if (what == "kind") QTEST(cells(1, 7778), "entered");
    // The total is 2 + 5 = 7 only when hours change. Moving keeps 3 + 5 = 8 hours, spread over two
    // cells.
    QCOMPARE(entries("sum(cnt)::text"), what == "hours" ? QString("7") : QString("8"));
    // the list stays on the changed entry, wherever it now stands
    QCOMPARE(Form25->fatigue->asText("cnt"), what == "hours" ? QString("2") : QString("3"));
}

void HouseholdTest::deletion_data() {
    // "left" reads d5/d9. d9 is set to 7 by hand, so it staying 7 in every row shows that deletion
    // recomputes only the entry's own day. Deleting 3 of 3+5 leaves "5/7", No keeps "8/7", and
    // deleting the only entry leaves the row at 0.
    QTest::addColumn<QStringList>("hours");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("row");  // deleted
    QTest::addColumn<int>("after"); // the list's record number afterwards
    QTest::newRow("the only entry") << QStringList{"8"} << true << "0/7" << 0 << 0;
    QTest::newRow("one of two") << QStringList{"3", "5"} << true << "5/7" << 0 << 1;
    QTest::newRow("answered no") << QStringList{"3", "5"} << false << "8/7" << 0 << 1;
    // the list stays at its end
    QTest::newRow("the last of three") << QStringList{"2", "3", "4"} << true << "5/7" << 2 << 2;
}

void HouseholdTest::deletion() {
    QFETCH(QStringList, hours);
    QFETCH(bool, yes);
    for (const QString& h : hours) {
        Input in;
        in.hours = h;
        QCOMPARE(add(in), QStringList());
    }
    // Sets d9 on every h_tabel row in this test, none of which has an entry on the 9th.
    fixture::exec("update accounts_dep.h_tabel set d9=7");
    // the picker moved on without re-reading: the entry's own day is recomputed
    {
        // The blocker stops the picker's change signal from re-reading the list. So the list still
        // shows the March 5 entries while the picker says March 9.
        const QSignalBlocker quiet(Form25->DTPcker1);
        Form25->DTPcker1->setDate(March9);
    }
    QFETCH(int, row);
    Form25->DBGrid1->selectRow(row);
    ui::Script s;
    s.answer(yes);
    // The Delete key asks one question, and the scripted answer decides it.
    QTest::keyClick(Form25->DBGrid1, Qt::Key_Delete);
    QCOMPARE(s.messages().size(), 1);
    // the entry named by its own day, not the picker's, and Enter answers No
    QCOMPARE(s.shown().first().text,
             "Удалить позицию из списка?\nИванов И.И. — Хоз. работы (Стеллажи) — 05.03.2024, " +
                 hours[row] + " ч");
    QTEST(Form25->fatigue->recNo(), "after");
    QCOMPARE(s.shown().first().caption, QString("Удаление"));
    QCOMPARE(s.shown().first().kind, ui::Script::Kind::Question);
    QCOMPARE(s.shown().first().defaultButton, QMessageBox::No);
    QTEST(cells(1, 7777, 0, "d5, d9"), "left");
    // The number of entries drops by one only after Yes.
    QCOMPARE(entries(), QString::number(hours.size() - (yes ? 1 : 0)));

    // an empty list asks nothing
    showDay(QDate(2024, 3, 12));
    // March 12 has no entries, so Button7Click asks nothing and the message count stays at the one
    // from before.
    Form25->Button7Click();
    QCOMPARE(s.messages().size(), 1);
}

void HouseholdTest::validation_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // An id of 0 for worker or class, and saving the window opened on an empty list, give the
    // fill-all message. Empty or zero hours give the quantity message. 25 hours and a twenty-digit
    // number give the range message.
    const QString all = "Все поля должны быть заполнены!";
    const QString none = "Нужно завести количество!";
    QTest::newRow("no worker") << "worker"
                               << "" << all;
    QTest::newRow("no class") << "class"
                              << "" << all;
    QTest::newRow("empty hours") << "hours"
                                 << "" << none;
    QTest::newRow("0 hours") << "hours"
                             << "0" << none;
    QTest::newRow("25 hours") << "hours"
                              << "25"
                              << "Поле «Количество»: нужно целое число часов от 1 до 24.";
    QTest::newRow("more than a number") << "hours"
                                        << "99999999999999999999"
                                        << "Поле «Количество»: нужно целое число часов от 1 до 24.";
    // 20 hours are already on March 5, and 5 are typed: 25 > 24. The message offers at most 24 −
    // 20 = 4 more.
    QTest::newRow("day over 24 hours")
        << "day"
        << "20"
        << "Поле «Количество»: за день в ячейке табеля набирается больше 24 ч. Ничего не "
           "сохранено. За этот день в ячейке уже 20 ч, можно добавить не больше 4 ч.";
    // Both norm prices are set to 1e12 and printed in full in the message.
    QTest::newRow("price beyond the column")
        << "price"
        << "1e12"
        << "Цена: 1000000000000 р. за час вне допустимого диапазона!";
    QTest::newRow("changing on an empty list") << "empty"
                                               << "" << all;
}

void HouseholdTest::validation() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // The 20 hours exist only as an entry with no cell row. The check still counts them, and the
    // entry count stays 1 afterwards.
    if (field == "day") insertEntry(1, March5, 7777, value.toInt(), 150);
    if (field == "price")
        fixture::exec("update accounts_dep.norm set price=" + value + " where o_id>=7777");
    // Re-reads the list so it sees the entry and the prices written above.
    Form25->FormActivate();
    const QString before = fixture::scalar("select count(*) from accounts_dep.h_tabel");

    Input in;
    in.hours = "5";
    if (field == "worker") in.worker = 0;
    if (field == "class") in.productClass = 0;
    if (field == "hours") in.hours = value;
    bool open = false;
    ui::Script s;
    s.onModal(Form24, [&] {
        if (field != "empty") fill(in);
        Form24->Button1->click();
        open = Form24->isVisible();
    });
    // Button6Click on a list with no rows still opens the window, since open becomes true. Saving
    // it untouched gives the fill-all message.
    if (field == "empty")
        Form25->Button6Click();
    else
        Form25->Button5Click();
    QCOMPARE(s.texts(), QStringList{message});
    QCOMPARE(s.messages().first().caption, QString("Ошибка"));
    QVERIFY(open); // the input stays to be mended
    QCOMPARE(entries(), field == "day" ? QString("1") : QString("0"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), before);
    // The hours field keeps at most four characters, so the long number reads back as its first
    // four digits.
    if (field != "empty") QCOMPARE(Form24->Edit6->text(), in.hours.left(4));
    // A refusal must not leave a transaction open on the program's connection.
    QVERIFY(!DataModule6->ADO_DB.inTransaction());
}

void HouseholdTest::othersChangedMeanwhile() {
    Input in;
    // Two identical 8-hour entries sum to 16 in one cell.
    QCOMPARE(add(in), QStringList());
    QCOMPARE(add(in), QStringList());
    QCOMPARE(cells(1), QString("16"));

    // another copy deleted the entry being changed: said so, nothing written, list re-read
    const QString first = fixture::scalar("select min(id) from accounts_dep.fatigue");
    bool open = true;
    const QStringList shown = change(
        0,
        [&] {
            // The delete runs through the fixture while the window is open, so the row vanishes
            // between loading and saving.
            fixture::exec("delete from accounts_dep.fatigue where id=" + first);
            Form24->Edit6->setText("1");
        },
        &open);
    QCOMPARE(shown, QStringList{"Позиция уже удалена другим пользователем!"});
    QVERIFY(!open);
    QCOMPARE(entries("string_agg(cnt::text, ',')"), QString("8"));
    QCOMPARE(cells(1), QString("16")); // that copy's own recompute is not ours to make
    // The re-read list holds only the remaining entry.
    QCOMPARE(Form25->fatigue->recordCount(), 1);

    // ... or the entry being deleted
    Form25->DBGrid1->selectRow(0);
    // The list still shows a row, but the table is already empty when Delete is confirmed.
    fixture::exec("delete from accounts_dep.fatigue");
    ui::Script s;
    s.answer(true);
    Form25->Button7Click();
    QCOMPARE(s.texts().last(), QString("Позиция уже удалена другим пользователем!"));
    QCOMPARE(Form25->fatigue->recordCount(), 0);

    // ... or the worker chosen for a new entry
    Input gone;
    gone.worker = 4; // Сидоров
    gone.name = "Сидоров С.С.";
    // The person row goes while the window still carries id 4. After the message the window stays
    // open so another worker can be picked.
    fixture::exec("delete from accounts_dep.person where id=4");
    QCOMPARE(add(gone, &open),
             QStringList{"Работник удалён из списка другим пользователем! Выберите работника "
                         "заново."});
    QVERIFY(open);
    QCOMPARE(entries(), QString("0"));
    QCOMPARE(cells(4), QString());
    // Restores person 4 with its name and position for the tests that follow.
    fixture::exec("insert into accounts_dep.person (id, fio, s_staffpos_hl) values "
                  "(4, 'Сидоров С.С.', 'Резчик')");
}

void HouseholdTest::entryChangedByAnother_data() {
    // another copy changes the entry this copy shows, before this copy changes or deletes it
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("deleting");
    // "theirs" is worker/hours, as the other copy's update left them.
    QTest::addColumn<QString>("theirs"); // worker/hours after the refusal
    QTest::newRow("hours changed, then changed here")
        << "update accounts_dep.fatigue set cnt=6" << false << "1/6";
    QTest::newRow("given to another worker, then deleted here")
        << "update accounts_dep.fatigue set id_p=2" << true << "2/8";
    QTest::newRow("priced anew, then deleted here")
        << "update accounts_dep.fatigue set price=175" << true << "1/8";
}

void HouseholdTest::entryChangedByAnother() {
    QFETCH(QString, other);
    QFETCH(bool, deleting);
    // A default entry: worker 1, 8 hours.
    QCOMPARE(add(Input{}), QStringList());
    // The expected refusal is the program's own text for Saved::EntryChanged, not a copy of it.
    const QString refused = timesheet::savedText(timesheet::Saved::EntryChanged);
    const QString now = "string_agg(id_p || '/' || cnt, ',')";
    if (deleting) {
        Form25->DBGrid1->selectRow(0);
        fixture::exec(other); // on the other copy's connection
        ui::Script s;
        s.answer(true);
        Form25->Button7Click();
        // Two messages: the question naming the entry, then the refusal. The entry stays as the
        // other copy left it.
        QCOMPARE(s.texts().size(), 2);
        QVERIFY(s.texts().first().startsWith("Удалить позицию из списка?\nИванов И.И. — "));
        QCOMPARE(s.texts().last(), refused);
        QTEST(entries(now), "theirs");
        // the list shows it as it now is; deleted from there, it goes
        s.answer(true);
        // The second Delete succeeds because the list was re-read and now matches the stored row.
        Form25->Button7Click();
        QCOMPARE(entries(), QString("0"));
        return;
    }
    Form25->DBGrid1->selectRow(0);
    ui::Script s;
    bool open = false, openAfter = true;
    QString kept, theirs, listed;
    QStringList first;
    s.onModal(Form24, [&] {
        // The other copy's update lands after the window has loaded the entry with 8 hours.
        fixture::exec(other); // on the other copy's connection
        Form24->Edit6->setText("3");
        Form24->Button1->click();
        open = Form24->isVisible(); // with the user's input
        kept = Form24->Edit6->text();
        theirs = entries(now);
        listed = Form25->fatigue->asText("cnt"); // the list re-read
        first = s.texts();
        // saved again on purpose, it goes over the other change
        Form24->Button1->click();
        openAfter = Form24->isVisible();
    });
    Form25->Button6Click();
    // The first save is refused while the window stays open with the user's 3, and the list behind
    // it shows the other copy's 6.
    QCOMPARE(first, QStringList{refused});
    QVERIFY(open);
    QCOMPARE(kept, QString("3"));
    QTEST(theirs, "theirs");
    QCOMPARE(listed, QString("6"));
    QCOMPARE(s.texts(), QStringList{refused});
    QVERIFY(!openAfter);
    // The second save replaces the other copy's change: worker 1 with 3 hours, and the cell
    // recomputed to 3.
    QCOMPARE(entries(now), QString("1/3"));
    QCOMPARE(cells(1), QString("3"));
}

void HouseholdTest::averagePrice_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("holiday");
    QTest::addColumn<QString>("records"); // w_id, i_id, data, cena, kol_vo, brak, time
    QTest::addColumn<QString>("price");
    // 100 good pieces at 5.00 in 10 hours on the class Стеллажи (product 101)
    const QString march =
        "(1, 101, '2024-03-04', 5, 60, 0, 6), (1, 101, '2024-03-20', 5, 45, 5, 4), "
        // another class, another worker, another month: not counted
        "(1, 102, '2024-03-04', 50, 10, 0, 1), (2, 101, '2024-03-04', 50, 10, 0, 1), "
        "(1, 101, '2024-04-01', 50, 10, 0, 1), (1, 101, '2024-02-29', 50, 10, 0, 1)";
    // (60 − 0) + (45 − 5) = 100 good pieces × 5 / (6 + 4) hours = 50 per hour. A holiday entry
    // doubles it to 100.
    QTest::newRow("ordinary") << March5 << 0 << march << "50";
    QTest::newRow("holiday entry") << March5 << 1 << march << "100";
    // The only record is on product 102, so there are no piece-work hours for class 11 and the
    // price becomes 0.
    QTest::newRow("no piece work on the class")
        << March5 << 0 << "(1, 102, '2024-03-04', 50, 10, 0, 1)"
        << "0";
    // (30 + 20) × 4 / (3 + 2) = 40. The January 1 and November 30 records fall outside December
    // and are left out.
    QTest::newRow("December, up to the new year")
        << QDate(2023, 12, 28) << 0
        << "(1, 101, '2023-12-01', 4, 30, 0, 3), (1, 101, '2023-12-31', 4, 20, 0, 2), "
           "(1, 101, '2024-01-01', 90, 10, 0, 1), (1, 101, '2023-11-30', 90, 10, 0, 1)"
        << "40";
    // 1 × 10 / 3 hours = 3.333…, kept as 3.33.
    QTest::newRow("rounded to kopecks") << March5 << 0 << "(1, 101, '2024-03-04', 10, 1, 0, 3)"
                                        << "3.33";
}

void HouseholdTest::averagePrice() {
    QFETCH(QDate, day);
    QFETCH(int, holiday);
    QFETCH(QString, records);
    fixture::exec("insert into accounts_dep.smena(w_id, i_id, data, cena, kol_vo, brak, time) "
                  "values " +
                  records);
    // The one entry to be priced: worker 1, class 11, kind 7778, 4 hours at 180, with the row's
    // holiday flag.
    insertEntry(1, day, 7778, 4, 180, holiday);
    // household works, other months and other years keep their prices
    insertEntry(1, day, 7777, 4, 99);
    insertEntry(1, day.addMonths(1), 7778, 4, 99);
    insertEntry(1, day.addYears(-1), 7778, 4, 99);
    // The list moves to the next day, still in the same month for every row, and "Расчитать
    // ср.сд." works on the month of the shown day.
    showDay(day.addDays(1));
    ui::Script s;
    // The month's title is lower-cased in both the question and the report.
    const QString month = timesheet::monthTitle(day.year(), day.month()).toLower();
    // asked first: No leaves the price as it was
    s.answer(false);
    Form25->Button1->click();
    QCOMPARE(s.texts(), QStringList{"Пересчитать цены 1 записи ср.сд. за " + month + "?"});
    // After No, the entry still has the price of 180.
    QCOMPARE(entries("count(*) filter (where price=180)"), QString("1"));
    s.clear();
    s.answer(true);
    Form25->Button1->click();
    // Two messages: the question, then the report of the new price.
    QCOMPARE(s.texts().size(), 2);
    QFETCH(QString, price);
    // afterwards it says which price the entry got, and why a 0
    QString told = "Пересчитаны цены 1 записи ср.сд. за " + month + ":\n1 запись — " +
                   data::text::money(price.toDouble()) + " р./ч";
    if (price == "0")
        told += "\nЦена 0 — нет сдельных часов этого работника по этому классу изделий за " +
                month + ": Иванов И.И. (Стеллажи).";
    QCOMPARE(s.texts().last(), told);
    QTEST(entries("string_agg(price::float8::text, ',') filter (where id_o=7778 and d_date='" +
                  day.toString(Qt::ISODate) + "')"),
          "price");
    // The household entry and the entries of the next month and the year before all keep 99.
    QCOMPARE(entries("string_agg(price::float8::text, ',') filter (where price=99)"),
             QString("99,99,99"));
    // Pricing writes no timesheet row.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("0"));

    // a month without average piece-rate entries says so, and asks nothing
    s.clear();
    // June 2022 has no entries of kind 7778, so only the notice is shown and nothing is asked.
    showDay(QDate(2022, 6, 1));
    Form25->Button1->click();
    QCOMPARE(s.texts(), QStringList{"В этом месяце нет записей среднесдельной работы."});
}

void HouseholdTest::postingFailureLeavesNothing() {
    // the timesheet refuses this worker's row, as a failing server would
    fixture::exec(R"(
        create function accounts_dep.refuse() returns trigger language plpgsql as
        $$ begin raise exception 'timesheet is locked'; end $$;
        create trigger refuse before insert or update on accounts_dep.h_tabel
        for each row when (new.w_id = 3) execute function accounts_dep.refuse();)");
    Input in;
    in.worker = 3;
    in.name = "О'Нил Д.Р.";
    bool open = false;
    // Adding for worker 3 shows one message carrying the server's text. The window stays open with
    // the input, no entry is written, and no transaction is left open.
    QStringList shown = add(in, &open);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("timesheet is locked"), qPrintable(shown.first()));
    QVERIFY(open);
    QCOMPARE(Form24->Edit1->text(), QString("О'Нил Д.Р."));
    QCOMPARE(entries(), QString("0"));
    QVERIFY(!DataModule6->ADO_DB.inTransaction());

    // moving an entry there fails whole: the entry and the cell it would leave stay
    Input own;
    QCOMPARE(add(own), QStringList());
    // The entry keeps worker 1 and the cell keeps its 8, so the move is undone as a whole.
    shown = change(
        0,
        [] {
            Form24->IdP = 3;
            Form24->Edit1->setText("О'Нил Д.Р.");
        },
        &open);
    QVERIFY(shown.value(0).contains("timesheet is locked"));
    QVERIFY(open);
    QCOMPARE(entries("id_p::text"), QString("1"));
    QCOMPARE(cells(1), QString("8"));

    // deleting and recomputing fail together too
    insertEntry(3, March5, 7777, 4, 150);
    // The trigger is off only while worker 3's 4-hour cell, matching the entry, is put in by hand.
    fixture::exec("alter table accounts_dep.h_tabel disable trigger refuse");
    fixture::exec("insert into accounts_dep.h_tabel(i_type, w_id, month, year, d5, i_night) "
                  "values (7777, 3, 3, 2024, 4, 0)");
    fixture::exec("alter table accounts_dep.h_tabel enable trigger refuse");
    Form25->FormActivate();
    Form25->DBGrid1->selectRow(1); // О'Нил after Иванов
    QCOMPARE(Form25->fatigue->asInt("id_p"), qint64(3));
    ui::Script s;
    s.answer(true);
    // The delete's recompute of worker 3's cell fails, so the entry stays too: still 2 entries,
    // and the cell still 4.
    Form25->Button7->click();
    QVERIFY(s.texts().last().contains("timesheet is locked"));
    QCOMPARE(entries(), QString("2"));
    QCOMPARE(cells(3), QString("4"));
    // Dropped here because init() does not remove the trigger.
    fixture::exec(
        "drop trigger refuse on accounts_dep.h_tabel; drop function accounts_dep.refuse()");
}

void HouseholdTest::concurrentPostingMakesOneRow() {
    data::Connection& c = DataModule6->ADO_DB;
    // Made on the heap so it can be committed and destroyed at a chosen moment, after the second
    // writer has started.
    auto* first = new data::Transaction(c);
    // holds the key's lock, its new row not yet visible to others
    const timesheet::HouseholdEntry e{1, 11, 7777, 3, 150, false, false};
    // 3 hours for worker 1, class 11, kind 7777 on March 5. The fourth field is the hours, as
    // tooLong.hours shows below.
    QCOMPARE(timesheet::addEntry(DataModule6->Control, e, March5, 1),
             timesheet::Saved::Written);
    // Starts as a refusal, so a second writer that never gets to write fails the check.
    timesheet::Saved saved = timesheet::Saved::EntryGone;
    // The second writer goes through the copy's own control query: same worker, kind and day, so
    // the same cell, but class 12 and 5 hours.
    fixture::OtherCopy second([&](fixture::Copy& c) {
        const timesheet::HouseholdEntry other{1, 12, 7777, 5, 150, false, false};
        saved = timesheet::addEntry(c.control, other, March5, 1);
    });
    second.start();
    // until the second writer stands at the lock (or, were there none, has written)
    QVERIFY(fixture::waitUntilBlocked(second));
    // Committing releases the first writer's hold, and the waiting second writer then goes on.
    first->commit();
    delete first;
    QVERIFY(second.wait(20000));
    QCOMPARE(second.error, QString());
    QCOMPARE(saved, timesheet::Saved::Written);
    // One h_tabel row, with d5 = 3 + 5 = 8.
    QCOMPARE(fixture::scalar("select count(*) || ':' || max(d5) from accounts_dep.h_tabel"),
             QString("1:8"));
}

// An entry's key is taken before its save (to find it after a lost answer), and the next one
// as it is written: a refused entry spends none, and the next entry written takes its key.
void HouseholdTest::refusedEntrySpendsNoKey() {
    data::Query& control = DataModule6->Control;
    const timesheet::HouseholdEntry e{1, 11, 7777, 3, 150, false, false};
    QCOMPARE(timesheet::addEntry(control, e, March5, 1), timesheet::Saved::Written);
    auto lastKey = [] {
        return fixture::scalar("select last_value from pg_sequences where sequencename = "
                               "'fatigue_id_seq'")
            .toLongLong();
    };
    const qint64 kept = lastKey(); // the next entry's, taken by the write before
    timesheet::HouseholdEntry tooLong = e;
    tooLong.hours = 22; // 3 + 22 hours in a day
    QCOMPARE(timesheet::addEntry(control, tooLong, March5, 1), timesheet::Saved::DayOverfilled);
    // A closed March refuses the entry with MonthClosed. The row is removed again so the final
    // write can go through.
    fixture::exec("insert into accounts_dep.closed_month(year, month) values (2024, 3)");
    QCOMPARE(timesheet::addEntry(control, e, March5, 1), timesheet::Saved::MonthClosed);
    fixture::exec("delete from accounts_dep.closed_month");
    // Neither refusal moved the sequence.
    QCOMPARE(lastKey(), kept);
    QCOMPARE(timesheet::addEntry(control, e, March5, 1), timesheet::Saved::Written);
    // The next entry written takes exactly the key kept from before the refusals.
    QCOMPARE(fixture::scalar("select max(id) from accounts_dep.fatigue").toLongLong(), kept);
}

void HouseholdTest::sumShownIsSaved_data() {
    // the steps in the order the user takes them: "holiday" and "weekday" set the list's
    // "Выходной" (before "open" as the list has it; after it, the entry keeps what it was
    // opened with),
    // "night" ticks "Ночные", "kind" chooses the average piece rate, "hours" types 5
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("change"); // changing a night entry of 3 hours instead of adding
    QTest::addColumn<QString>("factors");
    QTest::addColumn<QString>("sum");
    // Both factors as the label shows them, with a decimal comma.
    const QString both = "× 2 (выходной) × 1,2 (ночные)";
    // 5 h × 180 × 2 × 1.2
    QTest::newRow("day off first")
        << QStringList{"holiday", "open", "kind", "hours", "night"} << false << both << "2160.00";
    QTest::newRow("night first") << QStringList{"holiday", "open", "night", "kind", "hours"}
                                 << false << both << "2160.00";
    QTest::newRow("hours first") << QStringList{"holiday", "open", "hours", "night", "kind"}
                                 << false << both << "2160.00";
    // The box is ticked after opening, so only the night factor applies: 5 × 180 × 1.2 = 1080.
    QTest::newRow("day off ticked after opening: as opened")
        << QStringList{"weekday", "open", "hours", "kind", "night", "holiday"} << false
        << "× 1,2 (ночные)"
        << "1080.00";
    QTest::newRow("night only") << QStringList{"weekday", "open", "night", "hours", "kind"} << false
                                << "× 1,2 (ночные)"
                                << "1080.00";
    QTest::newRow("day off taken back after opening: as opened")
        << QStringList{"holiday", "open", "kind", "night", "hours", "weekday"} << false << both
        << "2160.00";
    // 5 × 180 = 900, and the label is empty.
    QTest::newRow("no factor") << QStringList{"weekday", "open", "kind", "hours"} << false << ""
                               << "900.00";
    // The changed entry is a night entry, so the night factor comes from it without a "night"
    // step.
    QTest::newRow("changing: kind, then hours")
        << QStringList{"holiday", "open", "kind", "hours"} << true << both << "2160.00";
    QTest::newRow("changing: hours, then kind")
        << QStringList{"holiday", "open", "hours", "kind"} << true << both << "2160.00";
    QTest::newRow("changing on a weekday")
        << QStringList{"weekday", "open", "hours", "kind"} << true << "× 1,2 (ночные)"
        << "1080.00";
}

// "Сумма" is what "Записать" saves and the list shows, whatever the order of the steps.
void HouseholdTest::sumShownIsSaved() {
    QFETCH(QStringList, steps);
    QFETCH(bool, change);
    QFETCH(QString, factors);
    QFETCH(QString, sum);
    if (change) {
        // A 3-hour night entry at 150 on March 5, not a day off. FormActivate puts it in the list
        // to be changed.
        insertEntry(1, March5, 7777, 3, 150, 0, 1);
        Form25->FormActivate();
    }
    const auto apply = [](const QString& step) {
        // A step on the list's box affects the price only when it comes before "open".
        if (step == "holiday" || step == "weekday") Form25->CBox1->setChecked(step == "holiday");
        if (step == "night") Form24->CBox1->setChecked(true);
        if (step == "kind")
            Form24->cb_type_work->setCurrentIndex(Form24->cb_type_work->findText("Ср. сдел."));
        if (step == "hours") {
            Form24->Edit6->clear();
            QTest::keyClicks(Form24->Edit6, "5");
        }
    };
    // Steps before "open" run on the list, and steps after it run inside the modal entry window.
    const qsizetype opened = steps.indexOf("open");
    for (const QString& step : steps.mid(0, opened))
        apply(step);
    QString shownFactors, shownSum, shownPrice;
    ui::Script s;
    s.onModal(Form24, [&] {
        // Hours start at "0", so only the "hours" step sets the 5 that the sums are built on.
        if (!change) fill(Input{1, "Иванов И.И.", 11, "Стеллажи", 7777, "0", false});
        for (const QString& step : steps.mid(opened + 1))
            apply(step);
        shownPrice = Form24->DBEdit1->text();
        shownFactors = Form24->lb_factors->text();
        shownSum = Form24->DBEdit2->text();
        Form24->Button1->click();
    });
    if (change) {
        Form25->DBGrid1->selectRow(0);
        Form25->Button6Click();
    } else {
        Form25->Button5Click();
    }
    QCOMPARE(s.texts(), QStringList());
    // The price field keeps the norm's 180. The factors appear only in the label and in the sum.
    QCOMPARE(shownPrice, QString("180")); // the kind's norm price itself
    QCOMPARE(shownFactors, factors);
    QCOMPARE(shownSum, sum);
    // The saved cnt × price, rounded to two places, equals the shown sum: 5 × 432 = 2160.00.
    QCOMPARE(entries("(cnt*price)::numeric(12,2)::text"), sum);
    QCOMPARE(Form25->DBGrid1->cellText(0, "summ"), sum);
}

void HouseholdTest::farDateAsked_data() {
    QTest::addColumn<int>("days"); // from a year after today (negative: a year before)
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("yes");
    QTest::newRow("a year ahead") << 0 << false << false;
    QTest::newRow("a year and a day ahead, No") << 1 << true << false;
    QTest::newRow("a year and a day ahead, Yes") << 1 << true << true;
    QTest::newRow("a year and a day ago, No") << -1 << true << false;
    QTest::newRow("decades ahead, No") << 14000 << true << false;
}

// A day more than a year from today is saved only after a Yes; No keeps the window with its
// input.
void HouseholdTest::farDateAsked() {
    QFETCH(int, days);
    QFETCH(bool, asked);
    QFETCH(bool, yes);
    const QDate today = ui::today();
    // For example, days 1 gives today plus a year and a day, and -1 gives today minus a year and a
    // day.
    const QDate day =
        days >= 0 ? today.addYears(1).addDays(days) : today.addYears(-1).addDays(days);
    showDay(day);
    Input in;
    in.hours = "6";
    bool open = false;
    ui::Script s;
    // The answer is used only when a question is actually shown.
    s.answer(yes);
    s.onModal(Form24, [&] {
        fill(in);
        Form24->Button1->click();
        open = Form24->isVisible();
    });
    Form25->Button5Click();
    if (asked) {
        QCOMPARE(s.messages().size(), 1);
        QCOMPARE(s.messages().first().kind, ui::Script::Kind::Question);
        QVERIFY2(s.texts().first().contains(day.toString("dd.MM.yyyy")),
                 qPrintable(s.texts().first()));
        QVERIFY(s.texts().first().contains("больше чем на год"));
    } else {
        QCOMPARE(s.texts(), QStringList());
    }
    // An entry is saved unless the question was asked and answered No.
    const bool saved = !asked || yes;
    QCOMPARE(entries(), saved ? QString("1") : QString("0"));
    QCOMPARE(open, !saved);
    if (!saved) {
        QCOMPARE(Form24->Edit6->text(), QString("6"));
        // After No, the window keeps the hours and both ids, so the entry can be saved again
        // unchanged.
        QCOMPARE(Form24->IdP, qint64(1));
        QCOMPARE(Form24->IdNom, qint64(11));
    }
    QVERIFY(!DataModule6->ADO_DB.inTransaction());
}

void HouseholdTest::roles_data() {
    // text is typed into Form23's Edit1 to log in, and mayChange says whether that login may
    // write.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mayChange");
    QTest::newRow("read-only") << "tavrel" << false;
    QTest::newRow("report only") << "fenlo" << false;
    QTest::newRow("data entry") << "plovnik" << true;
    QTest::newRow("full access") << "7093" << true;
}

// Every role reads the day's list from the journal; only full access and data entry find
// its four commands, and the writes themselves refuse the others whoever calls them.
void HouseholdTest::roles() {
    QFETCH(QString, text);
    QFETCH(bool, mayChange);
    insertEntry(1, March5, 7777, 4, 150);
    insertEntry(2, March5, 7778, 2, 180);
    // The key of the first entry inserted, used by the direct change and delete calls.
    const QString id = fixture::scalar("select min(id) from accounts_dep.fatigue");
    const QString before =
        entries("string_agg(concat_ws('/', id_p, cnt, price::float8), ' ' order by id)");
    QString enabled;
    int rows = 0;
    QStringList opened;
    QList<timesheet::Saved> results;
    QStringList refused;
    ui::Script s;
    // These handlers run once the login opens the journal. The list's handler is nested, because
    // Button5Click opens the list inside the journal's modal loop.
    s.onModal(Form1, [&] {
        s.onModal(Form25, [&] {
            rows = Form25->fatigue->recordCount();
            for (QPushButton* b :
                 {Form25->Button5, Form25->Button6, Form25->Button7, Form25->Button1})
                enabled += b->isEnabled() ? u'1' : u'0';
            // the keys and the double-click reach no command either
            QTest::keyClick(Form25->DBGrid1, Qt::Key_Delete);
            QTest::keyClick(Form25->DBGrid1, Qt::Key_Insert);
            emit Form25->DBGrid1->dblClick();
        });
        Form1->DateT->setDate(March5);
        Form1->Button5Click();
        // Every modal window shown is gathered by its text, so the entry window's title can be
        // looked for after Insert.
        for (const auto& shown : s.shown())
            if (shown.kind == ui::Script::Kind::Modal) opened << shown.text;
        // the write path, as any window would call it
        const timesheet::HouseholdEntry e{1, 11, 7777, 3, 150, false, false};
        data::Query& control = DataModule6->Control;
        // The four writes are called directly, not through the list's buttons. Each refused one
        // throws NotAllowed, and only the first three return a Saved.
        const std::function<void()> writes[] = {
            [&] { results << timesheet::addEntry(control, e, March5, 1); },
            [&] { results << timesheet::changeEntry(control, id.toLongLong(), e); },
            [&] { results << timesheet::deleteEntry(control, id.toLongLong()); },
            [&] { timesheet::priceAverageEntries(control, 2024, 3); },
        };
        for (const auto& write : writes) {
            try {
                write();
            } catch (const data::NotAllowed& n) {
                refused << n.message();
            }
        }
    });
    // No for any question, including the Delete key's.
    s.answer(false); // any deletion question: No
    Form23->Edit1->setText(text);
    // This login is what opens the journal, so the handlers registered above run here.
    Form23->Button1Click();
    Form23->show();
    app::clearTermination();

    QCOMPARE(rows, 2);
    QCOMPARE(enabled, mayChange ? QString("1111") : QString("0000"));
    QCOMPARE(opened.contains(Form24->windowTitle()), mayChange); // Insert opened the entry
    if (mayChange) {
        QCOMPARE(refused, QStringList());
        QCOMPARE(results.size(), 3);
        // For writing roles, the direct change and delete leave the rows different from before.
        QVERIFY(entries("string_agg(concat_ws('/', id_p, cnt, price::float8), ' ' order by id)") !=
                before);
    } else {
        QCOMPARE(refused.size(), 4);
        QVERIFY(refused.first().contains("Недостаточно прав"));
        QCOMPARE(entries("string_agg(concat_ws('/', id_p, cnt, price::float8), ' ' order by id)"),
                 before);
        // Refused roles leave the timesheet without any row.
        QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("0"));
    }
    QVERIFY(!DataModule6->ADO_DB.inTransaction());
    // Sets the full role again after this test.
    data::setRole(data::Role::Full);
}

// Builds the application object that the windows need and runs the test slots.
QTEST_MAIN(HouseholdTest)
#include "tst_household.moc"
