// The operations list, the operation editor and the operations export.
#include "../reports/xlsx_file.h"
#include "data/data_module.h"
#include "journal/journal_window.h"
#include "refdata/kinds_list.h"
#include "refdata/norms_window.h"
#include "refdata/operation_editor.h"
#include "refdata/operations_list.h"
#include "refdata/products_list.h"
#include "reports/excel.h"
#include "testdb.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Seed data: two product classes and four goods, one of them with key 3000000000, plus three kinds
// and four operations. Operation 3 has no norm rows. Operation 4 has cena_new 3.5 but a norm price
// of 7. The sequence is set to 100, so new operations take ids from 101, above every seeded id.
const char* Department = R"(
-- the household works' operations are not needed here
DELETE FROM accounts_dep.norm WHERE o_id IN (7777, 7778);
DELETE FROM accounts_dep.oper WHERE id IN (7777, 7778);
INSERT INTO cmn_classifier.item (id, id_classifier, id_level, id_parent, s_code, s_caption) VALUES
 (11, 1, 2, NULL, 'СТ', 'Стеллажи'), (12, 1, 2, NULL, 'ШК', 'Шкафы');
INSERT INTO cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, massa, id_class_item) VALUES
 (101, 'СТ-150', '', 6, 1.5, 11), (102, 'ШК-215', '', 6, 2, 12), (103, 'ПР-300', '', 6, 1, 11),
 (3000000000, 'БГ-1', '', 6, 1, 11);
INSERT INTO accounts_dep.vid_oper (id, vid) VALUES (1, 'Сварка'), (2, 'Покраска'), (3, 'Резка');
INSERT INTO accounts_dep.oper (id, vid, naimen, i_id, cena_new) VALUES
 (1, 1, 0, 101, 0), (2, 2, 1, 102, 0), (3, 3, 0, 103, 0), (4, 1, 1, 101, 3.5);
SELECT setval('accounts_dep.oper_id_seq', 100) \g /dev/null
INSERT INTO accounts_dep.norm (o_id, norma, prize, price) VALUES
 (1, 10, 0, 12.5), (1, 20, 5, 10), (2, 10, 0, 20), (4, 10, 0, 7);
)";

using fixture::column;
using fixture::inBrowse;
} // namespace

// All slots share one database and run in declaration order, and later slots rely on earlier
// writes. The save cases build on each other. exportAll counts the operations that save and
// newOperationThroughPickers added and that deleteOperation left.
class OperationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void browse();
    void pick();
    void namesTakeSpareWidth();
    void search_data();
    void search();
    void save_data();
    void save();
    void newOperationThroughPickers();
    void deleteOperation();
    void exportAll();
    void exportWithoutFolder();
};

void OperationsTest::initTestCase() {
    fixture::createDatabase(QString::fromUtf8(Department));
    QCOMPARE(fixture::startProgram(), QStringList());
}

void OperationsTest::browse() {
    ui::Script s;
    bool seen = false;
    inBrowse(s, Form4, [&] {
        seen = true;
        QCOMPARE(Form4->windowTitle(), QStringLiteral("Операции"));
        QStringList titles;
        for (int i = 0; i < Form4->DBGrid1->columnCount(); ++i)
            if (!Form4->DBGrid1->isColumnHidden(i)) titles << Form4->DBGrid1->column(i).title;
        // the code first: typed in the record editor, it picks the operation
        QCOMPARE(titles,
                 (QStringList{"Код", "Марка", "Опреция", "Цена (min)", "Вид", "Нормы (шт.)"}));
        // an operation without norm rows is not listed
        QCOMPARE(column(Form4->DBGrid1, "id"), (QStringList{"1", "4", "2"}));
        // Operations 1 and 4 share product СТ-150 and come before ШК-215's operation 2. The price
        // column is the lowest norm price: min(12.5, 10) = 10 for operation 1, and 7 for operation
        // 4 rather than its cena_new of 3.5. The norma column counts the norm rows.
        QCOMPARE(column(Form4->DBGrid1, "cena"), (QStringList{"10", "7", "20"}));
        QCOMPARE(column(Form4->DBGrid1, "norma"), (QStringList{"2", "1", "1"}));
        // Stage 0 reads "Готовая продукция" and stage 1 reads "Заготовки".
        QCOMPARE(column(Form4->DBGrid1, "nmn"),
                 (QStringList{"Готовая продукция", "Заготовки", "Заготовки"}));
    });
    QVERIFY(seen);
    // Once the browse session ends, the list's dataset is closed.
    QVERIFY(!DataModule6->Oper.active());
}

