// A shift record from the journal: the editor's checks and statements, the timesheet
// cells it keeps, acceptance and deletion, and several writers at once.
#include "app/app.h"
#include "data/connection.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/rights.h"
#include "data/row_check.h"
#include "journal/journal_window.h"
#include "journal/piece_rate.h"
#include "journal/record_editor.h"
#include "journal/record_writes.h"
#include "other_copy.h"
#include "refdata/operations_list.h"
#include "refdata/workers_list.h"
#include "testdb.h"
#include "windows.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/input_check.h"

#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QtTest>

namespace {
// March5 is the default day of every Entry. Tests reach its neighbours through addDays, so the 6th
// serves as "another day" and as a day with an empty list.
const QDate March5(2024, 3, 5); // a Tuesday

// One welding record of worker 1 on product 101: 10 pieces, 0 rejects, 8 hours, price 10, no
// colour. Tests copy it and change only the fields a case is about. Quantities are strings so that
// blank, spaced or malformed input can be typed as a user would.
struct Entry {
    int worker = 1;
    QString name = "Иванов И.И.";
    int oper = 1; // Сварка on СТ-100
    int product = 101;
    QString operText = "СТ-100; Сварка; Готовая продукция";
    double price = 10;
    QString qty = "10";
    QString rejects = "0";
    QString hours = "8";
    // Left null on purpose: fill skips the colour box only when this is null, so any non-null
    // value, even an empty one, is typed into it.
    QString colour;
    QDate day = March5;
};

// The entry's worker and operation put into the open editor as their lists hand them back.
void pick(const Entry& e) {
    // Hands the editor the same values the worker and operation lists would return, so the
    // editor's worker id, price and operation text are set without opening those lists.
    fixture::pickInEditor({.worker = e.worker,
                           .name = e.name,
                           .operation = e.oper,
                           .product = e.product,
                           .price = e.price,
                           .operationText = e.operText});
}

// Fills the open editor as the picks and the user would, and presses "Запись".
void fill(const Entry& e) {
    TForm11* f = Form11;
    pick(e);
    // The boxes get raw text, so the editor's own checks see exactly what a user would have typed.
    f->Edit3->setText(e.qty);
    f->Edit4->setText(e.rejects);
    f->Edit6->setText(e.hours);
    if (!e.colour.isNull()) f->Edit5->setText(e.colour);
    f->DTimeP->setDate(e.day);
    // A refused save keeps the editor visible. The callers read that through stayedOpen to tell a
    // refusal from a save.
    f->Button1->click(); // through the button, as the user presses it
}

// Sets the journal's date and shift the way the user would, so the matching shift list
// (Smena1..Smena4) is re-read for that day. Shift 4 is the overtime list.
void showDay(const QDate& day, int shift) {
    Form1->DateT->setDate(day);
    // The close-up handler is called by hand because setDate alone does not run it; without it the
    // list would not move to the new day.
    Form1->DateTCloseUp();
    Form1->RadioButton1->setChecked(shift == 1);
    // Each shift's click handler is called directly, since setChecked does not run these handlers.
    // Only the handler for the requested shift runs.
    if (shift == 1) Form1->RadioButton1Click();
    if (shift == 2) Form1->RadioButton2Click();
    if (shift == 3) Form1->RadioButton3Click();
    if (shift == 4) Form1->RadioButton4Click();
}

// Adds a record through "Добавить"; returns the messages shown.
QStringList add(const Entry& e, int shift = 1, bool* stayedOpen = nullptr) {
    showDay(e.day, shift);
    ui::Script s;
    s.onModal(Form11, [&] {
        fill(e);
        if (stayedOpen) *stayedOpen = Form11->isVisible();
    });
    Form1->Button1Click();
    return s.texts();
}

// Changes the selected record of the journal through "Изменить".
QStringList change(int row, const std::function<void()>& edit, bool* stayedOpen = nullptr) {
    // The row index is the journal grid's current order for the shown day and shift. The edit
    // callback runs before "Запись".
    Form1->DBGrid2->selectRow(row);
    ui::Script s;
    s.onModal(Form11, [&] {
        edit();
        Form11->Button1->click();
        if (stayedOpen) *stayedOpen = Form11->isVisible();
    });
    Form1->Button2Click();
    return s.texts();
}

// concat_ws joins the listed columns of each timesheet row with '/' and skips nulls, and
// string_agg joins rows with a space. For example, a row with smena 1, d5 8 and d6 null gives
// "1/8" for "smena, d5" and "8" for the default list. The days text is pasted into the SQL as a
// column list.
QString cells(int worker, int shift, const QString& days = "d5, d6") {
    return fixture::scalar(
        QString("select string_agg(concat_ws('/', %1), ' ') from accounts_dep.h_tabel "
                "where w_id=%2 and smena=%3 and month=3 and year=2024")
            .arg(days)
            .arg(worker)
            .arg(shift));
}
} // namespace

// Qt Test runs the private slots as test functions. initTestCase runs once, init runs before each
// function and each data row, and each *_data slot supplies the rows of the function with the same
// name.
class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void roadWithPicks();
    void postingFollowsRecords();
    void validation_data();
    void validation();
    void outOfRange_data();
    void outOfRange();
    void priceAndSum();
    void pieceRate_data();
    void pieceRate();
    void basePriceAfterSearch();
    void dayOffAndShiftPrices();
    void acceptance();
    void deletion_data();
    void deletion();
    void postingFailureKeepsNothing();
    void goneMeanwhile_data();
    void goneMeanwhile();
    void changeOfDeletedRecord();
    void deletionOfMovedRecord();
    void changeOverAnotherChange_data();
    void changeOverAnotherChange();
    void concurrentPostingMakesOneRow();
    void farDateAsked_data();
    void farDateAsked();
    void typedQuantity_data();
    void typedQuantity();
};

void RecordsTest::initTestCase() {
    // Every test works on one database built from the department script. Starting the program must
    // show no messages.
    fixture::createDatabase(fixture::departmentSql());
    QCOMPARE(fixture::startProgram(), QStringList());
    Form1->UserText = "7093";
    // The list queries are given the mark parameter once here, so every later read of a shift list
    // shows accepted and unaccepted records alike.
    for (int shift = 1; shift <= 4; ++shift) // as the login sets them: every mark is listed
        DataModule6->smenaQuery(shift).setParam("ok", QString("ta"));
}

