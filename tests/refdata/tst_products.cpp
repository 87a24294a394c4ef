// The products list, the product editor and the class picker.
#include "data/data_module.h"
#include "data/sql_text.h"
#include "journal/journal_window.h"
#include "journal/record_writes.h"
#include "refdata/class_picker.h"
#include "refdata/operation_editor.h"
#include "refdata/product_deletion.h"
#include "refdata/product_editor.h"
#include "refdata/products_list.h"
#include "refdata/worker_editor.h"
#include "refdata/workers_list.h"
#include "testdb.h"
#include "timesheet/closed_months.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/lookup_combo.h"
#include "windows.h"

#include "data/changes.h"
#include "other_copy.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QtTest>
#include <latch>

namespace {
// Seed rows. The classifier gets one level-1 item, two level-2 classes (11 and 12) and one level-3
// class (13). Four goods sit in the level-2 classes: two in class 11 whose marks differ only in
// letter case, and one mark with an apostrophe written doubled. The id sequence is moved to 1000,
// so products saved from the editor get ids clear of the fixed ones. Operation kind 1 is the one
// the later oper inserts refer to.
const char* Department = R"(
INSERT INTO cmn_classifier.item (id, id_classifier, id_level, id_parent, s_code, s_caption) VALUES
 (10, 1, 1, NULL, 'МК', 'Металлоконструкции'),
 (11, 1, 2, 10, 'СТ', 'Стеллажи'),
 (12, 1, 2, 10, 'ШК', 'Шкафы'),
 (13, 1, 3, 11, 'ПЛ', 'Полки');
INSERT INTO cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, massa, id_class_item) VALUES
 (101, 'СТ-100', '', 6, 1.5, 11), (102, 'ШК-200', '', 6, 2, 12), (103, 'ст-150', '', 6, 3, 11),
 (104, 'О''Кей-5', '', 6, 1, 12);
SELECT setval('cmn_gds_and_srv.gds_and_srv_id_seq', 1000) \g /dev/null
INSERT INTO accounts_dep.vid_oper (id, vid) VALUES (1, 'Сварка');
)";

// Gives the marks matching a where clause, in the database order of data::sql::byName("marka"), so
// it can be compared with the grid column as shown. The marks are joined with '|' and split again,
// and SkipEmptyParts turns an empty text into an empty list rather than a list holding one empty
// entry.
QStringList marks(const QString& where) {
    return fixture::scalar("select string_agg(marka, '|' order by " + data::sql::byName("marka") +
                           ") from accounts_dep.izdel where " + where)
        .split(u'|', Qt::SkipEmptyParts);
}

using fixture::column;
using fixture::inBrowse;
using fixture::type;
} // namespace

// Qt Test runs these private slots in the order declared here, not in the order of the definitions
// below. The tests share one database, so the order matters: rows saved by save stay in place,
// while rateWrittenAsANumber, unusualProducts and the deletion tests put back or remove what they
// add.
class ProductsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void browseAndPick();
    void search_data();
    void search();
    void save_data();
    void save();
    void rateWrittenAsANumber();
    void classShownAndKept();
    void unusualProducts();
    void namesStoredAsTyped_data();
    void namesStoredAsTyped();
    void rateKeys();
    void deletion_data();
    void deletion();
    void deletionBesideRecordChange();
    void deletionKeepsTimesheet_data();
    void deletionKeepsTimesheet();
    void classPicker();
};

// The whole class runs against one database built from the seed above. startProgram must report no
// texts, or the run stops here.
void ProductsTest::initTestCase() {
    fixture::createDatabase(QString::fromUtf8(Department));
    QCOMPARE(fixture::startProgram(), QStringList());
}