void OperationsTest::namesTakeSpareWidth() {
    ui::Script s;
    inBrowse(s, Form4, [&] {
        ui::DBGrid* g = Form4->DBGrid1;
        // base is the width the column was defined with, before any spare width is shared out.
        auto base = [g](const char* field) { return g->column(g->columnOf(field)).width; };
        // the list is wider than its columns: the mark and the kind take what is left over
        QTRY_VERIFY(g->shownWidth("marka") > base("marka"));
        QVERIFY(g->shownWidth("vid") > base("vid"));
        int shown = 0;
        for (const char* f : {"id", "marka", "vid", "cena", "nmn", "norma"})
            shown += g->shownWidth(f);
        // The six visible columns together fill the viewport exactly, with nothing left over.
        QCOMPARE(shown, g->viewport()->width());
        QCOMPARE(g->shownWidth("norma"), base("norma")); // the last column keeps its width
    });
}

void OperationsTest::pick() {
    // the pick hands back the operation chosen, its lowest norm price unadjusted: the
    // record editor prices it for its day and shift
    ui::Script s;
    // Registered before ShowPick(4), which opens the list in pick mode placed on operation 4.
    s.onModal(Form4, [&] {
        QCOMPARE(Form4->Button2->text(), QStringLiteral("Выбрать"));
        QVERIFY(Form4->Edit1->isVisible());
        QCOMPARE(DataModule6->Oper.asInt("id"), 4); // placed on the record's operation
        QVERIFY(DataModule6->Oper.locate("id", 1));
        // in pick mode a double-click picks, "Цены" or not
        Form4->CheckBox1->setChecked(true);
        Form4->DBGrid1DblClick();
        QVERIFY(!Form4->isVisible());
    });
    // The returned value tests false when nothing was picked. Otherwise it carries the id,
    // product, stage, price and text.
    const auto picked = Form4->ShowPick(4);
    Form4->CheckBox1->setChecked(false);
    QVERIFY(picked);
    QCOMPARE(picked->id, 1);
    QCOMPARE(picked->product, 101);
    QCOMPARE(picked->stage, 0);
    // 10 is operation 1's lowest norm price, min(12.5, 10), unchanged.
    QCOMPARE(picked->price, 10.0);
    // text joins the mark, the kind and the stage's name with "; ".
    QCOMPARE(picked->text, QStringLiteral("СТ-150; Сварка; Готовая продукция"));
    QVERIFY(!Form4->Edit1->isVisible()); // hidden again after a pick
    // No search filter is left on the dataset after a pick.
    QVERIFY(!DataModule6->Oper.filtered());

    // found through the search, not on the list's first row: the price is still its own
    s.onModal(Form4, [] {
        // "ШК" leaves only operation 2, which Button2Click then picks.
        Form4->Edit1->setText("ШК");
        Form4->Button2Click();
    });
    const auto searched = Form4->ShowPick(0);
    QVERIFY(searched);
    QCOMPARE(searched->id, 2);
    QCOMPARE(searched->price, 20.0);

    // "Выбрать" over a list the search has emptied hands nothing back
    s.onModal(Form4, [] {
        Form4->Edit1->setText("Ф");
        // "Ф" matches no mark, which empties the dataset.
        QVERIFY(DataModule6->Oper.isEmpty());
        Form4->Button2Click();
    });
    QVERIFY(!Form4->ShowPick(0));
}

// Search matches any part of the mark and ignores case. "15" hits both СТ-150 and ШК-215, while
// "ст-" hits only operations 1 and 4, since operation 3 is not listed. Blank text shows all three
// listed operations. An apostrophe finds nothing and raises no message.
void OperationsTest::search_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("anywhere in the mark") << "15" << QStringList{"1", "4", "2"};
    QTest::newRow("letter case ignored") << "ст-" << QStringList{"1", "4"};
    QTest::newRow("blanks only show all") << "  " << QStringList{"1", "4", "2"};
    QTest::newRow("nothing") << "Ф" << QStringList();
    QTest::newRow("apostrophe") << "'" << QStringList();
}