void RecordsTest::init() {
    // Records and timesheet rows are cleared before each function and data row, so counts such as
    // "count(*) = 1" start from an empty journal.
    fixture::exec("delete from accounts_dep.smena; delete from accounts_dep.h_tabel;");
    // The day-off box is reset because showDay on a Saturday ticks it, and a leftover tick would
    // double the next prices.
    Form1->CBox1->setChecked(false);
}

void RecordsTest::roadWithPicks() {
    // "Добавить" → pick the worker → pick the operation → quantities → "Запись", on a
    // Saturday in overtime: the lowest price 10 × 2 × 1.5
    const QDate saturday(2024, 3, 9);
    // A Saturday in shift 4. The journal ticks the day-off box itself, which the editor's price
    // then uses.
    showDay(saturday, 4);
    QVERIFY(Form1->CBox1->isChecked());
    // Three modal handlers are queued: the worker list (opened by Button3 in the editor), the
    // operation list (Button4), and the editor itself. Each runs when its window opens, so the
    // editor's handler drives the other two.
    ui::Script s;
    s.onModal(Form5, [] {
        Form5->Edit1->setText("пЕТ"); // the search narrows to Петров
        QCOMPARE(Form5->DBGrid1->model()->rowCount(), 1);
        Form5->Button2Click();
    });
    s.onModal(Form4, [] {
        Form4->DBGrid1->selectRow(0); // СТ-100, Сварка
        Form4->Button2Click();
    });
    s.onModal(Form11, [] {
        Form11->Button3->click();
        Form11->Button4->click();
        QCOMPARE(Form11->Edit1->text(), QString("Петров П.П."));
        QCOMPARE(Form11->Edit2->text(), QString("СТ-100; Сварка; Готовая продукция"));
        // Edit8 holds the base price and Edit7 the final one: 10 × 2 for the day off × 1.5 for
        // overtime gives 30.
        QCOMPARE(Form11->Edit8->text(), QString("10"));
        QCOMPARE(Form11->Edit7->text(), QString("30"));
        Form11->Edit3->setText("12");
        Form11->Edit4->setText("2");
        Form11->Edit6->setText("5");
        // Recompute is called explicitly so that Edit9 reflects the typed quantities before it is
        // compared.
        Form11->Recompute();
        QCOMPARE(Form11->Edit9->text(), QString("300.00")); // what is paid: (12 − 2) × 30
        Form11->Button1->click();
    });
    Form1->Button1Click();
    QCOMPARE(s.texts(), QStringList());
    // Smena4 is the overtime list, which the record must join after the save.
    QCOMPARE(DataModule6->Smena4.recordCount(), 1);
    QCOMPARE(DataModule6->Smena4.asText("fio"), QString("Петров П.П."));
    QCOMPARE(DataModule6->Smena4.asText("summa"), QString("300")); // (12 − 2) × 30
    // Hours land in the column of the record's day, d9 for the 9th, in the row of the picked
    // worker (id 2) and shift 4.
    QCOMPARE(fixture::scalar("select d9 from accounts_dep.h_tabel where w_id=2 and smena=4 and "
                             "month=3 and year=2024"),
             QString("5"));
}

void RecordsTest::postingFollowsRecords() {
    // first record inserts the row
    QCOMPARE(add(Entry{}), QStringList());
    // The new timesheet row carries its shift (1) and the 8 hours in d5.
    QCOMPARE(cells(1, 1, "smena, d5"), QString("1/8"));
    // Only the record's own day is written; no neighbouring day column gets a value.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel where d4 is not null"),
             QString("0"));
    QCOMPARE(DataModule6->Smena1.recordCount(), 1);
    QCOMPARE(DataModule6->Smena1.asText("summa"), QString("100"));
    // A new record starts unaccepted ("no"), and vvod holds the entry date, not the record's day.
    QCOMPARE(DataModule6->Smena1.asText("ok"), QString("no"));
    QCOMPARE(DataModule6->Smena1.asText("vvod"), QDate::currentDate().toString("dd.MM.yyyy"));

    // a second record of the day sums, it does not add up increments
    Entry second;
    // A painting operation, so a colour is needed; it is a different operation from the first
    // record, so no duplicate.
    second.oper = 2;
    second.product = 102;
    second.operText = "ШК-200; Покраска; Заготовки";
    second.colour = "1015";
    second.hours = "3";
    QCOMPARE(add(second), QStringList());
    // Hours of one day are summed from the records, 8 + 3 = 11, and d6 stays null, so cells shows
    // just "11".
    QCOMPARE(cells(1, 1), QString("11"));

    // a change re-sums: the welding record (row 1, sorted by mark) from 8 to 6 hours
    QCOMPARE(DataModule6->Smena1.asText("marka"), QString("СТ-100"));
    QCOMPARE(change(0, [] { Form11->Edit6->setText("6"); }), QStringList());
    // The day is re-summed rather than adjusted by a difference: 6 + 3 = 9.
    QCOMPARE(cells(1, 1), QString("9"));

    // moving it to the 6th fixes both days
    QCOMPARE(change(0, [] { Form11->DTimeP->setDate(QDate(2024, 3, 6)); }), QStringList());
    // The 5th keeps only the painting's 3 hours, and d6 gets the moved record's 6 hours.
    QCOMPARE(cells(1, 1), QString("3/6"));
    QCOMPARE(DataModule6->Smena1.recordCount(), 1); // it has left the list of the 5th

    // giving the painting record to another worker empties the first worker's day
    showDay(March5, 1);
    QCOMPARE(change(0,
                    [] {
                        // WorkerId and the name box are set together, as a pick from the worker
                        // list would set them.
                        Form11->WorkerId = 2;
                        Form11->Edit1->setText("Петров П.П.");
                    }),
             QStringList());
    // Worker 1's d5 becomes 0, not null: the row stays and the 6th keeps its 6 hours.
    QCOMPARE(cells(1, 1), QString("0/6"));
    QCOMPARE(cells(2, 1, "d5"), QString("3"));

    // overtime goes to its own row
    Entry overtime;
    overtime.hours = "2";
    QCOMPARE(add(overtime, 4), QStringList());
    // Overtime gets its own row with smena 4, and the shift-1 row of the same worker and day is
    // untouched. That makes three rows in all: worker 1 shift 1, worker 2 shift 1 and worker 1
    // shift 4.
    QCOMPARE(cells(1, 4, "smena, d5"), QString("4/2"));
    QCOMPARE(cells(1, 1), QString("0/6"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("3"));
}