// Covers three ways the list is opened: browse from the menu, a pick started from the operation
// editor, and browse again after a pick.
void ProductsTest::browseAndPick() {
    ui::Script s;
    bool seen = false;
    // inBrowse opens Form3 for browsing and runs the lambda while it is shown; seen proves the
    // lambda ran at all.
    inBrowse(s, Form3, [&] {
        seen = true;
        QCOMPARE(Form3->windowTitle(), QStringLiteral("Изделия (3)"));
        QVERIFY(Form3->Edit1->isVisible()); // until the first pick
        QCOMPARE(Form3->Button2->text(), QStringLiteral("Изменить"));
        // With no search text, every product is listed, in the same order marks() uses.
        QCOMPARE(column(Form3->DBGrid1, "marka"), marks("true"));
    });
    QVERIFY(seen);
    // Closing the list also closes its query, so each opening reads the rows anew.
    QVERIFY(!DataModule6->Izdel.active());

    // the operation editor's "..." picks a product
    s.onModal(Form3, [&] {
        QCOMPARE(Form3->Button2->text(), QStringLiteral("Выбрать"));
        QVERIFY(!Form3->Button1->isVisible() && !Form3->Button3->isVisible());
        QVERIFY(Form3->Button2->isDefault());
        // "шк" matches from the beginning of the mark and ignores case, so only ШК-200 (id 102) is
        // left.
        Form3->Edit1->setText(QStringLiteral("шк"));
        QCOMPARE(column(Form3->DBGrid1, "marka"), QStringList{"ШК-200"});
        Form3->Button2Click();
    });
    Form10->Button3Click();
    QCOMPARE(Form10->Edit1->text(), QStringLiteral("ШК-200"));
    QCOMPARE(Form10->ProductId, 102);
    QVERIFY(!DataModule6->Izdel.active());

    // an empty list hands over an empty mark and no key
    s.onModal(Form3, [&] {
        // Each opening starts with an empty search box.
        QCOMPARE(Form3->Edit1->text(), QString());
        // No mark begins with "Щ", so the grid is empty; picking from it must clear both the
        // editor's text and its ProductId (0), not keep the earlier 102.
        Form3->Edit1->setText(QStringLiteral("Щ"));
        Form3->Button2Click();
    });
    Form10->Button3Click();
    QCOMPARE(Form10->Edit1->text(), QString());
    QCOMPARE(Form10->ProductId, 0);

    // once used for a pick, the list opens from the menu without its search box
    seen = false;
    inBrowse(s, Form3, [&] {
        seen = true;
        // After a pick, the browse view hides the search box but shows Button1 and Button3 again,
        // and Button2 is back to its browse caption.
        QVERIFY(!Form3->Edit1->isVisible());
        QVERIFY(Form3->Button1->isVisible() && Form3->Button3->isVisible());
        QCOMPARE(Form3->Button2->text(), QStringLiteral("Изменить"));
        QCOMPARE(column(Form3->DBGrid1, "marka").size(), marks("true").size());
    });
    QVERIFY(seen);
    QCOMPARE(s.texts(), QStringList());
    // The box is made visible again by hand, so the later tests that type into it get the same
    // form the first browse had.
    Form3->Edit1->setVisible(true);
}

void ProductsTest::search_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // Mixed case "сТ" must find both СТ-100 and ст-150.
    QTest::newRow("letter case ignored") << "сТ" << marks("marka in ('СТ-100', 'ст-150')");
    // "100" occurs inside СТ-100 but not at its start, so nothing matches.
    QTest::newRow("beginning only") << "100" << QStringList();
    // A typed apostrophe must reach the filter unchanged and find the seeded О'Кей-5.
    QTest::newRow("apostrophe") << "о'к" << QStringList{"О'Кей-5"};
    QTest::newRow("empty shows all") << "" << marks("true");
}

void ProductsTest::search() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    ui::Script s;
    inBrowse(s, Form3, [&] {
        Form3->Edit1->setText(typed);
        QCOMPARE(column(Form3->DBGrid1, "marka"), expected);
        // Up and Down move the list; other keys edit the box as usual
        QTest::keyClick(Form3->Edit1, Qt::Key_Down);
        QCOMPARE(DataModule6->Izdel.recNo(), qMin(2, expected.size()));
        QTest::keyClick(Form3->Edit1, Qt::Key_Up);
        QCOMPARE(DataModule6->Izdel.recNo(), qMin(1, expected.size()));
        // The box is emptied before the list closes, so the next data row starts unfiltered.
        Form3->Edit1->clear();
    });
    // No message box may appear while searching.
    QCOMPARE(s.texts(), QStringList());
}

