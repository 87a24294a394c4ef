// Typing records quickly: "Повторить запись" in the journal, "Записать и следующую" in the
// editor, and the worker and the operation picked by their numbers; all by the keyboard.
#include "data/data_module.h"
#include "journal/journal_window.h"
#include "journal/record_editor.h"
#include "refdata/list_window.h"
#include "refdata/operations_list.h"
#include "refdata/workers_list.h"
#include "testdb.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
const QDate March5(2024, 3, 5); // a Tuesday

// The journal on a day and shift, as the user chose them.
void showDay(const QDate& day, int shift) {
    Form1->DateT->setDate(day);
    Form1->DateTCloseUp();
    QRadioButton* buttons[] = {Form1->RadioButton1, Form1->RadioButton2, Form1->RadioButton3,
                               Form1->RadioButton4};
    buttons[shift - 1]->setChecked(true);
}

// The records of the day, one line each: shift, worker, operation, quantity, rejects, hours,
// colour, price.
QString records() {
    return fixture::scalar(
        "select string_agg(concat_ws(' ', smena, w_id, o_id, kol_vo, brak, time, color, cena), "
        "' | ' order by smena, w_id, o_id, color) from accounts_dep.smena");
}
} // namespace

class FastEntryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void repeatRecord_data();
    void repeatRecord();
    void repeatNeedsARecord();
    void saveAndNext();
    void tabOrder();
    void pickByNumber_data();
    void pickByNumber();
    void typedNeverPicked();

private:
    // The journal active with the focus in its records, the keys going to it.
    void inJournal(fixture::Keyboard& kb, const std::function<void()>& action);
};

void FastEntryTest::initTestCase() {
    fixture::createDatabase(fixture::departmentSql());
    QCOMPARE(fixture::startProgram(), QStringList());
    for (int shift = 1; shift <= 4; ++shift) // as the login sets them: every mark is listed
        DataModule6->smenaQuery(shift).setParam("ok", QString("ta"));
}

void FastEntryTest::cleanupTestCase() {
    Form1->hide();
    fixture::endProgram();
}

void FastEntryTest::init() {
    fixture::exec("delete from accounts_dep.smena; delete from accounts_dep.h_tabel;");
    // shown first: showing it returns it to today
    if (!Form1->isVisible()) Form1->show();
    Form1->CBox1->setChecked(false);
}

void FastEntryTest::inJournal(fixture::Keyboard& kb, const std::function<void()>& action) {
    kb.in(Form1, [&] {
        Form1->DBGrid2->setFocus();
        action();
    });
}

void FastEntryTest::repeatRecord_data() {
    QTest::addColumn<QString>("source"); // the record repeated: its operation, colour, shift
    QTest::addColumn<QString>("colour"); // typed in the repeat
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    // shift 3 prices the welding 10 × 1.2; the repeat carries the record's price
    QTest::newRow("same day, same operation: refused")
        << "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, "
           "time, color, ok, vvod) values ('2024-03-05', 3, 1, 101, 1, 12, 10, 1, 7, 0, 'no', "
           "'2024-03-05')"
        << QString() << "Позиция с такими параметрами уже заведена!"
        << "3 1 1 10 1 7 0 12";
    QTest::newRow("painting in another colour: saved")
        << "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, "
           "time, color, ok, vvod) values ('2024-03-05', 3, 2, 102, 2, 24, 10, 1, 6, 1015, 'no', "
           "'2024-03-05')"
        << "3020" << QString() << "3 2 2 10 1 6 1015 24 | 3 2 2 5 0 6 3020 24";
}