void RecordsTest::validation_data() {
    // field names the Entry member to change, value is what goes into it, and an empty message
    // means the record must be saved.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no worker") << "name"
                               << ""
                               << "Все поля должны быть заполнены! Не заполнено: ФИО.";
    QTest::newRow("no operation") << "oper"
                                  << ""
                                  << "Все поля должны быть заполнены! Не заполнено: Операция.";
    // A lone space counts as an empty quantity.
    QTest::newRow("no quantity") << "qty"
                                 << " "
                                 << "Все поля должны быть заполнены! Не заполнено: Кол-во.";
    QTest::newRow("no hours") << "hours"
                              << ""
                              << "Все поля должны быть заполнены! Не заполнено: Время.";
    // When several boxes are empty, all of them are named in one message.
    QTest::newRow("no quantity nor hours")
        << "qtyHours"
        << ""
        << "Все поля должны быть заполнены! Не заполнено: Кол-во, Время.";
    QTest::newRow("painting without colour")
        << "colour"
        << ""
        << "Все поля должны быть заполнены! Не заполнено: Цвет.";
    // The same operation, day, worker and colour as the record already saved make a duplicate.
    QTest::newRow("same colour") << "colour"
                                 << "1015"
                                 << "Позиция с такими параметрами уже заведена!";
    QTest::newRow("another colour") << "colour"
                                    << "3020"
                                    << "";
    QTest::newRow("another day") << "day"
                                 << ""
                                 << "";
    // rejects pay nothing: more of them than pieces would pay a negative sum
    QTest::newRow("rejects above quantity")
        << "rejects"
        << "11"
        << "Поле «Брак» (11) не может быть больше поля «Кол-во» (10).";
    // Equal rejects are allowed: they pay a sum of zero, not a negative one.
    QTest::newRow("rejects equal to quantity") << "rejects"
                                               << "10"
                                               << "";
}

void RecordsTest::validation() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Entry painting;
    painting.oper = 2;
    painting.product = 102;
    painting.operText = "ШК-200; Покраска; Заготовки";
    painting.colour = "1015";
    // A painting record with colour 1015 and 8 hours is saved first, so each row has something to
    // collide with.
    QCOMPARE(add(painting), QStringList());

    // The copy differs from the saved record only in the field under test, so the expected message
    // comes from that field alone.
    Entry e = painting;
    if (field == "name") e.name = value;
    if (field == "oper") e.operText = value;
    if (field == "qty") e.qty = value;
    if (field == "hours") e.hours = value;
    if (field == "qtyHours") e.qty = e.hours = value;
    if (field == "colour") e.colour = value;
    if (field == "rejects") {
        e.rejects = value;
        // The rejects rows also change the colour, so the duplicate check cannot answer before the
        // rejects check.
        e.colour = "7035";
    }
    // The 6th: the same record on another day is no duplicate.
    if (field == "day") e.day = March5.addDays(1);
    bool open = false;
    const QStringList shown = add(e, 1, &open);
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(open, !message.isEmpty()); // refused input stays in the editor
    // A saved row makes two records; a refused one leaves only the first.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"),
             message.isEmpty() ? QString("2") : QString("1"));
    // A refusal keeps the typed quantity in the box, so the user can correct it instead of
    // retyping.
    if (!message.isEmpty()) QCOMPARE(Form11->Edit3->text(), e.qty);

    // an unchanged change is no duplicate of itself
    showDay(March5, 1);
    // Saving the first record unchanged must not find itself as its own duplicate.
    QCOMPARE(change(0, [] {}), QStringList());
}

void RecordsTest::outOfRange_data() {
    // what reaches a box, typed or not, is checked against the column it feeds before any
    // statement; stored: kol_vo/brak/time/color of a record the box let through
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    // 2147483647 is the largest 32-bit integer, and the next row tries one above it.
    const QString qty = "Поле «Кол-во»: нужно число от 0 до 2147483647.";
    QTest::newRow("quantity above an integer") << "qty"
                                               << "2147483648" << qty << "";
    QTest::newRow("quantity with a comma") << "qty"
                                           << "12,5" << qty << "";
    QTest::newRow("quantity ending a statement") << "qty"
                                                 << "5)--" << qty << "";
    QTest::newRow("quantity inf") << "qty"
                                  << "inf" << qty << "";
    // A dot fraction passes the box, and kol_vo keeps it as 12.5, although the message for refused
    // quantities asks for a number.
    QTest::newRow("quantity stored with a fraction") << "qty"
                                                     << "12.5"
                                                     << ""
                                                     << "12.5/0/8/1015";
    // 32767 is the largest smallint, and this row is one above it.
    QTest::newRow("rejects above a smallint") << "rejects"
                                              << "32768"
                                              << "Поле «Брак»: нужно целое число от 0 до 32767."
                                              << "";
    const QString hours = "Поле «Время»: нужно целое число часов от 0 до 24.";
    QTest::newRow("hours above a day") << "hours"
                                       << "25" << hours << "";
    QTest::newRow("hours above a cell") << "hours"
                                        << "40000" << hours << "";
    QTest::newRow("hours of 20 digits") << "hours"
                                        << "99999999999999999999" << hours << "";
    // Exactly 24 hours is the upper bound that is still accepted.
    QTest::newRow("most hours of a day") << "hours"
                                         << "24"
                                         << ""
                                         << "10/0/24/1015";
    // The inserted record already holds 8 hours, and 8 + 17 = 25 is over 24. The message names the
    // 8 hours present and the 16 still allowed.
    QTest::newRow("day's hours above a day")
        << "dayHours"
        << "17"
        << "Поле «Время»: за день в ячейке табеля набирается больше 24 ч. Ничего не сохранено. "
           "За этот день в ячейке уже 8 ч, можно добавить не больше 16 ч."
        << "";
    const QString colour = "Поле «Цвет»: нужен номер от 0 до 2147483647.";
    QTest::newRow("colour of 20 digits") << "colour"
                                         << "12345678901234567890" << colour << "";
    QTest::newRow("colour above an integer") << "colour"
                                             << "2147483648" << colour << "";
    // The largest 32-bit value is still stored as the colour.
    QTest::newRow("largest colour") << "colour"
                                    << "2147483647"
                                    << ""
                                    << "10/0/8/2147483647";
    // The value column only labels this row; outOfRange puts infinity into the price itself.
    QTest::newRow("price of no number")
        << "price"
        << "inf"
        << "Поле «Цена итог»: цена операции не число, проверьте её нормы."
        << "";
}