// Each row drives one editor session. When the row expects a message, nothing in the goods table
// may change; otherwise row is the stored caption, description, base unit id, rate and class
// joined with '|'.
void ProductsTest::save_data() {
    QTest::addColumn<int>("changing"); // product id, 0 for a new product
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("classId"); // 0: none chosen
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("row"); // the stored good, "" when nothing is written
    const QString missing = QStringLiteral("Все поля должны быть заполнены!");
    const QString duplicate = QStringLiteral("Такая марка изделия уже заведена!");
    // A mark made only of blanks counts as missing.
    QTest::newRow("no mark") << 0 << "  "
                             << "2" << 11 << missing << "";
    QTest::newRow("no rate") << 0 << "РМ-1"
                             << "" << 11 << missing << "";
    QTest::newRow("no class") << 0 << "РМ-1"
                              << "2" << 0 << missing << "";
    QTest::newRow("rate not a number") << 0 << "РМ-1"
                                       << "1.2.3" << 11 << "Расценка должна быть числом!"
                                       << "";
    // Marks are unique regardless of letter case, so "сТ-100" clashes with the seeded СТ-100.
    QTest::newRow("mark differs in case only") << 0 << "сТ-100"
                                               << "2" << 11 << duplicate << "";
    // Blanks around the mark are dropped before saving; concat_ws keeps the empty description as
    // an empty field, hence the "||".
    QTest::newRow("new with apostrophe") << 0 << " Д'Арк-7 "
                                         << "2.5" << 12 << ""
                                         << "Д'Арк-7||6|2.5|12";
    // Saving product 101 under its own mark is not a duplicate of itself.
    QTest::newRow("change, mark kept") << 101 << "СТ-100"
                                       << "1.75" << 12 << ""
                                       << "СТ-100||6|1.75|12";
    // Renaming 101 to a case variant of 102's mark is refused.
    QTest::newRow("change to another's mark") << 101 << "шк-200"
                                              << "2" << 11 << duplicate << "";
    // the rate goes into the statement as a number, never as the typed text
    QTest::newRow("rate with a comma") << 0 << "РМ-2"
                                       << "12,5" << 11 << ""
                                       << "РМ-2||6|12.5|11";
    // Blanks around the rate are dropped, and " 7 " is stored as 7.
    QTest::newRow("rate with blanks") << 0 << "РМ-3"
                                      << " 7 " << 11 << ""
                                      << "РМ-3||6|7|11";
    // "inf" is refused even though it reads as a floating-point value.
    QTest::newRow("rate infinite") << 0 << "РМ-4"
                                   << "inf" << 11 << "Расценка должна быть числом!"
                                   << "";
    // Text that is not a number is refused before anything is written, so row 101 keeps its
    // earlier values.
    QTest::newRow("rate with a statement") << 101 << "СТ-100"
                                           << "5)--" << 11 << "Расценка должна быть числом!"
                                           << "";
    // A number with seventeen significant digits is refused with its own length message rather
    // than being rounded.
    QTest::newRow("rate of more digits than kept")
        << 0 << "РМ-5"
        << "1234567890.1234567" << 11 << "В поле «Расценка» слишком длинное число!"
        << "";
    // 255 copies of one letter exceed the 254-character limit named in the message.
    QTest::newRow("mark too long") << 0 << QString(255, u'М') << "2" << 11
                                   << "Поле «Марка» не может быть длиннее 254 символов, а "
                                      "введено 255."
                                   << "";
}

// Runs after save, so product 102 still has its seeded rate of 2 here.
void ProductsTest::rateWrittenAsANumber() {
    // typed with a comma, the rate reaches the database as the number it is
    ui::Script s;
    inBrowse(s, Form3, [&] {
        s.onModal(Form7, [&] {
            Form7->Edit2->setText(QStringLiteral("3,25"));
            Form7->Button1Click();
            QVERIFY(!Form7->isVisible());
        });
        // The editor is opened for product 102, which was located first; Button2 changes the
        // current row.
        QVERIFY(DataModule6->Izdel.locate("id", 102));
        Form3->Button2Click();
    });
    QCOMPARE(s.texts(), QStringList());
    // The stored value reads back as 3.25, so the comma was taken as a decimal point.
    QCOMPARE(fixture::scalar("select massa from cmn_gds_and_srv.gds_and_srv where id=102"),
             QStringLiteral("3.25"));
    // Rate 2 is put back so later tests see 102 as seeded.
    fixture::exec("update cmn_gds_and_srv.gds_and_srv set massa=2 where id=102");
}

void ProductsTest::unusualProducts() {
    // keys of the resource-planning system run past 32 bits; classes of other levels
    // are listed but not offered
    fixture::exec(
        "insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, "
        "massa, id_class_item) values (3000000000, 'БГ-1', '', 6, 1, 11), "
        "(105, 'ПЛ-1', '', 6, 1, 13)");
    // Opens the editor for one product, sets only the rate and returns the texts shown. closeForm
    // makes sure the editor is gone even when the save was refused.
    auto change = [](qint64 id, const QString& rate) {
        ui::Script s;
        inBrowse(s, Form3, [&] {
            s.onModal(Form7, [&] {
                Form7->Edit2->setText(rate);
                Form7->Button1Click();
                Form7->closeForm();
            });
            QVERIFY(DataModule6->Izdel.locate("id", id));
            Form3->Button2Click();
        });
        return s.texts();
    };
    QCOMPARE(change(3000000000LL, "4"), QStringList());
    QCOMPARE(fixture::scalar("select massa from cmn_gds_and_srv.gds_and_srv where id=3000000000"),
             QString("4"));
    // Class 13 is not among the offered classes, so the editor holds no class and refuses with the
    // message for missing fields. The check after this shows that rate 1 and class 13 stay
    // unchanged, as "1/13".
    QCOMPARE(change(105, "2"), QStringList{"Все поля должны быть заполнены!"});
    QCOMPARE(
        fixture::scalar(
            "select massa || '/' || id_class_item from cmn_gds_and_srv.gds_and_srv where id=105"),
        QString("1/13"));
    fixture::exec("delete from cmn_gds_and_srv.gds_and_srv where id in (3000000000, 105)");
}

