// The norms window: editing an operation's norm rows in the grid.
#include "data/data_module.h"
#include "journal/journal_window.h"
#include "refdata/norms_window.h"
#include "refdata/operations_list.h"
#include "refdata/reference_writes.h"
#include "testdb.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "windows.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Seed rows for one classifier item, two goods, one operation kind and three operations:
// operations 1 and 2 are at stage 0 on goods 101 and 102, and operation 3 is at stage 1 on 102.
// Operation 1 gets two norm rows, operation 2 one and operation 3 two. Later tests compare exact
// norm strings such as "10/12.5/0 20/10/5" against this seed, so the tests that change it put it
// back.
const char* Department = R"(
INSERT INTO cmn_classifier.item (id, id_classifier, id_level, id_parent, s_code, s_caption) VALUES
 (11, 1, 2, NULL, 'СТ', 'Стеллажи');
INSERT INTO cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, massa, id_class_item) VALUES
 (101, 'СТ-100', '', 6, 1.5, 11), (102, 'СТ-200', '', 6, 1, 11);
INSERT INTO accounts_dep.vid_oper (id, vid) VALUES (1, 'Сварка');
INSERT INTO accounts_dep.oper (id, vid, naimen, i_id, cena_new) VALUES
 (1, 1, 0, 101, 0), (2, 1, 0, 102, 0), (3, 1, 1, 102, 0);
INSERT INTO accounts_dep.norm (o_id, norma, prize, price) VALUES
 (1, 20, 5, 10), (1, 10, 0, 12.5), (2, 10, 0, 20), (3, 30, 0, 3), (3, 10, 0, 4);
)";

// Model column positions passed to typeCell. They only hold while the norms grid shows norma,
// price and prize in that order.
enum { Norma, Price, Prize };

// The operation's norm rows in the database: norma/price/prize by norma.
QString norms(int oper) {
    // Renders each row as norma/price/prize, with "-" for a NULL, and joins the rows with spaces.
    // Rows are sorted by norma with NULLs last, then by price. Operation 1's seed comes out as
    // "10/12.5/0 20/10/5". A new row on operation 2 with only a price of 7.5 adds "-/7.5/-" at the
    // end. Values keep the database's text form, so 12.5 appears here while the grid shows 12.50.
    return fixture::scalar(
        QStringLiteral("select string_agg(concat_ws('/', coalesce(norma::text, '-'), "
                       "coalesce(price::text, '-'), coalesce(prize::text, '-')), ' ' "
                       "order by norma nulls last, price) from accounts_dep.norm where o_id=%1")
            .arg(oper));
}

// Types a cell as the grid's editor hands it over.
void typeCell(int row, int column, const QString& text) {
    // Going through setData with the edit role follows the path a committed editor takes, without
    // any editor widget. The text arrives unparsed, so the grid's model alone decides whether
    // forms such as "7,5" or "abc" are accepted or refused.
    QAbstractItemModel* m = Form22->DBGrid1->model();
    m->setData(m->index(row, column), text, Qt::EditRole);
}

// Selects the last row and presses Down, which makes the grid begin an inserted row below it. With
// operation 1's two rows, the new row is index 2 and recordCount becomes 3. The caller then types
// into that index.
void newRow() {
    Form22->DBGrid1->selectRow(Form22->norm->recordCount() - 1);
    QTest::keyClick(Form22->DBGrid1, Qt::Key_Down);
}

// Opens the norms of an operation from the operations list, runs action in the window and
// returns to the list, which runs after (in the list, once the norms are closed).
void withNorms(ui::Script& s, int oper, const std::function<void()>& action,
               const std::function<void()>& after = {}) {
    // The list handler is registered before N4Click opens the list, and the norms handler before
    // the double-click that opens Form22. CheckBox1 is checked for that double-click, then cleared
    // so the next test finds the list unchecked. A failing QVERIFY inside only returns from this
    // lambda, so the norms window is then never opened.
    s.onModal(Form4, [&] {
        QVERIFY(DataModule6->Oper.locate("id", oper));
        Form4->CheckBox1->setChecked(true);
        s.onModal(Form22, action);
        Form4->DBGrid1DblClick();
        Form4->CheckBox1->setChecked(false);
        // after runs in the list once the norms window has closed, so it sees what the list shows
        // after the norms were stored.
        if (after) after();
    });
    // Opening the list here is what runs the handlers registered above.
    Form1->N4Click();
}
using fixture::column;
} // namespace

