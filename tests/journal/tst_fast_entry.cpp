// Typing records quickly: "Повторить запись" in the journal, "Записать и следующую" in the
// editor, and the worker and the operation picked by their numbers; all by the keyboard.
#include "data/data_module.h"
#include "journal/journal_window.h"
#include "journal/record_editor.h"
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
    QCOMPARE(s.texts(),
             QStringList{"Выберите в журнале запись, которую нужно повторить."});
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
        Form11->WorkerId = 2;
        Form11->Edit1->setText("Петров П.П.");
        Form11->OperId = 1;
        Form11->ProductId = 101;
        Form11->Price = 10;
        Form11->Edit2->setText("СТ-100; Сварка; Готовая продукция");
        Form11->updateColourBox();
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
    QCOMPARE(afterSave, (QStringList{"Петров П.П.", "", "", "0", "0", "", "2024-03-06", "2", "2",
                                     "0"}));
    QCOMPARE(tagAfterSave, ui::NewRow);
    QCOMPARE(focusAfterSave, Form11->Button4);
    QCOMPARE(s.texts(), QStringList{"Позиция с такими параметрами уже заведена!"});
    QCOMPARE(afterRefusal, (QStringList{"Петров П.П.", "СТ-100; Сварка; Готовая продукция", "3",
                                        "0", "8", "", "2024-03-06", "2", "2", "1"}));
    QCOMPARE(records(), QString("2 2 1 12 0 8 0 10"));
    // the journal lists the record saved
    QCOMPARE(fixture::column(Form1->DBGrid2, "kol_vo"), QStringList{"12"});
}

QTEST_MAIN(FastEntryTest)
#include "tst_fast_entry.moc"