void ProductsTest::save() {
    QFETCH(int, changing);
    QFETCH(QString, mark);
    QFETCH(QString, rate);
    QFETCH(int, classId);
    QFETCH(QString, message);
    QFETCH(QString, row);
    // A snapshot of every good as id|caption|rate|class, used to prove that a refused save writes
    // nothing.
    const QString before =
        fixture::scalar("select string_agg(concat_ws('|', id, s_caption, massa, "
                        "id_class_item), ';' order by id) from cmn_gds_and_srv.gds_and_srv");
    ui::Script s;
    inBrowse(s, Form3, [&] {
        s.onModal(Form7, [&] {
            // The window title tells a change of an existing product from a new one.
            QCOMPARE(Form7->windowTitle(), changing
                                               ? QStringLiteral("Изменение данных изделия (7)")
                                               : QStringLiteral("Заведение нового изделия (7)"));
            Form7->Edit1->setText(mark);
            Form7->Edit2->setText(rate);
            // An empty QVariant leaves the class unchosen, for the "no class" row.
            Form7->cb_item->setKeyValue(classId ? QVariant(classId) : QVariant());
            Form7->Button1Click();
            // The editor stays open only when it showed a message.
            QCOMPARE(Form7->isVisible(), !message.isEmpty()); // a refused save keeps it open
        });
        // A change first locates the product and uses Button2; a new product uses Button1.
        if (changing) {
            QVERIFY(DataModule6->Izdel.locate("id", changing));
            Form3->Button2Click();
        } else {
            Form3->Button1Click();
        }
    });
    QCOMPARE(s.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (row.isEmpty()) {
        QCOMPARE(fixture::scalar(
                     "select string_agg(concat_ws('|', id, s_caption, massa, id_class_item), ';' "
                     "order by id) from cmn_gds_and_srv.gds_and_srv"),
                 before);
        return;
    }
    // The caption is the first field of row, and it is already trimmed. Apostrophes are doubled in
    // the lookup, so a name like Д'Арк-7 still finds its row.
    const QString name = row.section(u'|', 0, 0);
    QCOMPARE(fixture::scalar(
                 "select concat_ws('|', s_caption, s_description, id_msm_bs, massa, id_class_item) "
                 "from cmn_gds_and_srv.gds_and_srv where s_caption='" +
                 QString(name).replace("'", "''") + "'"),
             row);
}

void ProductsTest::namesStoredAsTyped_data() {
    // Each name is tried with the database reading backslashes in ordinary literals both literally
    // ("on") and as escapes ("off").
    QTest::addColumn<QString>("conforming"); // the database's standard_conforming_strings
    QTest::addColumn<QString>("name");
    // Holds an apostrophe, a backslash before an apostrophe, a statement separator, a second
    // statement and a comment start.
    const QString injection = QStringLiteral("О'Нил \\' ; drop table accounts_dep.smena; --");
    // Ends in a backslash.
    const QString path = QStringLiteral("C:\\путь\\");
    QTest::newRow("apostrophe and backslash, backslashes plain") << "on" << injection;
    QTest::newRow("apostrophe and backslash, backslashes escapes") << "off" << injection;
    QTest::newRow("a path, backslashes plain") << "on" << path;
    QTest::newRow("a path, backslashes escapes") << "off" << path;
}

// A product and a worker named with apostrophes and backslashes are stored and listed as
// typed, however the database reads backslashes in its literals, and nothing else happens.
void ProductsTest::namesStoredAsTyped() {
    QFETCH(QString, conforming);
    QFETCH(QString, name);
    // The setting is changed for the database, which affects only sessions opened afterwards, so
    // the program's connection is opened again on the next line.
    fixture::exec(QStringLiteral("alter database %1 set standard_conforming_strings = %2")
                      .arg(fixture::databaseName(), conforming));
    DataModule6->ADO_DB.open(); // a session that reads literals so
    QCOMPARE(DataModule6->ADO_DB.serverSetting("standard_conforming_strings"), conforming);
    // dollar quotes read the same either way
    const QString asText = "$typed$" + name + "$typed$";
    // Leftovers from an earlier row with the same name are removed, so the count of 1 below counts
    // only this row's saves.
    fixture::exec("delete from cmn_gds_and_srv.gds_and_srv where s_caption=" + asText +
                  "; delete from accounts_dep.person where fio=" + asText);
    ui::Script s;
    inBrowse(s, Form3, [&] {
        s.onModal(Form7, [&] {
            Form7->Edit1->setText(name);
            Form7->Edit2->setText("2");
            Form7->cb_item->setKeyValue(11);
            Form7->Button1Click();
        });
        Form3->Button1Click();
    });
    // The Form5 handler, with the Form2 handler nested inside it, is set before N1Click, so both
    // run during that call and store a worker under the same name.
    s.onModal(Form5, [&] {
        s.onModal(Form2, [&] {
            Form2->Edit1->setText(name);
            Form2->Button1Click();
        });
        Form5->Button1Click();
    });
    Form1->N1Click();
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(fixture::scalar("select count(*) from cmn_gds_and_srv.gds_and_srv where s_caption=" +
                             asText),
             QString("1"));
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.person where fio=" + asText),
             QString("1"));
    // the lists read again, as they show them
    for (data::Query* list : {&DataModule6->Izdel, &DataModule6->Workers}) {
        list->close();
        list->open();
    }
    QVERIFY(DataModule6->Izdel.locate("marka", name));
    QCOMPARE(DataModule6->Izdel.asText("marka"), name);
    QVERIFY(DataModule6->Workers.locate("fio", name));
    QCOMPARE(DataModule6->Workers.asText("fio"), name);
    // The table named in the injected text must still exist.
    QCOMPARE(fixture::scalar("select to_regclass('accounts_dep.smena') is not null"),
             QString("t"));
    fixture::exec("delete from cmn_gds_and_srv.gds_and_srv where s_caption=" + asText +
                  "; delete from accounts_dep.person where fio=" + asText);
    // The setting is reset and the connection reopened, so later tests run with the database
    // default.
    fixture::exec(QStringLiteral("alter database %1 reset standard_conforming_strings")
                      .arg(fixture::databaseName()));
    DataModule6->ADO_DB.open();
}