// The slots share one database created in initTestCase and run in declaration order. Each slot
// that writes norm rows restores them, except deleteKeepsOneRow, which runs last.
class NormsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsInOrder();
    void newRowSavedWithoutLeavingIt();
    void newRowStoredByMoving();
    void emptyNewRowDropped();
    void typingStaysInTheNewRow_data();
    void typingStaysInTheNewRow();
    void columnExitStores();
    void notANumberRefused_data();
    void notANumberRefused();
    void closeButtonStores();
    void rowOfAnotherCopy_data();
    void rowOfAnotherCopy();
    void deleteKeepsOneRow_data();
    void deleteKeepsOneRow();
};

// startProgram must report an empty list of messages.
void NormsTest::initTestCase() {
    fixture::createDatabase(QString::fromUtf8(Department));
    QCOMPARE(fixture::startProgram(), QStringList());
}

// Operation 1 was seeded with norma 20 before 10, yet the grid lists 10 first, so the window sorts
// by norma. Prices show two decimals and prizes show as whole numbers. seen proves the handler
// ran: if the norms never opened, none of the QCOMPAREs inside would execute.
void NormsTest::rowsInOrder() {
    ui::Script s;
    bool seen = false;
    withNorms(s, 1, [&] {
        seen = true;
        QCOMPARE(Form22->windowTitle(), QStringLiteral("Норматив"));
        QCOMPARE(column(Form22->DBGrid1, "norma"), (QStringList{"10", "20"}));
        QCOMPARE(column(Form22->DBGrid1, "price"), (QStringList{"12.50", "10.00"}));
        QCOMPARE(column(Form22->DBGrid1, "prize"), (QStringList{"0", "5"}));
        Form22->Button1Click();
    });
    QVERIFY(seen);
    // An empty s.texts() means no message box or question appeared.
    QCOMPARE(s.texts(), QStringList());
}

void NormsTest::newRowSavedWithoutLeavingIt() {
    ui::Script s;
    withNorms(
        s, 1,
        [&] {
            // The new row stays in Insert until Button1Click, so closing must store a row the user
            // never left.
            newRow();
            QCOMPARE(Form22->norm->state(), data::Query::State::Insert);
            QCOMPARE(Form22->norm->recordCount(), 3);
            typeCell(2, Norma, QStringLiteral("30"));
            typeCell(2, Price, QStringLiteral("11"));
            // Prize is left untyped and lands as NULL, which norms() shows as "-".
            Form22->Button1Click();
            QVERIFY(!Form22->isVisible());
        },
        [&] {
            // the list shows the new lowest price and norm count at once
            QCOMPARE(DataModule6->Oper.asInt("id"), 1);
            // The list's price is the lowest norm price, min(12.5, 10, 11) = 10. Its norm count
            // rises to 3. Both change without reopening the list.
            QCOMPARE(DataModule6->Oper.asText("cena"), QStringLiteral("10"));
            QCOMPARE(DataModule6->Oper.asText("norma"), QStringLiteral("3"));
        });
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(norms(1), QStringLiteral("10/12.5/0 20/10/5 30/11/-"));
    // shown again the next time the operation's norms are opened
    withNorms(s, 1, [&] {
        QCOMPARE(column(Form22->DBGrid1, "norma"), (QStringList{"10", "20", "30"}));
        Form22->Button1Click();
    });
    // Removes the added row so operation 1 is back to its seed.
    fixture::exec("delete from accounts_dep.norm where o_id=1 and norma=30");
}

