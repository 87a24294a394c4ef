/*
 * An editor for the name of an operation kind. It checks the typed name and refuses a name another
 * kind already holds in any letter case. Depending on the Tag the list set before showing it, it
 * then inserts a new row or updates the row the list opened. Only a successful write reopens the
 * kinds list, so its grid shows the change, and closes the editor.
 */
#include "refdata/kind_editor.h"

#include "data/data_module.h"
#include "data/sql_text.h"
#include "ui/dialogs.h"
#include "ui/input_check.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

// Set by the constructor. The kinds list reaches the one editor through it.
TForm9* Form9 = nullptr;

TForm9::TForm9(QWidget* parent) : refdata::EditorWindow(parent) {
    Form9 = this;
    GroupBox1 = new QGroupBox(QStringLiteral("Вид операции"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setMinimumWidth(300);
    auto* fields = new QFormLayout(GroupBox1);
    fields->addRow(QStringLiteral("Операция"), Edit1);
    addButtons();
}

void TForm9::FormActivate() {
    Edit1->setFocus();
}

void TForm9::Button1Click() {
    const QString name = Edit1->text().trimmed();
    if (name.isEmpty()) {
        ui::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    if (!ui::fitsText(name, 50, QStringLiteral("Операция"))) return;
    data::Query& kinds = DataModule6->Vid_oper;
    data::Query& control = DataModule6->Control;
    control.setParam(QStringLiteral("k_name"), name);
    control.setParam(QStringLiteral("k_upper"), name.toUpper());
    QString count = QStringLiteral(
        "select count(*) as cnt from accounts_dep.vid_oper where upper(vid)=:k_upper");
    // When changing, the row's own id is left out of the count. So keeping the name, or changing
    // only its letter case, is not counted as a duplicate of itself.
    if (Tag != ui::NewRow) count += QStringLiteral(" and id<>") + data::sql::integer(KindId);
    if (DataModule6->CheckDuplicate(count, QStringLiteral("Такая операция уже заведена!"))) return;

    if (Tag == ui::ChangeRow) {
        const QString vid = QStringLiteral("vid=:k_name");
        refdata::SeenReference row{QStringLiteral("accounts_dep.vid_oper"), KindId, {}, Seen};
        const refdata::RowWrite result =
            refdata::updateRow(DataModule6->Control, row, vid, vid);
        const bool done =
            refdata::settleUpdate(result, refdata::RowKind::Kind, kinds, DataModule6->Control, row);
        // Seen takes back row.seen, as settleUpdate left it, before the failure return. A repeated
        // press then passes that on.
        Seen = row.seen;
        if (!done) return;
    } else if (Tag == ui::NewRow) {
        // no other kind bears the name in any letter case: the duplicate check refused it
        const refdata::RowWrite result = refdata::insertRows(
            control,
            {data::WritePart::insert(QStringLiteral("accounts_dep.vid_oper"), QStringLiteral("vid"),
                                     QStringLiteral("(:k_name)::varchar"))},
            refdata::onlyRowThere(control, QStringLiteral("accounts_dep.vid_oper"),
                                  QStringLiteral("upper(vid)=:k_upper")));
        if (!refdata::settleInsert(result, refdata::RowKind::Kind)) return;
    } else {
        // Any other Tag writes nothing and leaves the form open.
        return;
    }
    // Reopened so the grid shows the new or renamed kind as the database holds it.
    kinds.close();
    kinds.open();
    closeForm();
}