void OperationsTest::search() {
    QFETCH(QString, typed);
    QFETCH(QStringList, ids);
    // Edit1 is hidden outside pick mode, so it is shown by hand for browsing.
    Form4->Edit1->setVisible(true);
    ui::Script s;
    inBrowse(s, Form4, [&] {
        Form4->Edit1->setText(typed);
        QCOMPARE(column(Form4->DBGrid1, "id"), ids);
        // Clearing the text brings back all three listed operations.
        Form4->Edit1->clear();
        QCOMPARE(column(Form4->DBGrid1, "id").size(), 3);
    });
    QCOMPARE(s.texts(), QStringList());
}

// The cases run in order and depend on each other. "12,5" with a comma is stored as 12.5. "third
// of the same" repeats the product, kind and stage just saved by "other stage of the same".
// "change, nothing changed" saves operation 2 over its own values without a duplicate refusal.
// "change onto another" would make operation 4 match operation 1. When changing, the price is
// empty because Edit3 is hidden.
void OperationsTest::save_data() {
    QTest::addColumn<int>("changing"); // operation id, 0 for a new one
    QTest::addColumn<qlonglong>("product");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("row"); // vid|naimen|i_id|norm rows|lowest price; "" if refused
    const QString missing = QStringLiteral("Все поля должны быть заполнены!");
    const QString duplicate = QStringLiteral("Операция с такими параметрами уже заведена!");
    QTest::newRow("no product") << 0 << 0LL << 1 << 0 << "5" << missing << "";
    QTest::newRow("no price") << 0 << 102LL << 1 << 0 << " " << missing << "";
    QTest::newRow("price not a number")
        << 0 << 102LL << 1 << 0 << "abc" << QStringLiteral("Цена должна быть числом!") << "";
    QTest::newRow("price beyond a double")
        << 0 << 102LL << 1 << 0 << (QStringLiteral("1") + QString(400, u'0'))
        << QStringLiteral("В поле «Цена» слишком длинное число!") << "";
    // goods' keys run past 32 bits; an operation keeps its product in an integer column
    QTest::newRow("product key past 32 bits")
        << 0 << 3000000000LL << 1 << 0 << "5"
        << QStringLiteral("Изделие «БГ-1» нельзя выбрать для операции: его ключ 3000000000 не "
                          "помещается в таблицу операций.")
        << "";
    // Operation 1 already has product 101, kind 1 and stage 0.
    QTest::newRow("same kind, stage and product") << 0 << 101LL << 1 << 0 << "5" << duplicate << "";
    QTest::newRow("new, with its first norm") << 0 << 102LL << 1 << 0 << "12,5"
                                              << ""
                                              << "1|0|102|1|12.5";
    QTest::newRow("other stage of the same") << 0 << 102LL << 1 << 1 << "8"
                                             << ""
                                             << "1|1|102|1|8";
    QTest::newRow("third of the same") << 0 << 102LL << 1 << 1 << "9" << duplicate << "";
    QTest::newRow("change, nothing changed") << 2 << 102LL << 2 << 1 << ""
                                             << ""
                                             << "2|1|102|1|20";
    QTest::newRow("change onto another") << 4 << 101LL << 1 << 0 << "" << duplicate << "";
    // Operation 1 moves to product 103, kind 3 and stage 1. It keeps its two norm rows, whose
    // lowest price is 10.
    QTest::newRow("change, norms kept") << 1 << 103LL << 3 << 1 << ""
                                        << ""
                                        << "3|1|103|2|10";
}