void NormsTest::newRowStoredByMoving() {
    ui::Script s;
    withNorms(
        s, 2,
        [&] {
            newRow();
            // A decimal comma is accepted: "7,5" is stored as 7.5.
            typeCell(1, Price, QStringLiteral("7,5"));
            QTest::keyClick(Form22->DBGrid1, Qt::Key_Up); // moving away stores the row
            QCOMPARE(Form22->norm->state(), data::Query::State::Browse);
            // The row is already written while the window is open; its NULL norma sorts after the
            // seeded row.
            QCOMPARE(norms(2), QStringLiteral("10/20/0 -/7.5/-"));
            Form22->Button1Click();
        },
        [&] { QCOMPARE(DataModule6->Oper.asText("cena"), QStringLiteral("7.5")); });
    QCOMPARE(s.texts(), QStringList());
    // Removes the row with the NULL norma, leaving operation 2 with its single seeded row.
    fixture::exec("delete from accounts_dep.norm where o_id=2 and norma is null");
}

void NormsTest::emptyNewRowDropped() {
    // Counts every norm row in the table, so a stray row under any operation, or under none,
    // changes the count.
    const QString before = fixture::scalar("select count(*) from accounts_dep.norm");
    ui::Script s;
    withNorms(s, 2, [&] {
        newRow();
        QTest::keyClick(Form22->DBGrid1, Qt::Key_Down); // no second new row below an empty one
        // Two means operation 2's single seeded row plus the one empty inserted row.
        QCOMPARE(Form22->norm->recordCount(), 2);
        QTest::keyClick(Form22->DBGrid1, Qt::Key_Up); // leaving it drops it
        QCOMPARE(Form22->norm->recordCount(), 1);
        // A second empty row is begun and the window closed over it; that row must not be stored
        // either.
        newRow();
        Form22->Button1Click();
    });
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.norm"), before);
    // An empty row stored without its operation would carry a NULL o_id, which this count catches.
    QCOMPARE(fixture::scalar("select count(*) from accounts_dep.norm where o_id is null"),
             QStringLiteral("0"));
}

// Each case moves across the new row's columns before typing, and every case ends in column 0. The
// two typed 5s therefore land in norma, and the row stores as 55 with no price or prize.
void NormsTest::typingStaysInTheNewRow_data() {
    QTest::addColumn<QList<int>>("keys"); // pressed in the new row before typing
    QTest::addColumn<QString>("stored");  // the operation's norm rows afterwards
    QTest::newRow("Home") << QList<int>{Qt::Key_Home} << "10/20/0 55/-/-";
    QTest::newRow("End, then Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << "10/20/0 55/-/-";
    QTest::newRow("Left") << QList<int>{Qt::Key_Right, Qt::Key_Left} << "10/20/0 55/-/-";
}

void NormsTest::typingStaysInTheNewRow() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, stored);
    ui::Script s;
    withNorms(s, 2, [&] {
        ui::DBGrid* g = Form22->DBGrid1;
        g->setFocus();
        // Starting from row 0's norma cell, Down creates the new row at index 1 with column 0
        // current.
        g->setCurrentIndex(g->model()->index(0, Norma));
        QTest::keyClick(g, Qt::Key_Down); // begins a new row below the last
        QCOMPARE(Form22->norm->state(), data::Query::State::Insert);
        // These keys must neither store nor drop the empty new row; the Insert state and current
        // row 1 are checked after them.
        for (int key : keys)
            QTest::keyClick(g, Qt::Key(key));
        QCOMPARE(Form22->norm->state(), data::Query::State::Insert);
        QCOMPARE(g->currentIndex().row(), 1); // the row the user sees as current
        QTest::keyClick(g, '5');              // a typed key opens the cell's editor with it
        // The first key opened this editor holding "5". The second '5' makes it "55", and Return
        // commits it.
        QWidget* editor = g->indexWidget(g->currentIndex());
        QVERIFY(editor);
        QTest::keyClick(editor, '5');
        QTest::keyClick(editor, Qt::Key_Return);
        Form22->Button1Click();
    });
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(norms(2), stored);
    // Removes every added row of operation 2 and sets its seeded row back to 10/20/0.
    fixture::exec("delete from accounts_dep.norm where o_id=2 and norma<>10;"
                  "update accounts_dep.norm set norma=10, price=20, prize=0 where o_id=2");
}

