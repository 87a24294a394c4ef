/*
 * Lists operations from the shared operations query, searchable by mark or code. It runs in browse
 * mode or, through ShowPick, as a picker that hands one operation back. ShowPick sets Tag to 1,
 * and a double-click treats any non-zero Tag as pick mode; in browse mode with "Цены" ticked it
 * opens the norms window for the current operation. Adding and changing fill the operation editor
 * and show it modally, and deleting passes the row with the values the list showed. The Excel
 * button exports a separate query of operations joined to their product and kind.
 */
#include "refdata/operations_list.h"

#include "data/data_module.h"
#include "data/sql_text.h"
#include "refdata/norms_window.h"
#include "refdata/operation_editor.h"
#include "refdata/reference_writes.h"
#include "reports/excel.h"
#include "ui/busy_cursor.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TForm4* Form4 = nullptr;

namespace {
// Stage 0 gives finished products and every other value gives blanks. This is the same split as
// the CASE in the export query, so the list, the pick text and the sheet agree.
QString stageCaption(qint64 naimen) {
    return naimen == 0 ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки");
}
} // namespace

TForm4::TForm4(QWidget* parent) : refdata::ListWindow(parent) {
    Form4 = this;
    setWindowTitle(QStringLiteral("Операции"));
    setDialogBorder(820, 560);

    XLS_Rep = std::make_unique<data::Query>(DataModule6->ADO_DB);
    // The where clause joins operations to products and kinds, so an operation whose product or
    // kind row is missing is not exported. Rows are sorted by mark, then kind name, then stage.
    XLS_Rep->setSql(
        QStringLiteral(
            "select izdel.MARKA, vid_oper.VID, oper.NAIMEN,(SELECT (CASE naimen WHEN 0 THEN "
            "'Готовая продукция' ELSE 'Заготовки' END)) as nmn, oper.CENA_new as cena, oper.id, "
            "oper.i_id, oper.VID as oper_vid from accounts_dep.OPER,accounts_dep.IZDEL,"
            "accounts_dep.VID_OPER where OPER.i_id=IZDEL.id and oper.vid=vid_oper.id order by ") +
        data::sql::byName(QStringLiteral("izdel.marka")) + QStringLiteral(", ") +
        data::sql::byName(QStringLiteral("vid_oper.vid")) + QStringLiteral(", oper.naimen"));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    DBGrid1->addColumn("id", QStringLiteral("Код"), 60, right);
    DBGrid1->addNameColumn("marka", QStringLiteral("Марка"), 160);
    DBGrid1->addNameColumn("vid", QStringLiteral("Опреция"), 220);
    DBGrid1->addColumn("cena", QStringLiteral("Цена (min)"), 90, right);
    DBGrid1->addColumn("nmn", QStringLiteral("Вид"), 150);
    DBGrid1->addColumn("norma", QStringLiteral("Нормы (шт.)"), 90, right);
    for (const char* hidden : {"i_id", "oper_vid"}) {
        DBGrid1->addColumn(hidden, QString::fromLatin1(hidden), 60);
        DBGrid1->setColumnVisible(hidden, false);
    }
    // The search matches text anywhere in the mark, and an empty box shows every row. id is set as
    // the number field, matching the placeholder's mention of the code.
    refdata::Search search{QStringLiteral("marka")};
    search.anywhere = true;
    search.blankShowsAll = true;
    search.numberField = QStringLiteral("id");
    setList(DataModule6->Oper, search);
    Edit1->setPlaceholderText(QStringLiteral("Поиск по марке или коду"));
    Button5 = new QPushButton(QStringLiteral("Excel"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("Цены"), this);
    layOut(CheckBox1, Button5);

    connect(Button5, &QPushButton::clicked, this, ui::guard([this] { Button5Click(); }));
}

TForm4::~TForm4() = default;

void TForm4::ShowBrowse() {
    showBrowse();
}

std::optional<refdata::PickedOperation> TForm4::ShowPick(int operId, const QString& typed) {
    // Tag 1 puts the list in pick mode. Picked is emptied so that leaving without a choice returns
    // none.
    Tag = 1;
    Picked.reset();
    data::Query& oper = DataModule6->Oper;
    // read afresh: other copies of the program may have changed operations and prices
    oper.close();
    oper.open();
    // the box is cleared first: clearing it lifts the filter and would lose the position
    Edit1->setVisible(true);
    Edit1->clear();
    oper.setFiltered(false);
    // If operId is 0 or is not among the re-read rows, the list starts on the first row instead.
    if (operId == 0 || !oper.locate("id", operId)) oper.first();
    pickButtons();
    Edit1->setText(typed); // searches
    // Typed text that leaves exactly one row returns that row without showing the list. No match,
    // or two or more, opens the list with that search.
    if (!typed.trimmed().isEmpty() && oper.recordCount() == 1)
        handBack(); // the one operation it finds
    else
        ui::showModal(this);
    // Afterwards the box is cleared and hidden and the filter lifted, so browse mode later starts
    // on the full list.
    Edit1->clear();
    setDefaultButton(Button1);
    Edit1->setVisible(false);
    oper.setFiltered(false);
    return Picked;
}

void TForm4::DBGrid1DblClick() {
    // Pick mode, or browse mode with "Цены" unticked, acts as Button2Click.
    if (Tag != 0 || !CheckBox1->isChecked()) {
        Button2Click();
        return;
    }
    data::Query& oper = DataModule6->Oper;
    if (!hasRow()) return;
    Form22->ShowFor(int(oper.asInt("id")));
}

void TForm4::Button1Click() {
    // The editor's fields are cleared for a new operation. Its price box is shown only when Tag is
    // NewRow.
    Form10->Edit1->clear();
    Form10->Edit2->clear();
    Form10->Edit3->clear();
    Form10->ComboBox1->setCurrentIndex(0);
    Form10->setWindowTitle(QStringLiteral("Заведение новой цены за операцию"));
    Form10->Tag = ui::NewRow;
    ui::showModal(Form10);
}

void TForm4::handBack() {
    data::Query& oper = DataModule6->Oper;
    refdata::PickedOperation p;
    // The keys are narrowed to int. stage keeps the raw naimen value, so any non-zero value reads
    // as blanks in the text.
    p.id = int(oper.asInt("id"));
    p.product = int(oper.asInt("i_id"));
    p.stage = int(oper.asInt("naimen"));
    // read here, on the row chosen: lifting the search afterwards moves the list
    p.price = oper.asFloat("cena");
    p.text = oper.asText("marka").trimmed() + QStringLiteral("; ") + oper.asText("vid").trimmed() +
             QStringLiteral("; ") + stageCaption(p.stage);
    Picked = p;
}

void TForm4::changeRow() {
    data::Query& oper = DataModule6->Oper;
    Form10->setWindowTitle(QStringLiteral("Изменение данных о цене за операцию"));
    Form10->Tag = ui::ChangeRow;
    Form10->Edit1->setText(oper.asText("marka").trimmed());
    Form10->Edit2->setText(oper.asText("vid").trimmed());
    Form10->ComboBox1->setCurrentIndex(oper.asInt("naimen") == 0 ? 0 : 1);
    Form10->ProductId = oper.asInt("i_id");
    Form10->KindId = oper.asInt("oper_vid");
    Form10->OperId = int(oper.asInt("id"));
    // Seen holds oper_vid, naimen and i_id as the list shows them. The editor's SeenReference
    // reads the table's columns under the same names.
    Form10->Seen = data::SeenRow::of(
        oper, {QStringLiteral("oper_vid"), QStringLiteral("naimen"), QStringLiteral("i_id")});
    ui::showModal(Form10);
}

void TForm4::Button3Click() {
    data::Query& oper = DataModule6->Oper;
    if (!hasRow()) return;
    if (!ui::askYesNo(QStringLiteral("Удалить операцию?"), QStringLiteral("Удаление"))) return;
    // deleted as the list shows it, as the operation editor compares it
    const refdata::SeenReference row{
        QStringLiteral("accounts_dep.oper"), oper.asInt("id"),
        QStringLiteral("vid as oper_vid, naimen, i_id"),
        data::SeenRow::of(
            oper, {QStringLiteral("oper_vid"), QStringLiteral("naimen"), QStringLiteral("i_id")})};
    // Any result other than Written shows the matching message. The list is re-read either way, so
    // a row another user deleted disappears too.
    if (const refdata::RowWrite r = refdata::deleteRow(DataModule6->Control, row);
        r != refdata::RowWrite::Written)
        ui::error(refdata::deletionText(r, refdata::RowKind::Operation));
    oper.close();
    oper.open();
}

void TForm4::Button5Click() {
    data::ClosedOnExit closer{*XLS_Rep};
    data::Query& rep = *XLS_Rep;
    {
        ui::BusyCursor busy;
        // The export query is re-read each time, under a busy cursor, before the spreadsheet is
        // opened.
        rep.close();
        rep.open();
    }
    // A negative result from ExcelOpen ends the export with nothing written.
    if (ExcelOpen(QString(), QStringLiteral("Операции")) < 0) return;
    {
        ui::BusyCursor busy;
        // the header's columns are fitted to their widest text, so that no mark or
        // kind is cut off by the cell beside it
        const QStringList header{QStringLiteral("Марка"), QStringLiteral("Операция"),
                                 QStringLiteral("Цена"), QStringLiteral("Вид")};
        // Header cells go to row 1, columns 1 to 4. Data starts at row 2, one row per exported
        // operation.
        for (int column = 1; column <= header.size(); ++column)
            ExcelWriteCellFormatted(1, column, 1, header[column - 1], false, true, false);
        int row = 2;
        for (rep.first(); !rep.eof(); rep.next(), ++row) {
            // marks and kinds stay texts, whatever they read like; the price is money
            reports::Excel& excel = reports::sharedExcel();
            excel.ExcelWriteCellFormatted(1, 1, row, rep.asText("marka"), true, false, false);
            excel.ExcelWriteCellFormatted(1, 2, row, rep.asText("vid"), true, false, false);
            // The price is rounded with round4 before being written as a number.
            excel.ExcelWriteNumber(1, 3, row, data::sql::round4(rep.asFloat("cena")),
                                   reports::Excel::Shape::Price, false, false);
            excel.ExcelWriteCellFormatted(1, 4, row, stageCaption(rep.asInt("naimen")), true, false,
                                          false);
        }
    }
    ExcelSetVisible(true);
}