// The first edit is of product 102, which belongs to class 12.
void ProductsTest::classShownAndKept() {
    ui::Script s;
    inBrowse(s, Form3, [&] {
        s.onModal(Form7, [&] {
            QCOMPARE(Form7->cb_item->text(), QStringLiteral("Шкафы"));
            // only classes of level 2 are offered
            QStringList offered;
            for (int i = 0; i < Form7->cb_item->count(); ++i)
                offered << Form7->cb_item->itemText(i);
            // Level-1 and level-3 items are left out; only the two level-2 classes are offered.
            QCOMPARE(offered, (QStringList{"Стеллажи", "Шкафы"}));
            Form7->Button2Click();
        });
        QVERIFY(DataModule6->Izdel.locate("id", 102));
        Form3->Button2Click();
        // a new product right after shows that class already chosen
        s.onModal(Form7, [&] {
            QCOMPARE(Form7->Edit1->text(), QString());
            QCOMPARE(Form7->cb_item->text(), QStringLiteral("Шкафы"));
            Form7->Button2Click();
        });
        Form3->Button1Click();
        // Cancelling the new product returns the list to row 102.
        QCOMPARE(DataModule6->Izdel.asInt("id"), 102); // back on the remembered row
    });
    // The editor's class query is closed once the editor is gone.
    QVERIFY(!Form7->item->active());
    QCOMPARE(s.texts(), QStringList());
}

void ProductsTest::rateKeys() {
    ui::Script s;
    inBrowse(s, Form3, [&] {
        s.onModal(Form7, [&] {
            // type sends key presses. The comma becomes a point and the letter is dropped, so
            // "1,5a" leaves "1.5".
            type(Form7->Edit2, QStringLiteral("1,5a"));
            QCOMPARE(Form7->Edit2->text(), QStringLiteral("1.5"));
            // Another point is still accepted, giving "1.5.2"; the keys filter characters only,
            // and a rate like this is refused on saving, as in save_data.
            type(Form7->Edit2, QStringLiteral("ё.2"));
            QCOMPARE(Form7->Edit2->text(), QStringLiteral("1.5.2"));
            Form7->Button2Click();
        });
        Form3->Button1Click();
    });
}