void NormsTest::columnExitStores() {
    ui::Script s;
    // Operation 3's rows sort as norma 10, then 30, so row 0 is the 10/4/0 row.
    withNorms(s, 3, [&] {
        typeCell(0, Prize, QStringLiteral("15"));
        // DBGrid1ColExit is called directly for leaving the column. The norms() check right after
        // shows the change is written at once.
        Form22->DBGrid1ColExit();
        QCOMPARE(norms(3), QStringLiteral("10/4/15 30/3/0"));
        // a new row stored by leaving a column belongs to the operation too
        newRow();
        typeCell(2, Norma, QStringLiteral("40"));
        // Leaving the column stores the new row with o_id 3, which norms(3) shows as 40/-/-.
        Form22->DBGrid1ColExit();
        QCOMPARE(norms(3), QStringLiteral("10/4/15 30/3/0 40/-/-"));
        typeCell(2, Price, QStringLiteral("2.25"));
        // The price typed into the already stored row updates it rather than adding another. The
        // final string has one 40 row, with price 2.25.
        Form22->DBGrid1ColExit();
        Form22->Button1Click();
    });
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(norms(3), QStringLiteral("10/4/15 30/3/0 40/2.25/-"));
    // Drops the 40 row and resets the prize of operation 3's rows to 0.
    fixture::exec("delete from accounts_dep.norm where o_id=3 and norma=40;"
                  "update accounts_dep.norm set prize=0 where o_id=3");
}

// Norma and prize accept only whole numbers. Price accepts any number from 0 to 1 000 000. A norma
// outside the 32-bit integer range gets a message naming those bounds. Each case carries the exact
// text expected.
void NormsTest::notANumberRefused_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("price") << int(Price) << "abc"
                           << "В столбце «Цена» должно быть число, а введено «abc».";
    QTest::newRow("norm with decimals")
        << int(Norma) << "10.5"
        << "В столбце «Норматив» должно быть целое число, а введено «10.5».";
    QTest::newRow("prize") << int(Prize) << "5%"
                           << "В столбце «Премия, %» должно быть целое число, а введено «5%».";
    const QString price = "Цена: нужно число от 0 до 1 000 000 р. за штуку.";
    QTest::newRow("price past what the column holds sensibly")
        << int(Price) << "99999999999999999999" << price;
    QTest::newRow("price above a million") << int(Price) << "1000000.01" << price;
    QTest::newRow("negative price") << int(Price) << "-5" << price;
    QTest::newRow("norm past the column's range")
        << int(Norma) << "99999999999"
        << "В столбце «Норматив» число должно быть от -2147483648 до 2147483647, а введено "
           "«99999999999».";
}

void NormsTest::notANumberRefused() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const QString before = norms(1);
    ui::Script s;
    withNorms(s, 1, [&] {
        // Row 0 is operation 1's 10/12.5/0 row. Refused text leaves the dataset unmodified, so
        // closing has nothing to store.
        typeCell(0, column, typed);
        QVERIFY(!Form22->norm->modified());
        Form22->Button1Click();
    });
    // Over the whole session exactly one message appears, the refusal, under the error caption.
    // The database keeps the rows it had before.
    QCOMPARE(s.texts(), QStringList{message});
    QCOMPARE(s.messages().first().caption, QStringLiteral("Ошибка"));
    QCOMPARE(norms(1), before);
}

void NormsTest::closeButtonStores() {
    ui::Script s;
    withNorms(
        s, 2,
        [&] {
            typeCell(0, Price, QStringLiteral("21"));
            // QWidget::close is used for the title bar's close button; the typed price must still
            // be stored, just as with Button1Click.
            Form22->close(); // the title bar's close button
            QVERIFY(!Form22->isVisible());
        },
        [&] { QCOMPARE(DataModule6->Oper.asText("cena"), QStringLiteral("21")); });
    // The list showed 21 because it is operation 2's only norm price; the seeded price of 20 is
    // written back next.
    QCOMPARE(norms(2), QStringLiteral("10/21/0"));
    fixture::exec("update accounts_dep.norm set price=20 where o_id=2");
}