void RecordsTest::outOfRange() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Entry e;
    e.oper = 2;
    e.product = 102;
    e.operText = "ШК-200; Покраска; Заготовки";
    e.colour = "1015";
    if (field == "qty") e.qty = value;
    if (field == "rejects") e.rejects = value;
    if (field == "hours") e.hours = value;
    if (field == "colour") e.colour = value;
    // Infinity reaches the editor as the price the operation pick hands over.
    if (field == "price") e.price = qInf();
    int before = 0;
    if (field == "dayHours") { // another record of the day holds 8 hours already
        // The record is inserted straight into smena, so h_tabel stays empty. That lets the "no
        // timesheet row" check below hold on refusal as well.
        fixture::exec("insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, "
                      "kol_vo, brak, time, color, ok) values ('2024-03-05', 1, 1, 101, 1, 10, "
                      "1, 0, 8, 0, 'no')");
        e.hours = value;
        // The inserted record is counted, so the expected total is this plus one only when the
        // save passes.
        before = 1;
    }
    bool open = false;
    const QStringList shown = add(e, 1, &open);
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(open, !message.isEmpty());
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena").toInt(),
             before + (message.isEmpty() ? 1 : 0));
    if (message.isEmpty())
        QTEST(fixture::scalar("select concat_ws('/', kol_vo, brak, time, color) from "
                              "accounts_dep.smena"),
              "stored");
    else
        QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("0"));
    // A refused editor stays open; cancelling it lets the next data row start with a closed
    // editor.
    if (open) Form11->Button2Click();
}

void RecordsTest::priceAndSum() {
    Entry third;
    third.price = 1.0 / 3;
    third.qty = "3";
    QCOMPARE(add(third), QStringList());
    // cena keeps four decimals, so a price of 1/3 is stored as 0.3333.
    QCOMPARE(fixture::scalar("select cena from accounts_dep.smena"), QString("0.3333"));

    ui::Script s;
    s.onModal(Form11, [] {
        // Price is set directly instead of through the operation list.
        Form11->Price = 12.5;
        Form11->Edit3->setText("10");
        Form11->Recompute();
        // The sum shows two decimals (12.5 × 10 = 125.00), and the final price shows without
        // trailing zeros.
        QCOMPARE(Form11->Edit9->text(), QString("125.00"));
        QCOMPARE(Form11->Edit7->text(), QString("12.5"));
        Form11->Edit3->setText("");
        Form11->Edit6->setText("");
        Form11->Recompute();
        // Recompute turns emptied quantity and hours boxes into "0".
        QCOMPARE(Form11->Edit3->text(), QString("0"));
        QCOMPARE(Form11->Edit6->text(), QString("0"));
        Form11->Button2Click();
    });
    // The editor is opened and cancelled here, but its widgets stay reachable, so the calls below
    // drive the closed window directly.
    Form1->Button1Click();
    // the colour box follows the operation: enabled for painting only
    Form11->Edit2->setText("ШК-200; Покраска порошковая; Заготовки");
    Form11->updateColourBox();
    QVERIFY(Form11->Edit5->isEnabled() && Form11->Label6->isEnabled());
    Form11->Edit5->setText("12");
    Form11->Edit2->setText("СТ-100; Сварка; Готовая продукция");
    Form11->updateColourBox();
    // Leaving painting both disables the colour box and clears it, so no old colour goes with a
    // welding record.
    QVERIFY(!Form11->Edit5->isEnabled() && Form11->Edit5->text().isEmpty());
    // whole numbers only, a refused key says so beside its box
    for (QLineEdit* box : {Form11->Edit3, Form11->Edit4, Form11->Edit5, Form11->Edit6})
        QVERIFY2(ui::hintOf(box), qPrintable(box->objectName()));
    Form11->Edit3->clear();
    QTest::keyClicks(Form11->Edit3, "1,");
    // The comma key is refused, so "1" remains and the hint beside the box becomes visible.
    QCOMPARE(Form11->Edit3->text(), QString("1"));
    QVERIFY(ui::hintOf(Form11->Edit3)->isVisibleTo(Form11));
}

void RecordsTest::pieceRate_data() {
    // From a base of 10: a day off doubles the price, shift 3 multiplies it by 1.2 and overtime by
    // 1.5, while shifts 1 and 2 leave it. The factors multiply, so a day off in overtime gives 10
    // × 2 × 1.5 = 30.
    QTest::addColumn<bool>("dayOff");
    QTest::addColumn<int>("shift");
    QTest::addColumn<double>("price");
    QTest::newRow("ordinary day, shift 1") << false << 1 << 10.0;
    QTest::newRow("ordinary day, shift 2") << false << 2 << 10.0;
    QTest::newRow("day off, shift 1") << true << 1 << 20.0;
    QTest::newRow("ordinary day, shift 3") << false << 3 << 12.0;
    QTest::newRow("day off, shift 3") << true << 3 << 24.0;
    QTest::newRow("day off, overtime") << true << 4 << 30.0;
    QTest::newRow("ordinary day, overtime") << false << 4 << 15.0;
}

void RecordsTest::pieceRate() {
    QFETCH(bool, dayOff);
    QFETCH(int, shift);
    QFETCH(double, price);
    // The products involve 1.2 and 1.5, so the result is compared with qFuzzyCompare rather than
    // ==.
    QVERIFY(qFuzzyCompare(journal::pieceRate(10, dayOff, shift), price));
}