void OperationsTest::save() {
    QFETCH(int, changing);
    QFETCH(qlonglong, product);
    QFETCH(int, kind);
    QFETCH(int, stage);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, row);
    // Each operation's id, kind, stage and product in one string, compared before and after to
    // show a refused save changed nothing.
    const QString all = "select string_agg(concat_ws('|', id, vid, naimen, i_id), ';' order by id) "
                        "from accounts_dep.oper";
    const QString before = fixture::scalar(all);
    const QString norms = fixture::scalar("select count(*) from accounts_dep.norm");
    ui::Script s;
    int id = changing;
    inBrowse(s, Form4, [&] {
        s.onModal(Form10, [&] {
            // The price field shows only for a new operation; a changed one keeps its norm rows.
            QCOMPARE(Form10->Edit3->isVisible(), changing == 0);
            // Edit1 gets the product's mark, and ProductId and KindId are set directly instead of
            // through the pickers. Product 0 leaves the mark empty, which gives the missing-fields
            // refusal.
            Form10->Edit1->setText(
                product ? fixture::scalar("select marka from accounts_dep.izdel where id=" +
                                          QString::number(product))
                        : QString());
            Form10->ProductId = product;
            Form10->Edit2->setText(QStringLiteral("вид"));
            Form10->KindId = kind;
            Form10->ComboBox1->setCurrentIndex(stage);
            Form10->Edit3->setText(price);
            Form10->Button1Click();
            // A refused save leaves the editor open; a successful one closes it.
            QCOMPARE(Form10->isVisible(), !message.isEmpty());
        });
        // Changing locates the operation and uses Button2Click; adding uses Button1Click.
        if (changing) {
            QVERIFY(DataModule6->Oper.locate("id", changing));
            Form4->Button2Click();
        } else {
            Form4->Button1Click();
            if (message.isEmpty()) {
                // The newest operation has the highest id, since the sequence starts above the
                // seeded ids.
                id = fixture::scalar("select max(id) from accounts_dep.oper").toInt();
                // listed at once, with its price and one norm row
                QVERIFY(DataModule6->Oper.locate("id", id));
                // A new operation is listed at once with a norm count of 1, its first norm row.
                QCOMPARE(DataModule6->Oper.asText("norma"), QStringLiteral("1"));
            }
        }
    });
    QCOMPARE(s.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refused save leaves both the operations and the norm row count unchanged.
    if (row.isEmpty()) {
        QCOMPARE(fixture::scalar(all), before);
        QCOMPARE(fixture::scalar("select count(*) from accounts_dep.norm"), norms);
        return;
    }
    const QString key = QString::number(id);
    // The row reads kind|stage|product|norm count|lowest norm price. For example, "new, with its
    // first norm" gives 1|0|102|1|12.5.
    QCOMPARE(fixture::scalar(
                 "select concat_ws('|', vid, naimen, i_id, (select count(*) from accounts_dep.norm "
                 "where o_id=o.id), (select min(price) from accounts_dep.norm where o_id=o.id)) "
                 "from accounts_dep.oper o where id=" +
                 key),
             row);
}

void OperationsTest::newOperationThroughPickers() {
    ui::Script s;
    inBrowse(s, Form4, [&] {
        s.onModal(Form10, [&] {
            QCOMPARE(Form10->windowTitle(), QStringLiteral("Заведение новой цены за операцию"));
            QCOMPARE(Form10->Edit1->text(), QString());
            QCOMPARE(Form10->ComboBox1->currentIndex(), 0);
            QVERIFY(Form10->Edit3->isVisible());
            QCOMPARE(Form10->Label4->text(), QStringLiteral("Цена"));
            // Form3's handler is registered before Button3Click opens it. Product 103 is located
            // and picked with Button2Click.
            s.onModal(Form3, [&] {
                QVERIFY(DataModule6->Izdel.locate("id", 103));
                Form3->Button2Click();
            });
            Form10->Button3Click();
            // Likewise Form8 opens through Button4Click, and kind 2 is picked.
            s.onModal(Form8, [&] {
                QVERIFY(DataModule6->Vid_oper.locate("id", 2));
                Form8->Button2Click();
            });
            Form10->Button4Click();
            QCOMPARE(Form10->Edit1->text(), QStringLiteral("ПР-300"));
            QCOMPARE(Form10->Edit2->text(), QStringLiteral("Покраска"));
            Form10->Edit3->setText(QStringLiteral("44.5"));
            Form10->Button1Click();
        });
        Form4->Button1Click();
        // The list shows the new operation with the typed price of 44.5, taken from its first norm
        // row.
        QVERIFY(DataModule6->Oper.locate("marka", QStringLiteral("ПР-300")));
        QCOMPARE(DataModule6->Oper.asText("vid"), QStringLiteral("Покраска"));
        QCOMPARE(DataModule6->Oper.asText("cena"), QStringLiteral("44.5"));
        // its norms open from the list straight away
        Form4->CheckBox1->setChecked(true);
        bool norms = false;
        // The handler only records that Form22 appeared.
        s.onModal(Form22, [&] { norms = true; });
        Form4->DBGrid1DblClick();
        QVERIFY(norms);
        Form4->CheckBox1->setChecked(false);
    });
    QCOMPARE(s.texts(), QStringList());
}