void ProductsTest::deletion_data() {
    QTest::addColumn<bool>("operations");
    QTest::addColumn<bool>("shifts");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    // left lists the counts of products, operations (two are made) and shift records that remain.
    QTest::addColumn<QString>("left");
    // what is left of the product: products|operations (two made)|shift records
    const QString prices = QStringLiteral("По изделию есть расценки они будут удалены!!!");
    // the record lies on today's date
    QString month = timesheet::monthTitle(QDate::currentDate().year(), QDate::currentDate().month());
    // The month title is used with a lowercase first letter, as it appears inside the question.
    month = month.left(1).toLower() + month.mid(1);
    const QString withShifts =
        QStringLiteral("По изделию есть операции в текущем, предыдущем месяцах и ранее, они "
                       "будут удалены (1 запись смены: %1 — 1). Удалить изделие? ")
            .arg(month);
    const QString plain = QStringLiteral("Удалить изделие? ");
    // The first answer goes to the prices question and decides the operations. The last answer
    // goes to the delete question and decides the product and its shift records. For example, "yes
    // no" removes both operations but keeps the product and its record, giving 1|0|1.
    QTest::newRow("all, yes yes") << true << true << QList<bool>{true, true}
                                  << QStringList{prices, withShifts} << "0|0|0";
    QTest::newRow("all, yes no") << true << true << QList<bool>{true, false}
                                 << QStringList{prices, withShifts} << "1|0|1";
    // Declining the prices question keeps both operations even when the product and its record are
    // deleted.
    QTest::newRow("all, no yes") << true << true << QList<bool>{false, true}
                                 << QStringList{prices, withShifts} << "0|2|0";
    QTest::newRow("all, no no") << true << true << QList<bool>{false, false}
                                << QStringList{prices, withShifts} << "1|2|1";
    QTest::newRow("operations, no yes")
        << true << false << QList<bool>{false, true} << QStringList{prices, plain} << "0|2|0";
    QTest::newRow("operations, yes no")
        << true << false << QList<bool>{true, false} << QStringList{prices, plain} << "1|0|0";
    // With no operations, the prices question is skipped and a single question is asked.
    QTest::newRow("shift records, yes")
        << false << true << QList<bool>{true} << QStringList{withShifts} << "0|0|0";
    QTest::newRow("nothing, yes") << false << false << QList<bool>{true} << QStringList{plain}
                                  << "0|0|0";
    QTest::newRow("nothing, no") << false << false << QList<bool>{false} << QStringList{plain}
                                 << "1|0|0";
}

void ProductsTest::deletion() {
    QFETCH(bool, operations);
    QFETCH(bool, shifts);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, left);
    // Every data row leaves its rows behind, so each one gets a fresh id starting at 300.
    static int next = 300;
    const QString id = QString::number(next++);
    fixture::exec(
        "INSERT INTO cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, "
        "massa, id_class_item) VALUES (" +
        id + ", 'ДЛ-" + id + "', '', 6, 1, 11);");
    if (operations)
        fixture::exec("INSERT INTO accounts_dep.oper (vid, naimen, i_id, cena_new) VALUES (1, 0, " +
                      id + ", 0), (1, 1, " + id + ", 0);");
    if (shifts)
        fixture::exec(
            "INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, "
            "brak, ok) VALUES (current_date, 1, 1, " +
            id + ", 0, 1, 1, 0, 'no');");
    ui::Script s;
    // The answers are queued before the list opens, in the order the questions are asked.
    for (bool a : answers)
        s.answer(a);
    inBrowse(s, Form3, [&] {
        QVERIFY(DataModule6->Izdel.locate("id", id.toInt()));
        Form3->Button3Click();
        // Whether the product goes or stays, the list ends on its first row.
        QCOMPARE(DataModule6->Izdel.recNo(), 1);
    });
    QCOMPARE(s.texts(), questions);
    // Every message must be a question with the caption "Удаление", and no queued answer may
    // remain unused.
    for (const auto& q : s.messages()) {
        QCOMPARE(q.kind, ui::Script::Kind::Question);
        QCOMPARE(q.caption, QStringLiteral("Удаление"));
    }
    QCOMPARE(s.unanswered(), 0);
    QCOMPARE(fixture::scalar(
                 "select (select count(*) from cmn_gds_and_srv.gds_and_srv where id=" + id +
                 ") || '|' || (select count(*) from accounts_dep.oper where i_id=" + id +
                 ") || '|' || (select count(*) from accounts_dep.smena where i_id=" + id + ")"),
             left);
}