void RecordsTest::basePriceAfterSearch() {
    // the painting operation is found through the list's search, and is not its first row
    showDay(March5, 3);
    ui::Script s;
    s.onModal(Form4, [] {
        // The search "ШК" narrows the grid, so row 0 of the narrowed grid is not row 0 of the full
        // list. The prices must come from the found row.
        Form4->Edit1->setText("ШК");
        Form4->DBGrid1->selectRow(0);
        Form4->Button2Click();
    });
    s.onModal(Form11, [] {
        Form11->Button4->click();
        QCOMPARE(Form11->Edit2->text(), QString("ШК-200; Покраска; Заготовки"));
        QCOMPARE(Form11->Edit8->text(), QString("20"));
        // A base of 20 in shift 3 on an ordinary day gives 20 × 1.2 = 24.
        QCOMPARE(Form11->Edit7->text(), QString("24")); // × 1.2 in shift 3
        QVERIFY(Form11->Edit5->isEnabled());
        Form11->Button2Click();
    });
    Form1->Button1Click();
    QCOMPARE(s.texts(), QStringList());
}

void RecordsTest::dayOffAndShiftPrices() {
    // "Изменить" fills the editor from the record, including its base and final price
    Entry e;
    e.price = 30; // 10 on a day off in overtime: × 2 × 1.5
    QCOMPARE(add(e, 4), QStringList());
    ui::Script s;
    s.onModal(Form11, [] {
        QCOMPARE(Form11->windowTitle(), QString("Изменение данных о позиции (11)"));
        QCOMPARE(Form11->Edit7->text(), QString("30"));
        QCOMPARE(Form11->Edit8->text(), QString("10"));
        // The sum is quantity × final price: 10 × 30 = 300.00.
        QCOMPARE(Form11->Edit9->text(), QString("300.00"));
        QCOMPARE(Form11->Edit2->text(), QString("СТ-100; Сварка; Готовая продукция"));
        QCOMPARE(Form11->Edit1->text(), QString("Иванов И.И."));
        QVERIFY(!Form11->Edit5->isEnabled());
        Form11->Button2Click();
    });
    Form1->Button2Click();
    // Opening for change shows only the editor, with no message before it.
    QCOMPARE(s.shown().size(), 1);
}

void RecordsTest::acceptance() {
    Entry a, b;
    b.worker = 3;
    b.name = "О'Нил Д.Р.";
    QCOMPARE(add(a), QStringList());
    QCOMPARE(add(b), QStringList());
    data::Query& q = DataModule6->Smena1;
    // The list puts worker 3's record after worker 1's, so it is row 1.
    Form1->DBGrid2->selectRow(1); // О'Нил, after Иванов
    // A double click flips the mark between "no" and "ok" and keeps the current row.
    Form1->DBGrid2DblClick();
    QCOMPARE(q.recNo(), 2); // stays on the record
    QCOMPARE(q.asText("ok"), QString("ok"));
    // An accepted record's mark is drawn in green.
    QCOMPARE(Form1->DBGrid2->cellStyle(1, "ok").text.value(), QColor(0, 128, 0));
    Form1->DBGrid2DblClick();
    QCOMPARE(q.asText("ok"), QString("no"));
    // A mark value other than "ok" or "no" is written outside the program, and Button8 re-reads
    // the list so it shows that value.
    fixture::exec("update accounts_dep.smena set ok='да' where w_id=1");
    Form1->Button8Click();
    Form1->DBGrid2->selectRow(0);
    Form1->DBGrid2DblClick();
    // A double click on such a mark sets it to "no".
    QCOMPARE(q.asText("ok"), QString("no"));

    // neither the data-entry nor the report-only role accepts: acceptance changes what is paid
    for (data::Role role : {data::Role::DataEntry, data::Role::ReportOnly}) {
        data::setRole(role);
        // In these roles the double click leaves the mark as it is, and a direct markRecord call
        // throws DbError as well.
        Form1->DBGrid2DblClick();
        QCOMPARE(q.asText("ok"), QString("no"));
        QVERIFY_THROWS_EXCEPTION(data::DbError,
                                 journal::markRecord(DataModule6->Control, q.asInt("id"), "ok"));
    }
    // The full role is restored so later tests are not run under a limited role.
    data::setRole(data::Role::Full);

    showDay(March5.addDays(1), 1); // an empty list: nothing happens
    Form1->DBGrid2DblClick();
    // Both records end as "no": worker 1's from the double click after the re-read, worker 3's
    // from the second click.
    QCOMPARE(fixture::scalar("select string_agg(ok, ',' order by w_id) from accounts_dep.smena"),
             QString("no,no"));
}

void RecordsTest::deletion_data() {
    // yes answers the first deletion question. left is the records remaining and cell is worker
    // 1's d5 after it: deleting the 8-hour welding leaves the painting's 3 hours, and No keeps 8 +
    // 3 = 11.
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("cell");
    QTest::newRow("yes, one of two") << true << "1"
                                     << "3";
    QTest::newRow("no") << false << "2"
                        << "11";
}