// Ctrl+D on the selected record: the worker, operation, product, shift, hours and price
// carried over, quantity, rejects and colour empty, the focus in "Кол-во"; a new record's
// checks decide.
void FastEntryTest::repeatRecord() {
    QFETCH(QString, source);
    QFETCH(QString, colour);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    fixture::exec(source);
    showDay(March5, 3);
    QCOMPARE(DataModule6->Smena3.recordCount(), 1);
    const QString workerName = DataModule6->Smena3.asText("fio").trimmed();
    const int worker = int(DataModule6->Smena3.asInt("w_id"));
    ui::Script s;
    fixture::Keyboard kb;
    QString title, operation, hours, price, quantity, rejects, colourBox, kept;
    QWidget* focus = nullptr;
    int tag = 0, shift = 0;
    bool stayed = false;
    inJournal(kb, [&] {
        s.onModal(Form11, [&] {
            kb.in(Form11, [&] {
                title = Form11->windowTitle();
                tag = Form11->Tag;
                shift = Form11->Shift;
                QCOMPARE(Form11->Edit1->text(), workerName);
                QCOMPARE(Form11->WorkerId, worker);
                operation = Form11->Edit2->text();
                hours = Form11->Edit6->text();
                price = Form11->Edit7->text();
                quantity = Form11->Edit3->text();
                rejects = Form11->Edit4->text();
                colourBox = Form11->Edit5->text();
                focus = kb.focused();
                kb.type("5");
                if (!colour.isEmpty()) {
                    while (kb.focused() != Form11->Edit5 && kb.keys < 20)
                        kb.press(Qt::Key_Tab);
                    kb.type(colour);
                }
                kb.press(Qt::Key_Return);
                stayed = Form11->isVisible();
                kept = Form11->Edit3->text();
                if (stayed) kb.press(Qt::Key_Escape);
            });
        });
        kb.press(Qt::Key_D, Qt::ControlModifier);
    });
    QCOMPARE(title, QString("Заведение новой позиции (11)"));
    QCOMPARE(tag, ui::NewRow);
    QCOMPARE(shift, 3);
    QCOMPARE(operation, colour.isEmpty() ? QString("СТ-100; Сварка; Готовая продукция")
                                         : QString("ШК-200; Покраска; Заготовки"));
    QCOMPARE(hours, colour.isEmpty() ? QString("7") : QString("6"));
    QCOMPARE(price, colour.isEmpty() ? QString("12") : QString("24"));
    QCOMPARE(quantity, QString());
    QCOMPARE(rejects, QString());
    QCOMPARE(colourBox, QString());
    QCOMPARE(focus, Form11->Edit3);
    QCOMPARE(s.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // a refusal keeps the editor and what was typed
    QCOMPARE(stayed, !message.isEmpty());
    if (stayed) QCOMPARE(kept, QString("5"));
    QCOMPARE(records(), stored);
}

void FastEntryTest::repeatNeedsARecord() {
    showDay(March5, 1);
    QVERIFY(Form1->N31->isEnabled());
    ui::Script s;
    Form1->N31->trigger();
    QCOMPARE(s.texts(), QStringList{"Выберите в журнале запись, которую нужно повторить."});
    // under the rights of "Добавить": a role that may not add may not repeat
    Form1->setWriteRights(false, true, true);
    QVERIFY(!Form1->N31->isEnabled());
    Form1->setWriteRights(true, true, true);
    QVERIFY(Form1->N31->isEnabled());
}

// Ctrl+Enter saves as "Запись" does and keeps the editor for the worker's next record: the
// same worker, day and shift, the rest empty, the focus on the operation; a refusal keeps the
// input.
void FastEntryTest::saveAndNext() {
    const QDate day(2024, 3, 6);
    showDay(day, 2);
    ui::Script s;
    fixture::Keyboard kb;
    QStringList afterSave, afterRefusal;
    QWidget* focusAfterSave = nullptr;
    int tagAfterSave = 0;
    const auto fill = [] {
        // the picks by their lists, as they hand back
        fixture::pickInEditor({.worker = 2, .name = "Петров П.П."});
        Form11->Edit6->setText("8");
    };
    const auto boxes = [] {
        QStringList out;
        for (QLineEdit* e : {Form11->Edit1, Form11->Edit2, Form11->Edit3, Form11->Edit4,
                             Form11->Edit6, Form11->Edit5})
            out << e->text();
        out << Form11->DTimeP->date().toString(Qt::ISODate) << QString::number(Form11->Shift)
            << QString::number(Form11->WorkerId) << QString::number(Form11->OperId);
        return out;
    };
    inJournal(kb, [&] {
        s.onModal(Form11, [&] {
            kb.in(Form11, [&] {
                fill();
                Form11->Edit3->setFocus();
                kb.type("12");
                kb.press(Qt::Key_Return, Qt::ControlModifier);
                QVERIFY(Form11->isVisible());
                afterSave = boxes();
                tagAfterSave = Form11->Tag;
                focusAfterSave = kb.focused();
                // the same record again: refused, the input stays
                fill();
                Form11->Edit3->setFocus();
                kb.type("3");
                kb.press(Qt::Key_Return, Qt::ControlModifier);
                QVERIFY(Form11->isVisible());
                afterRefusal = boxes();
                kb.press(Qt::Key_Escape);
                QVERIFY(!Form11->isVisible());
            });
        });
        kb.press(Qt::Key_Insert);
    });
    QCOMPARE(afterSave,
             (QStringList{"Петров П.П.", "", "", "0", "0", "", "2024-03-06", "2", "2", "0"}));
    QCOMPARE(tagAfterSave, ui::NewRow);
    QCOMPARE(focusAfterSave, Form11->Edit2);
    QCOMPARE(s.texts(), QStringList{"Позиция с такими параметрами уже заведена!"});
    QCOMPARE(afterRefusal, (QStringList{"Петров П.П.", "СТ-100; Сварка; Готовая продукция", "3",
                                        "0", "8", "", "2024-03-06", "2", "2", "1"}));
    QCOMPARE(records(), QString("2 2 1 12 0 8 0 10"));
    // the journal lists the record saved
    QCOMPARE(fixture::column(Form1->DBGrid2, "kol_vo"), QStringList{"12"});
}

// Tab goes through the boxes in the order a record is typed: the worker, the operation, the
// quantity, the hours, the colour (painting only), the rejects, the day, the buttons.
void FastEntryTest::tabOrder() {
    showDay(March5, 1);
    ui::Script s;
    fixture::Keyboard kb;
    QList<QWidget*> order;
    inJournal(kb, [&] {
        s.onModal(Form11, [&] {
            kb.in(Form11, [&] {
                order << kb.focused();
                // the date box takes Tab from its day to its month and year
                for (int n = 0; n < 10; ++n) {
                    kb.press(Qt::Key_Tab);
                    if (order.last() != kb.focused()) order << kb.focused();
                }
                kb.press(Qt::Key_Escape);
            });
        });
        kb.press(Qt::Key_Insert);
    });
    TForm11* f = Form11;
    QCOMPARE(order, (QList<QWidget*>{f->Edit1, f->Edit2, f->Edit3, f->Edit6, f->Edit4, f->DTimeP,
                                     f->Button1, f->Button5, f->Button2}));
}

void FastEntryTest::pickByNumber_data() {
    QTest::addColumn<bool>("operation"); // the box typed in: the worker's or the operation's
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("listRows");  // the rows of the list that opened; -1: none opened
    QTest::addColumn<QString>("shown"); // the box afterwards
    QTest::addColumn<int>("id");        // WorkerId or OperId
    QTest::addColumn<QString>("price"); // "Цена итог"
    const int enter = Qt::Key_Return, tab = Qt::Key_Tab;
    QTest::newRow("personnel number") << false << "2" << enter << -1 << "Петров П.П." << 2 << "";
    QTest::newRow("personnel number, Tab") << false << "2" << tab << -1 << "Петров П.П." << 2 << "";
    QTest::newRow("start of a name") << false << "сид" << enter << -1 << "Сидоров С.С." << 4 << "";
    QTest::newRow("nobody's number") << false << "9" << enter << 0 << "9" << 0 << "";
    QTest::newRow("nothing typed: the whole list") << false << "" << enter << 4 << "" << 0 << "";
    QTest::newRow("operation's code")
        << true << "1" << enter << -1 << "СТ-100; Сварка; Готовая продукция" << 1 << "10";
    QTest::newRow("part of a mark")
        << true << "шк" << enter << -1 << "ШК-200; Покраска; Заготовки" << 2 << "20";
    QTest::newRow("digits of a mark")
        << true << "100" << enter << -1 << "СТ-100; Сварка; Готовая продукция" << 1 << "10";
    QTest::newRow("no such code") << true << "7" << enter << 0 << "7" << 0 << "0";
    QTest::newRow("two operations: the list") << true << "-" << enter << 2 << "-" << 0 << "0";
}

// A personnel number or an operation's code and Enter (or Tab) pick the one row it finds and
// move on; otherwise the list opens searching for what was typed, and when it is left without
// a choice the box keeps what was typed.
void FastEntryTest::pickByNumber() {
    QFETCH(bool, operation);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, listRows);
    QFETCH(QString, shown);
    QFETCH(int, id);
    QFETCH(QString, price);
    showDay(March5, 1);
    ui::Script s;
    fixture::Keyboard kb;
    refdata::ListWindow* list = operation ? static_cast<refdata::ListWindow*>(Form4)
                                          : static_cast<refdata::ListWindow*>(Form5);
    int rows = -1;
    QString searched;
    if (listRows >= 0)
        s.onModal(list, [&] {
            kb.in(list, [&] {
                rows = list->DBGrid1->model()->rowCount();
                searched = list->Edit1->text();
                kb.press(Qt::Key_Escape);
            });
        });
    QString box;
    int picked = -1;
    QWidget* focus = nullptr;
    QString shownPrice;
    inJournal(kb, [&] {
        s.onModal(Form11, [&] {
            kb.in(Form11, [&] {
                if (operation) {
                    kb.type("1");
                    kb.press(Qt::Key_Return);
                    QCOMPARE(Form11->Edit1->text(), QString("Иванов И.И."));
                }
                kb.type(typed);
                kb.press(key);
                box = (operation ? Form11->Edit2 : Form11->Edit1)->text();
                picked = operation ? Form11->OperId : Form11->WorkerId;
                focus = kb.focused();
                shownPrice = Form11->Edit7->text();
                kb.press(Qt::Key_Escape);
            });
        });
        kb.press(Qt::Key_Insert);
    });
    QCOMPARE(rows, listRows);
    if (listRows >= 0) QCOMPARE(searched, typed);
    QCOMPARE(box, shown);
    QCOMPARE(picked, id);
    QWidget* next = operation ? Form11->Edit3 : Form11->Edit2;
    QWidget* self = operation ? Form11->Edit2 : Form11->Edit1;
    QCOMPARE(focus, id ? next : self);
    if (operation) QCOMPARE(shownPrice, price);
    QCOMPARE(s.texts(), QStringList());
}