// A product deleted while another copy changes one of its records at the same moment: one
// waits for the other, whichever comes first, and neither meets a deadlock.
void ProductsTest::deletionBesideRecordChange() {
    // Workers 1 and 2 must exist for the records below; rows that already exist are kept.
    fixture::exec("insert into accounts_dep.person (id, fio) values (1, 'Иванов И.И.'), "
                  "(2, 'Петров П.П.') on conflict do nothing");
    // Twenty rounds give the two copies many chances to meet in either order.
    for (int round = 0; round < 20; ++round) {
        const QString id = QString::number(900 + round);
        // The timesheet is emptied each round, so its cells hold only this round's hours; each
        // round uses its own product, 900 + round.
        fixture::exec("delete from accounts_dep.h_tabel; insert into cmn_gds_and_srv.gds_and_srv "
                      "(id, s_caption, s_description, id_msm_bs, massa, id_class_item) values (" +
                      id + ", 'ГН-" + id + "', '', 6, 1, 11)");
        journal::RecordInput r;
        r.product = id.toInt();
        r.operation = fixture::scalar("insert into accounts_dep.oper (vid, naimen, i_id, "
                                      "cena_new) values (1, 0, " +
                                      id + ", 10) returning id")
                          .toInt();
        r.day = QDate(2024, 3, 5);
        r.price = 10;
        r.quantity = 10;
        r.hours = 4;
        // One record each for workers 1 and 2 on the same day, shift and operation.
        for (int worker : {1, 2}) {
            r.worker = worker;
            QCOMPARE(journal::addRecord(DataModule6->Control, r), journal::WriteResult::Written);
        }
        const qint64 record =
            fixture::scalar("select min(id) from accounts_dep.smena where i_id=" + id).toLongLong();
        // What the product is used by is read before either copy starts, and the deleting copy is
        // handed that.
        const refdata::ProductUse use = refdata::productUse(DataModule6->Control, id.toInt());
        // Both copies are given the same latch, set to a count of two.
        std::latch ready(2);
        refdata::ProductDeletion deleted{};
        journal::WriteResult changed{};
        fixture::OtherCopy deleting(
            [&](fixture::Copy& c) { deleted = refdata::deleteProduct(c.control, use, true, true); },
            &ready);
        fixture::OtherCopy changing(
            [&](fixture::Copy& c) {
                // The change keeps the record's product and operation but sets worker 1 and
                // quantity 12.
                journal::RecordInput more = r;
                more.worker = 1;
                more.quantity = 12;
                changed = journal::changeRecord(c.control, record, more);
            },
            &ready);
        deleting.start();
        changing.start();
        QVERIFY(deleting.wait(60000));
        QVERIFY(changing.wait(60000));
        QCOMPARE(deleting.error, QString());
        QCOMPARE(changing.error, QString());
        QCOMPARE(deleted, refdata::ProductDeletion::Deleted);
        // The change either lands before the deletion or finds its record already gone; either way
        // it must finish without error.
        QVERIFY2(changed == journal::WriteResult::Written ||
                     changed == journal::WriteResult::RecordGone,
                 qPrintable(QString::number(int(changed))));
        QCOMPARE(fixture::scalar("select count(*) from accounts_dep.smena where i_id=" + id),
                 QString("0"));
        // the cells hold what the records left in them hold
        QCOMPARE(fixture::scalar("select coalesce(sum(d5), 0) from accounts_dep.h_tabel where "
                                 "w_id in (1, 2) and smena=1 and month=3 and year=2024"),
                 fixture::scalar("select coalesce(sum(time), 0) from accounts_dep.smena where "
                                 "w_id in (1, 2) and smena=1 and data='2024-03-05'"));
    }
}

void ProductsTest::deletionKeepsTimesheet_data() {
    QTest::addColumn<bool>("februaryClosed");
    QTest::newRow("open months: the records go with their hours") << false;
    QTest::newRow("a record in a closed month: nothing goes") << true;
}