void NormsTest::rowOfAnotherCopy_data() {
    // another copy deletes or changes a norm row while this copy shows it in the grid, and this
    // copy then stores the row (a typed cell left) or deletes it ("Удалить")
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("column"); // the cell typed; -1: the row deleted
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    // Both statements touch operation 1's norma-10 row, which is row 0 in the grid.
    const QString deleted = "delete from accounts_dep.norm where o_id=1 and norma=10";
    const QString changed = "update accounts_dep.norm set price=11 where o_id=1 and norma=10";
    using refdata::RowKind;
    using refdata::RowWrite;
    // Storing a row another copy deleted is refused, and the row leaves the grid. Storing a row
    // another copy changed is refused, and the other copy's price of 11 stays. Deleting a changed
    // row is refused too, so that row stays. The texts come from refdata::refusalText and
    // deletionText for the norm row kind.
    QTest::newRow("deleted") << deleted << int(Price)
                             << refdata::refusalText(RowWrite::Gone, RowKind::Norm) << "20/10/5";
    QTest::newRow("changed") << changed << int(Prize)
                             << refdata::refusalText(RowWrite::Changed, RowKind::Norm)
                             << "10/11/0 20/10/5";
    QTest::newRow("deleted, then deleted here")
        << deleted << -1 << refdata::deletionText(RowWrite::Gone, RowKind::Norm) << "20/10/5";
    QTest::newRow("changed, then deleted here: it stays")
        << changed << -1 << refdata::deletionText(RowWrite::Changed, RowKind::Norm)
        << "10/11/0 20/10/5";
}

void NormsTest::rowOfAnotherCopy() {
    QFETCH(QString, other);
    QFETCH(int, column);
    QFETCH(QString, after);
    ui::Script s;
    withNorms(s, 1, [&] {
        fixture::exec(other); // on another connection
        if (column < 0) {
            // With row 0 selected, Button2Click deletes the norma-10 row.
            Form22->DBGrid1->selectRow(0);
            Form22->Button2Click();
        } else {
            typeCell(0, column, QStringLiteral("15"));
            Form22->DBGrid1ColExit();
        }
        // nothing written over it; the grid shows the rows as they now are
        QCOMPARE(norms(1), after);
        // The grid reloads to what the database now holds: one row per space-separated entry of
        // after. For example, "10/11/0 20/10/5" gives 2.
        QCOMPARE(Form22->norm->recordCount(), int(after.count(u' ') + 1));
        QVERIFY(!Form22->norm->modified());
        Form22->Button1Click();
    });
    // Joining with "|" makes an extra or missing message fail the comparison against the single
    // expected text.
    QTEST(s.texts().join(u'|'), "message");
    QCOMPARE(norms(1), after);
    // Puts operation 1's two seeded rows back.
    fixture::exec("delete from accounts_dep.norm where o_id=1; insert into accounts_dep.norm "
                  "(o_id, norma, prize, price) values (1, 20, 5, 10), (1, 10, 0, 12.5)");
}

// Operation 3's row 0 is norma 10, so 30/3/0 remains. Operation 2 has a single row, which neither
// click removes.
void NormsTest::deleteKeepsOneRow_data() {
    QTest::addColumn<int>("oper");
    QTest::addColumn<QString>("left");
    QTest::newRow("one of two") << 3 << "30/3/0";
    QTest::newRow("the only row stays") << 2 << "10/20/0";
}

void NormsTest::deleteKeepsOneRow() {
    QFETCH(int, oper);
    QFETCH(QString, left);
    ui::Script s;
    withNorms(s, oper, [&] {
        Form22->DBGrid1->selectRow(0);
        Form22->Button2Click();
        // For operation 2 the first click is already refused, so the count stays 1 both times.
        QCOMPARE(Form22->norm->recordCount(), 1);
        Form22->Button2Click(); // never below one row
        QCOMPARE(Form22->norm->recordCount(), 1);
        Form22->Button1Click();
    });
    QCOMPARE(s.texts(), QStringList()); // no question is asked
    QCOMPARE(norms(oper), left);
}

QTEST_MAIN(NormsTest)
#include "tst_norms.moc"