void RecordsTest::deletion() {
    QFETCH(bool, yes);
    Entry a, b;
    b.oper = 2;
    b.product = 102;
    b.operText = "ШК-200; Покраска; Заготовки";
    b.colour = "1";
    b.hours = "3";
    QCOMPARE(add(a), QStringList());
    QCOMPARE(add(b), QStringList());
    Form1->DBGrid2->selectRow(0); // СТ-100, 8 hours
    ui::Script s;
    s.answer(yes);
    Form1->Button3Click();
    // the record named as the journal shows it, and Enter answers No
    QCOMPARE(s.texts(), QStringList{"Удалить позицию из списка?\nИванов И.И. — СТ-100; Сварка; "
                                    "Готовая продукция — 05.03.2024"});
    // The question has its own caption, is a question kind, and has No as its default button.
    QCOMPARE(s.shown().first().caption, QString("Удаление"));
    QCOMPARE(s.shown().first().kind, ui::Script::Kind::Question);
    QCOMPARE(s.shown().first().defaultButton, QMessageBox::No);
    // a painting names its colour
    s.clear();
    // After a Yes the welding record is gone and the painting record is row 0; after a No it is
    // still row 1.
    Form1->DBGrid2->selectRow(yes ? 0 : 1);
    s.answer(false);
    Form1->Button3Click();
    QCOMPARE(s.texts(), QStringList{"Удалить позицию из списка?\nИванов И.И. — ШК-200; Покраска; "
                                    "Заготовки, цвет 1 — 05.03.2024"});
    QTEST(fixture::scalar("select count(*) from accounts_dep.smena"), "left");
    QTEST(cells(1, 1, "d5"), "cell");
    QCOMPARE(DataModule6->Smena1.recordCount(), yes ? 1 : 2);
    if (yes) {
        // the last record of the day leaves 0; the other days of the row stay
        fixture::exec("update accounts_dep.h_tabel set d9=7");
        s.answer(true);
        Form1->Button3Click();
        // Deleting the last record of the 5th writes 0 in d5, and d9 keeps its 7.
        QCOMPARE(cells(1, 1, "d5, d9"), QString("0/7"));
        // an empty list asks nothing
        Form1->Button3Click();
        // Only the two questions since clear are there; the third click on an empty list asked
        // nothing.
        QCOMPARE(s.texts().size(), 2);
    }
}