// Product 400 has an operation with a norm row and records of worker 1, shift 1 on 10 February
// (8 h) and 5 March 2024 (4 h); another product's record holds 3 h of the same 5 March cell.
void ProductsTest::deletionKeepsTimesheet() {
    QFETCH(bool, februaryClosed);
    // Timesheet, records and closed months are emptied first, so the cell values start only from
    // this seed.
    fixture::exec(
        "delete from accounts_dep.closed_month; delete from accounts_dep.h_tabel; "
        "delete from accounts_dep.smena; "
        "INSERT INTO cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, "
        "massa, id_class_item) VALUES (400, 'УД-400', '', 6, 1, 11); "
        "INSERT INTO accounts_dep.oper (id, vid, naimen, i_id, cena_new) VALUES (400, 1, 0, 400, "
        "0); INSERT INTO accounts_dep.norm (o_id, price) VALUES (400, 5); "
        "INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, ok, "
        "time) VALUES ('2024-02-10', 1, 1, 400, 400, 1, 1, 0, 'no', 8), ('2024-03-05', 1, 1, 400, "
        "400, 1, 1, 0, 'no', 4), ('2024-03-05', 1, 1, 101, 1, 1, 1, 0, 'no', 3); "
        "INSERT INTO accounts_dep.h_tabel (smena, w_id, month, year, d10, d5) VALUES "
        "(1, 1, 2, 2024, 8, null), (1, 1, 3, 2024, null, 7);");
    // Closing February covers one of product 400's two records.
    if (februaryClosed)
        fixture::exec("insert into accounts_dep.closed_month values (2024, 2, 'тест', now())");
    // The counts of product, operations, norm rows and records of product 400, followed by each
    // timesheet row as month:d10,d5, with -1 standing for an empty cell.
    auto state = [] {
        return fixture::scalar(
            "select (select count(*) from cmn_gds_and_srv.gds_and_srv where id=400) || '|' || "
            "(select count(*) from accounts_dep.oper where i_id=400) || '|' || (select count(*) "
            "from accounts_dep.norm where o_id=400) || '|' || (select count(*) from "
            "accounts_dep.smena where i_id=400) || '|' || (select string_agg(month || ':' || "
            "coalesce(d10, -1) || ',' || coalesce(d5, -1), ' ' order by month) from "
            "accounts_dep.h_tabel)");
    };
    const QString before = state();
    // A second connection listens for change notices, so the test can check what other copies are
    // told.
    fixture::Copy other;
    data::ChangeListener listener(other.connection);
    listener.listen();
    QTRY_VERIFY(listener.listening());
    QSignalSpy heard(&listener, &data::ChangeListener::changed);
    ui::Script s;
    // One yes for the prices question and one for the delete question.
    s.answer(true);
    s.answer(true);
    inBrowse(s, Form3, [&] {
        QVERIFY(DataModule6->Izdel.locate("id", 400));
        Form3->Button3Click();
    });
    if (februaryClosed) {
        // One record in a closed month stops the whole deletion, so the state must match the one
        // taken before.
        QCOMPARE(s.texts(), QStringList{"Изделие не удалено: по нему есть записи смен за закрытый "
                                        "месяц. Февраль 2024 закрыт: изменения не сохранены."});
        QCOMPARE(state(), before);
        return;
    }
    QCOMPARE(s.texts(),
             (QStringList{"По изделию есть расценки они будут удалены!!!",
                          "По изделию есть операции в текущем, предыдущем месяцах и ранее, они "
                          "будут удалены (2 записи смен: февраль 2024 — 1, март 2024 — 1). "
                          "Удалить изделие? "}));
    // each cell holds the hours of the records left in it
    QCOMPARE(state(), QString("0|0|0|0|2:0,-1 3:-1,3"));
    // One notice is expected for each day that lost a record; the days are sorted because the
    // notices may arrive in any order.
    QTRY_VERIFY_WITH_TIMEOUT(heard.size() >= 2, 5000);
    QStringList days;
    for (const QList<QVariant>& signal : heard)
        days << signal.first().value<data::Change>().day.toString(Qt::ISODate);
    days.sort();
    QCOMPARE(days, (QStringList{"2024-02-10", "2024-03-05"}));
}

void ProductsTest::classPicker() {
    ui::Script s;
    bool seen = false;
    s.onModal(Form26, [&] {
        seen = true;
        QCOMPARE(Form26->windowTitle(), QStringLiteral("Номенклатура (26)"));
        data::Query& item = *Form26->item;
        // The picker lists only the two level-2 classes.
        QCOMPARE(item.recordCount(), 2); // level 2 only
        Form26->Edit1->setText(QStringLiteral("шк"));
        QCOMPARE(item.recordCount(), 1);
        QCOMPARE(Form26->DBGrid1->cellText(0, "s_caption"), QStringLiteral("Шкафы"));
        // An apostrophe in the filter yields an empty list, and, as checked at the end, no
        // message.
        Form26->Edit1->setText(QStringLiteral("'"));
        QCOMPARE(item.recordCount(), 0);
        Form26->Edit1->clear();
        // A double click on the row picks it and closes the picker.
        Form26->DBGrid1DblClick();
        QVERIFY(!Form26->isVisible());
    });
    Form26->ShowPick();
    QVERIFY(seen);
    // The picker's query is closed after it closes.
    QVERIFY(!Form26->item->active());
    QCOMPARE(s.texts(), QStringList());
}

QTEST_MAIN(ProductsTest)
#include "tst_products.moc"