// A number typed over the picked worker and never picked is not saved as that worker.
void FastEntryTest::typedNeverPicked() {
    showDay(March5, 1);
    ui::Script s;
    fixture::Keyboard kb;
    bool open = false;
    QString kept;
    inJournal(kb, [&] {
        s.onModal(Form11, [&] {
            kb.in(Form11, [&] {
                kb.type("2");
                kb.press(Qt::Key_Return);
                kb.type("1");
                kb.press(Qt::Key_Return);
                kb.type("5");
                kb.press(Qt::Key_Tab);
                kb.type("8");
                // back to the worker, a number typed, "Запись" clicked
                kb.press(Qt::Key_Backtab, Qt::ShiftModifier);
                kb.press(Qt::Key_Backtab, Qt::ShiftModifier);
                kb.press(Qt::Key_Backtab, Qt::ShiftModifier);
                QCOMPARE(kb.focused(), Form11->Edit1);
                kb.type("3");
                Form11->Button1->click();
                open = Form11->isVisible();
                kept = Form11->Edit1->text();
                kb.press(Qt::Key_Return); // now picked: О'Нил
                QCOMPARE(Form11->Edit1->text(), QString("О'Нил Д.Р."));
                Form11->Button1->click();
            });
        });
        kb.press(Qt::Key_Insert);
    });
    QCOMPARE(s.texts(),
             QStringList{"Работник «3» не выбран: введите табельный номер или начало фамилии и "
                         "нажмите Enter."});
    QVERIFY(open);
    QCOMPARE(kept, QString("3"));
    QCOMPARE(records(), QString("1 3 1 5 0 8 0 10"));
}

QTEST_MAIN(FastEntryTest)
#include "tst_fast_entry.moc"