void RecordsTest::postingFailureKeepsNothing() {
    // the timesheet refuses this worker's row, as a failing server would
    fixture::exec(R"(
        create function accounts_dep.refuse() returns trigger language plpgsql as
        $$ begin raise exception 'timesheet is locked'; end $$;
        create trigger refuse before insert or update on accounts_dep.h_tabel
        for each row when (new.w_id = 3) execute function accounts_dep.refuse();)");
    Entry e;
    e.worker = 3;
    e.name = "О'Нил Д.Р.";
    bool open = false;
    const QStringList shown = add(e, 1, &open);
    // The server's own error text is shown to the user.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("timesheet is locked"), qPrintable(shown.first()));
    QVERIFY(open);
    // Neither the record nor a timesheet row remains: both were written in one transaction, and it
    // was rolled back.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"), QString("0"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("0"));
    // No transaction is left open on the program's connection after the failure.
    QVERIFY(!DataModule6->ADO_DB.inTransaction());
    QCOMPARE(Form11->Edit1->text(), QString("О'Нил Д.Р."));

    // once the server takes it, the same input is saved, not refused as a duplicate
    fixture::exec("drop trigger refuse on accounts_dep.h_tabel");
    ui::Script s;
    // The refused editor is still open with the same input, so pressing "Запись" again retries it.
    // It must save rather than meet a leftover duplicate.
    Form11->Button1->click();
    QCOMPARE(s.texts(), QStringList());
    QVERIFY(!Form11->isVisible());
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"), QString("1"));
    QCOMPARE(cells(3, 1, "d5"), QString("8"));

    // deleting and recomputing fail together too
    fixture::exec("create trigger refuse before insert or update on accounts_dep.h_tabel "
                  "for each row when (new.w_id = 3) execute function accounts_dep.refuse()");
    showDay(March5, 1);
    s.answer(true);
    // A deletion that fails on the timesheet leaves the record and its 8 hours as they were.
    Form1->Button3->click();
    QVERIFY(s.texts().last().contains("timesheet is locked"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"), QString("1"));
    QCOMPARE(cells(3, 1, "d5"), QString("8"));
    // The trigger and function are dropped so no later test meets the refusal.
    fixture::exec(
        "drop trigger refuse on accounts_dep.h_tabel; drop function accounts_dep.refuse()");
}

void RecordsTest::goneMeanwhile_data() {
    // the worker or operation picked is deleted by another copy before "Запись"
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("message");
    QTest::newRow("worker") << "insert into accounts_dep.person(id, fio) values (9, 'Временный')"
                            << "delete from accounts_dep.person where id=9"
                            << journal::refusalText(journal::WriteResult::WorkerGone);
    QTest::newRow("operation")
        << "insert into accounts_dep.oper(id, vid, naimen, i_id, cena_new) values (9, 1, 1, "
           "101, 0)"
        << "delete from accounts_dep.oper where id=9"
        << journal::refusalText(journal::WriteResult::OperationGone);
}

void RecordsTest::goneMeanwhile() {
    QFETCH(QString, made);
    QFETCH(QString, deleted);
    QFETCH(QString, message);
    fixture::exec(made);
    Entry e;
    // Only the member matching the made row points at id 9; the other stays at the default.
    if (made.contains("person"))
        e.worker = 9;
    else
        e.oper = 9;
    showDay(e.day, 1);
    ui::Script s;
    bool open = false;
    s.onModal(Form11, [&] {
        // Deleting before fill means the pick still names id 9, and the write must find it gone.
        fixture::exec(deleted);
        fill(e);
        open = Form11->isVisible();
    });
    Form1->Button1Click();
    QCOMPARE(s.texts(), QStringList{message});
    QVERIFY(open);
    // The refused write leaves neither a record nor a timesheet row.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"), QString("0"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.h_tabel"), QString("0"));
    Form11->Button2Click();
}

void RecordsTest::changeOfDeletedRecord() {
    QCOMPARE(add(Entry{}), QStringList());
    bool open = false;
    const QStringList shown = change(
        0,
        [] {
            // The record is deleted under the open editor, after the editor has read it.
            fixture::exec("delete from accounts_dep.smena"); // by another copy
            Form11->Edit6->setText("6");
        },
        &open);
    QCOMPARE(shown, QStringList{"Позиция уже удалена другим пользователем."});
    QVERIFY(open); // with the input
    QCOMPARE(Form11->Edit6->text(), QString("6"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"), QString("0"));
    // The 8 hours stay, since neither this copy's refused change nor the plain delete touched
    // h_tabel.
    QCOMPARE(cells(1, 1, "d5"), QString("8"));      // nothing written by this copy
    // The refusal re-reads the list, which no longer has the record.
    QCOMPARE(DataModule6->Smena1.recordCount(), 0); // the journal shows it gone
    Form11->Button2Click();
}

void RecordsTest::deletionOfMovedRecord() {
    QCOMPARE(add(Entry{}), QStringList());
    const qint64 id = fixture::scalar("select id from accounts_dep.smena").toLongLong();
    QCOMPARE(DataModule6->Smena1.asText("fio"), QString("Иванов И.И."));
    // The record is captured as this copy's list shows it, before anyone else changes it.
    const data::SeenRow seen = journal::seenRecord(DataModule6->Smena1);
    {
        // another copy gives the record to Петров; this copy's list still shows Иванов
        data::Connection c;
        c.setConnectionString(app::connectionString(fixture::databaseName(), "127.0.0.1"));
        c.open();
        // Another connection stands for another copy of the program. The block ends before the
        // deletion, so its work is done first.
        data::Query control(c);
        data::Command command(c);
        journal::RecordInput moved{2, 101, 1, 1, March5, 10, 10, 0, 8, 0};
        // The seen row still matches the stored record, so the other copy's change is written. It
        // moves the record to worker 2.
        QCOMPARE(journal::changeRecord(control, id, moved, seen), journal::WriteResult::Written);
    }
    QCOMPARE(cells(2, 1, "d5"), QString("8"));
    ui::Script s;
    s.answer(true);
    // Deletion compares against the row this copy saw. Since the record now belongs to another
    // worker, it is refused with RecordChanged instead of deleting a record the user never chose.
    Form1->Button3Click();
    // the user chose Иванов's record; Петров's is not deleted in its place
    QCOMPARE(s.texts(), (QStringList{"Удалить позицию из списка?\nИванов И.И. — СТ-100; Сварка; "
                                     "Готовая продукция — 05.03.2024",
                                     journal::refusalText(journal::WriteResult::RecordChanged)}));
    QCOMPARE(fixture::scalar("select w_id from accounts_dep.smena"), QString("2"));
    // The other copy's change re-summed both workers' timesheet days: worker 1 now has 0 and
    // worker 2 has 8.
    QCOMPARE(cells(1, 1, "d5"), QString("0"));
    QCOMPARE(cells(2, 1, "d5"), QString("8"));
    // The refusal re-reads the list, so it now shows the record under worker 2.
    QCOMPARE(DataModule6->Smena1.asText("fio"), QString("Петров П.П.")); // re-read

    // seen as it now is, it is deleted
    s.clear();
    s.answer(true);
    // The record now matches what the list shows, so the same deletion goes through and clears
    // worker 2's day.
    Form1->Button3Click();
    QCOMPARE(s.texts(), QStringList{"Удалить позицию из списка?\nПетров П.П. — СТ-100; Сварка; "
                                    "Готовая продукция — 05.03.2024"});
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena"), QString("0"));
    QCOMPARE(cells(2, 1, "d5"), QString("0"));

    // a record another copy has deleted already: said so, the list re-read
    QCOMPARE(add(Entry{}), QStringList());
    fixture::exec("delete from accounts_dep.smena");
    s.answer(true);
    Form1->Button3Click();
    // The question is still asked first, and the refusal is the last message.
    QCOMPARE(s.texts().last(), QString("Позиция уже удалена другим пользователем."));
    QCOMPARE(DataModule6->Smena1.recordCount(), 0);
}

void RecordsTest::changeOverAnotherChange_data() {
    // another copy saves the same record while this copy has it open in the editor
    QTest::addColumn<QString>("other");
    QTest::newRow("another quantity") << "update accounts_dep.smena set kol_vo=12";
    QTest::newRow("accepted meanwhile") << "update accounts_dep.smena set ok='ok'";
    QTest::newRow("moved to another day") << "update accounts_dep.smena set data='2024-03-06'";
}

void RecordsTest::changeOverAnotherChange() {
    QFETCH(QString, other);
    QCOMPARE(add(Entry{}), QStringList());
    bool open = false;
    const QStringList shown = change(
        0,
        [&] {
            // Runs after the editor has read the record and before its save.
            fixture::exec(other); // by another copy, on its own connection
            Form11->Edit6->setText("6");
        },
        &open);
    QCOMPARE(shown, QStringList{journal::refusalText(journal::WriteResult::RecordChanged)});
    QVERIFY(open); // with the user's input
    QCOMPARE(Form11->Edit6->text(), QString("6"));
    // The refused change wrote nothing: time is still the original 8.
    QCOMPARE(fixture::scalar("select time from accounts_dep.smena"), QString("8"));
    // the journal shows the other change
    const bool moved = other.contains("data=");
    // A record moved to the 6th leaves the re-read list of the 5th.
    QCOMPARE(DataModule6->Smena1.recordCount(), moved ? 0 : 1);
    if (!moved && other.contains("kol_vo"))
        QCOMPARE(DataModule6->Smena1.asText("kol_vo"), QString("12"));

    // saved again on purpose, it goes over the other change
    ui::Script s;
    // The editor is still open with the user's input; pressing "Запись" again writes over the
    // other copy's values.
    Form11->Button1->click();
    QCOMPARE(s.texts(), QStringList());
    QVERIFY(!Form11->isVisible());
    // The user's 6 hours, the editor's quantity 10 and the day of the 5th replace the other copy's
    // quantity, mark or day.
    QCOMPARE(fixture::scalar("select time || ' ' || kol_vo || ' ' || data from accounts_dep.smena"),
             QString("6 10 2024-03-05"));
    QCOMPARE(cells(1, 1, "d5"), QString("6"));
}

void RecordsTest::concurrentPostingMakesOneRow() {
    // two copies save records of one worker, shift and day at once: one timesheet row
    auto input = [](int colour, int hours) {
        journal::RecordInput r;
        r.worker = 1;
        r.product = 101;
        r.operation = 1;
        r.day = March5;
        r.price = 10;
        r.quantity = 1;
        r.colour = colour; // the two records are not equal
        r.hours = hours;
        return r;
    };
    data::Connection& c = DataModule6->ADO_DB;
    // The first write happens inside an open transaction on the program's connection, so its
    // timesheet row stays locked until commit.
    auto* first = new data::Transaction(c);
    // holds the row's lock, its insert not yet visible
    QCOMPARE(journal::addRecord(DataModule6->Control, input(1, 5)), journal::WriteResult::Written);
    journal::WriteResult saved{};
    // The second write runs as another copy with its own connection on another thread.
    fixture::OtherCopy second(
        [&](fixture::Copy& copy) { saved = journal::addRecord(copy.control, input(2, 3)); });
    second.start();
    // The second copy must be waiting on the lock before the first commits, or the race being
    // tested never happens.
    QVERIFY(fixture::waitUntilBlocked(second));
    // Exactly one session is waiting for a lock.
    QCOMPARE(fixture::waitingForLocks(), QString("1"));
    first->commit();
    delete first;
    QVERIFY(second.wait(20000));
    QCOMPARE(second.error, QString());
    QCOMPARE(saved, journal::WriteResult::Written);
    // After the commit the second copy updates the row the first one made instead of inserting
    // another, so there is one row with 5 + 3 = 8 hours.
    QCOMPARE(fixture::scalar("select count(*) || ':' || max(d5) from accounts_dep.h_tabel"),
             QString("1:8"));
}

void RecordsTest::farDateAsked_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("yes");
    // Dates are taken relative to ui::today, the same today the editor measures against.
    const QDate today = ui::today();
    // Exactly a year back is saved without a question, and one more day back is asked about.
    QTest::newRow("a year back") << today.addYears(-1) << false << false;
    QTest::newRow("a year and a day back, No") << today.addYears(-1).addDays(-1) << true << false;
    // A far future year is asked about too; the last two rows answer No and then Yes.
    QTest::newRow("mistyped year, No") << QDate(2062, 6, 15) << true << false;
    QTest::newRow("mistyped year, Yes") << QDate(2062, 6, 15) << true << true;
}

// A record more than a year from today is saved only after a Yes; No leaves the editor
// open with what was typed.
void RecordsTest::farDateAsked() {
    QFETCH(QDate, day);
    QFETCH(bool, asked);
    QFETCH(bool, yes);
    // The count is taken first so the expected count does not depend on earlier rows.
    const QString before = fixture::scalar("select count(*) from accounts_dep.smena");
    Entry e;
    e.day = day;
    e.qty = "7";
    showDay(day, 1);
    bool open = false;
    ui::Script s;
    s.answer(yes);
    s.onModal(Form11, [&] {
        fill(e);
        open = Form11->isVisible();
    });
    Form1->Button1Click();
    // messages counts only message boxes, not the editor window.
    QCOMPARE(s.messages().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(s.messages().first().kind, ui::Script::Kind::Question);
        // The question names the record's date.
        QVERIFY(s.texts().first().contains(day.toString("dd.MM.yyyy")));
    }
    const bool saved = !asked || yes;
    QCOMPARE(open, !saved);
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena").toInt(),
             before.toInt() + (saved ? 1 : 0));
    if (!saved) {
        QCOMPARE(Form11->Edit3->text(), QString("7"));
        QCOMPARE(Form11->DTimeP->date(), day);
    }
    // The row's record is removed by its day, so a Yes row leaves nothing behind.
    fixture::exec("delete from accounts_dep.smena where data='" + day.toString(Qt::ISODate) + "'");
}

// QTEST_MAIN makes main run the slots of RecordsTest. The typedQuantity slots defined below belong
// to the same class.
QTEST_MAIN(RecordsTest)
#include "tst_records.moc"

void RecordsTest::typedQuantity_data() {
    // typed is entered key by key, pasted goes through the clipboard with the paste shortcut, tab
    // presses Tab afterwards, and shown is both the box text and the stored kol_vo.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("tab");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1,5") << "1,5" << QString() << false << "1";
    QTest::newRow("1.5") << "1.5" << QString() << false << "1";
    QTest::newRow("1,5 then Tab") << "1,5" << QString() << true << "1";
    // The paste "12 шт" is refused as a whole, so the "3" typed before it stays.
    QTest::newRow("a paste of 12 шт") << "3"
                                      << "12 шт" << false << "3";
}

// "Кол-во" typed quickly as the user does: a refused separator or paste leaves what was
// there with the hint beside it, and the record is saved with the quantity shown, never 15.
void RecordsTest::typedQuantity() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(bool, tab);
    QFETCH(QString, shown);
    showDay(March5, 1);
    ui::Script s;
    // hintAfterReopening starts true, so the final check fails if the second handler never ran.
    bool hintShown = false, hintAfterReopening = true;
    QString text;
    QWidget* focus = nullptr;
    s.onModal(Form11, [&] {
        Entry e;
        e.qty = QString();
        TForm11* f = Form11;
        pick(e);
        f->Edit6->setText(e.hours);
        // The window must be active for typed keys, Tab and focus to behave as they do for a user.
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->Edit3->setFocus();
        fixture::type(f->Edit3, typed);
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keySequence(f->Edit3, QKeySequence::Paste);
        }
        if (tab) QTest::keyClick(f->Edit3, Qt::Key_Tab);
        text = f->Edit3->text();
        focus = QApplication::focusWidget();
        hintShown = ui::hintOf(f->Edit3)->isVisibleTo(f);
        // The record is saved with whatever text the box kept after the typing.
        f->Button1->click();
    });
    // A second handler for the second opening of the editor, where the hint must be gone; it
    // cancels that editor.
    s.onModal(Form11, [&] {
        hintAfterReopening = ui::hintOf(Form11->Edit3)->isVisibleTo(Form11);
        Form11->Button2Click();
    });
    // The first click adds through the first handler; the second reopens the editor for the hint
    // check.
    Form1->Button1Click();
    Form1->Button1Click();
    QCOMPARE(text, shown);
    QVERIFY(hintShown);
    // Tab goes on from "Кол-во" to "Время"
    QCOMPARE(focus, tab ? static_cast<QWidget*>(Form11->Edit6) : Form11->Edit3);
    QCOMPARE(s.texts(), QStringList());
    // The stored quantity equals what the box showed, never the text typed or pasted.
    QCOMPARE(fixture::scalar("select string_agg(kol_vo::text, ' ') from accounts_dep.smena"),
             shown);
    QVERIFY(!hintAfterReopening); // the hint went with the window
}
