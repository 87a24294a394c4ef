/*
 * Edits one product: its mark, its rate and its class from the classifier's second-level items. A
 * save checks the fields and refuses a mark another product already has in any letter case. It
 * then inserts a new row or updates the opened one through the reference write helpers. A key
 * filter on the rate field lets printable keys in only as ASCII digits or a '.'.
 */
#include "refdata/product_editor.h"

#include "data/data_module.h"
#include "data/sql_text.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/input_check.h"
#include "ui/lookup_combo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

TForm7* Form7 = nullptr;

TForm7::TForm7(QWidget* parent) : refdata::EditorWindow(parent) {
    Form7 = this;
    setWindowTitle(QStringLiteral("Изделие"));

    item =
        std::make_unique<data::Table>(DataModule6->ADO_DB, QStringLiteral("cmn_classifier.item"));
    item->setOrder(data::sql::byName(QStringLiteral("s_caption")));
    item->setFilter(QStringLiteral("id_level=2"));
    item->setFiltered(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Данные об изделии"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setMinimumWidth(300);
    Edit2 = new QLineEdit(GroupBox1);
    // what a paste could bring in besides the keys Edit2KeyPress lets through
    Edit2->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Edit2));
    cb_item = new ui::DBLookupComboBox(GroupBox1);
    cb_item->setListSource(item.get(), "id", "s_caption");
    auto* fields = new QFormLayout(GroupBox1);
    fields->addRow(QStringLiteral("Марка"), Edit1);
    fields->addRow(QStringLiteral("Расценка"), Edit2);
    fields->addRow(QString(), cb_item);
    addButtons();
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, cb_item);
    setTabOrder(cb_item, Button1);
    setTabOrder(Button1, Button2);

    Edit2->installEventFilter(this);
}

TForm7::~TForm7() = default;

void TForm7::FormActivate() {
    Edit1->setFocus();
}

// True swallows the key. Control keys and shortcuts pass, and '.' and ',' both put in a '.'. Any
// other printable key is swallowed unless it is an ASCII digit, because isDigit also accepts other
// scripts' digits: '٣' passes isDigit but lies above '9'.
bool TForm7::Edit2KeyPress(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false; // Backspace, arrows, Enter …
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    if (text == u'.' || text == u',') {
        Edit2->insert(QStringLiteral("."));
        return true;
    }
    return !text.at(0).isDigit() || text.at(0).unicode() > '9';
}

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        bool used = false;
        // Only a key the check swallowed stops here; every other event goes on to the base filter.
        ui::run([&] { used = Edit2KeyPress(static_cast<QKeyEvent*>(event)); });
        if (used) return true;
    }
    return refdata::EditorWindow::eventFilter(watched, event);
}

void TForm7::Button1Click() {
    const QString mark = Edit1->text().trimmed();
    // a class counts as chosen only when the list shows it: a product may carry a class
    // the list does not offer
    if (mark.isEmpty() || Edit2->text().trimmed().isEmpty() || cb_item->currentIndex() < 0) {
        ui::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    if (!ui::fitsText(mark, 254, QStringLiteral("Марка"))) return;
    // the rate goes into the statement as a number written by us, never as the typed text
    const std::optional<double> rate = ui::typedNumber(
        Edit2->text(), QStringLiteral("Расценка"), QStringLiteral("Расценка должна быть числом!"));
    if (!rate) return;
    // Both keys enter the SQL text as integers written by data::sql::integer. The class key comes
    // from the combo as a double and is rounded, so 17.0 gives 17.
    const QString id = data::sql::integer(ProductId);
    const QString classKey = data::sql::integer(qRound64(cb_item->keyValue().toDouble()));
    data::Query& control = DataModule6->Control;
    // The duplicate count, the writes and the look after a lost answer all name these parameters
    // on Control, so they are set before any of them runs.
    control.setParam(QStringLiteral("p_mark"), mark);
    control.setParam(QStringLiteral("p_upper"), mark.toUpper());
    control.setParam(QStringLiteral("p_rate"), *rate);
    QString count = QStringLiteral(
        "select count(*) as cnt from accounts_dep.izdel where upper(marka)=:p_upper");
    // When editing, the product's own row is left out, so saving it under its unchanged mark is
    // not taken for a duplicate.
    if (Tag != ui::NewRow) count += QStringLiteral(" and id<>") + id;
    if (DataModule6->CheckDuplicate(count, QStringLiteral("Такая марка изделия уже заведена!")))
        return;

    data::Query& izdel = DataModule6->Izdel;
    if (Tag == ui::NewRow) {
        // The row goes into cmn_gds_and_srv.gds_and_srv, but a lost answer is settled by finding
        // the mark in accounts_dep.izdel. Because the duplicate check just passed, a row found
        // there is this one.
        const refdata::RowWrite result = refdata::insertRows(
            control,
            {data::WritePart::insert(
                QStringLiteral("cmn_gds_and_srv.gds_and_srv"),
                QStringLiteral("s_caption, s_description, id_msm_bs, massa, id_class_item"),
                QStringLiteral("(:p_mark)::varchar, '', 6, :p_rate, ") + classKey)},
            refdata::onlyRowThere(control, QStringLiteral("accounts_dep.izdel"),
                                  QStringLiteral("upper(marka)=:p_upper")));
        // The window stays open only when the row is known not to be saved, and it keeps what was
        // typed.
        if (!refdata::settleInsert(result, refdata::RowKind::Product)) return;
    } else if (Tag == ui::ChangeRow) {
        const QString caption = QStringLiteral("s_caption=:p_mark");
        const QString values = QStringLiteral("massa=:p_rate, id_class_item=") + classKey;
        refdata::SeenReference row{QStringLiteral("cmn_gds_and_srv.gds_and_srv"), ProductId,
                                   QStringLiteral("s_caption as marka, massa, id_class_item"),
                                   Seen};
        const refdata::RowWrite result = refdata::updateRow(
            DataModule6->Control, row,
            caption + QStringLiteral(", s_description='', id_msm_bs=6, ") + values,
            caption + QStringLiteral(" and massa=:p_rate and id_class_item=") + classKey);
        const bool done = refdata::settleUpdate(result, refdata::RowKind::Product, izdel,
                                                DataModule6->Control, row);
        // Seen is kept whatever the outcome. After Changed it holds the row as stored now, so the
        // next save writes over the other user's change.
        Seen = row.seen;
        if (!done) return;
    } else {
        return;
    }
    izdel.close();
    izdel.open();
    closeForm();
}