void OperationsTest::deleteOperation() {
    // A shift record for operation 2 is added first, so the deletion runs while a shift refers to
    // the operation.
    fixture::exec(
        "INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, ok) "
        "VALUES (current_date, 1, 1, 102, 2, 20, 1, 0, 'no');");
    ui::Script s;
    // Queued answers: the first question is declined and the second accepted.
    s.answer(false);
    s.answer(true);
    inBrowse(s, Form4, [&] {
        QVERIFY(DataModule6->Oper.locate("id", 2));
        Form4->Button3Click();
        // After the declined question, operation 2 is still listed.
        QVERIFY(DataModule6->Oper.locate("id", 2));
        Form4->Button3Click();
        QVERIFY(!DataModule6->Oper.locate("id", 2));
    });
    QCOMPARE(s.texts(), (QStringList{"Удалить операцию?", "Удалить операцию?"}));
    QCOMPARE(s.messages().first().caption, QStringLiteral("Удаление"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.oper where id=2"),
             QStringLiteral("0"));
    // its norm rows and shift records stay
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.norm where o_id=2"),
             QStringLiteral("1"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena where o_id=2"),
             QStringLiteral("1"));
}

void OperationsTest::exportAll() {
    // The export folder and the file opener are replaced so the file goes to a temporary folder
    // and is recorded instead of opened. Both are reset after the session so later slots are
    // unaffected.
    QTemporaryDir dir;
    QStringList opened;
    reports::setExportFolder(dir.path());
    reports::setFileOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    ui::Script s;
    inBrowse(s, Form4, [&] {
        Form4->Edit1->setText(QStringLiteral("ШК")); // the export ignores the search
        Form4->Button5Click();
        Form4->Edit1->clear();
    });
    reports::setExportFolder(QString());
    reports::setFileOpener({});
    QCOMPARE(s.texts(), QStringList());
    // The report dataset is closed after the export.
    QVERIFY(!Form4->XLS_Rep->active());
    QCOMPARE(opened.size(), 1);
    QVERIFY2(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("Операции ")),
             qPrintable(opened.first()));

    const xlsx::Sheet sheet = xlsx::read(opened.first());
    // Row 1 holds the headers and data starts at row 2. The exported price is cena_new with NULL
    // read as 0, not the lowest norm price the list shows.
    QCOMPARE(sheet.row(1), (QStringList{"Марка", "Операция", "Цена", "Вид"}));
    // every operation whose product and kind exist, with or without norm rows
    const QStringList expected =
        fixture::scalar(
            "select string_agg(concat_ws('|', izdel.marka, vid_oper.vid, "
            "coalesce(oper.cena_new, 0), "
            "case oper.naimen when 0 then 'Готовая продукция' else 'Заготовки' end), ';' "
            "order by izdel.marka, vid_oper.vid, oper.naimen) from accounts_dep.oper, "
            "accounts_dep.izdel, accounts_dep.vid_oper where oper.i_id=izdel.id and "
            "oper.vid=vid_oper.id")
            .split(u';');
    // At least four rows are expected, because operations added by earlier slots are exported too.
    QVERIFY(expected.size() >= 4);
    QVERIFY(expected.contains(QStringLiteral("ПР-300|Резка|0|Готовая продукция"))); // no norm rows
    // One header row plus one row per operation.
    QCOMPARE(sheet.rows(), expected.size() + 1);
    for (int r = 0; r < expected.size(); ++r) {
        QCOMPARE(sheet.row(r + 2).join(u'|'), expected[r]);
        // Column C, the price, must hold numbers rather than text.
        QVERIFY(sheet.cells.value(QStringLiteral("C%1").arg(r + 2)).number);
    }
}

// The export folder is set beneath a plain file, so it cannot be made. The export must then show
// two messages, never call the opener, close the report dataset and restore the cursor.
void OperationsTest::exportWithoutFolder() {
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    reports::setExportFolder(plain.fileName() + QStringLiteral("/Табель"));
    bool opened = false;
    reports::setFileOpener([&](const QString&) { return opened = true; });
    ui::Script s;
    inBrowse(s, Form4, [&] { Form4->Button5Click(); });
    reports::setExportFolder(QString());
    reports::setFileOpener({});
    // The first message names the file with native separators and says it is a file, not a folder.
    // The second is the general failure to open.
    QCOMPARE(s.texts(), (QStringList{"Невозможно открыть Microsoft Excel.\n«" +
                                         QDir::toNativeSeparators(plain.fileName()) +
                                         "» — это файл, а не папка.",
                                     "Ошибка открытия файла Microsoft Excel."}));
    QVERIFY(!opened);
    QVERIFY(!Form4->XLS_Rep->active());
    // No override cursor is left after the failed export.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(OperationsTest)
#include "tst_operations.moc"
