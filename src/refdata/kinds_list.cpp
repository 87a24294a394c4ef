/*
 * A list of operation kinds, shown either to browse (add, change, delete) or to pick a kind for
 * Form10. Adding and changing reuse the single editor Form9: its field and Tag are set before it
 * is shown modal. Picking hands the current kind's name and id to Form10. The search box is hidden
 * here and appears only in pick mode.
 */
#include "refdata/kinds_list.h"

#include "data/data_module.h"
#include "refdata/kind_editor.h"
#include "refdata/operation_editor.h"
#include "ui/dbgrid.h"
#include "refdata/reference_writes.h"
#include "ui/dialogs.h"

#include <QLineEdit>

TForm8* Form8 = nullptr;

TForm8::TForm8(QWidget* parent) : refdata::ListWindow(parent) {
    Form8 = this;
    setWindowTitle(QStringLiteral("Виды операций (8)"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(440, 520);

    DBGrid1->addNameColumn("vid", QStringLiteral("Операции"), 380);
    setList(DataModule6->Vid_oper, {QStringLiteral("vid")});
    Edit1->setPlaceholderText(QStringLiteral("Поиск по названию"));
    Edit1->setVisible(false);
    layOut();
}

void TForm8::ShowBrowse() {
    // Browsing drops any filter left on the shared query, so every kind is shown.
    DataModule6->Vid_oper.setFiltered(false);
    showBrowse();
}

void TForm8::ShowPick() {
    showPick();
}

void TForm8::Button1Click() {
    // The editor is reused, so its field is emptied before a new kind is entered.
    Form9->Edit1->clear();
    Form9->setWindowTitle(QStringLiteral("Заведение нового вида операций"));
    Form9->Tag = ui::NewRow;
    ui::showModal(Form9);
}

void TForm8::handBack() {
    data::Query& kinds = DataModule6->Vid_oper;
    Form10->Edit2->setText(kinds.asText("vid").trimmed());
    Form10->KindId = kinds.asInt("id");
}

void TForm8::changeRow() {
    Form9->setWindowTitle(QStringLiteral("Изменение данных вида операции"));
    Form9->Tag = ui::ChangeRow;
    Form9->Edit1->setText(DataModule6->Vid_oper.asText("vid").trimmed());
    Form9->KindId = DataModule6->Vid_oper.asInt("id");
    // The name as the list shows it, carried by Form9 into the update as the row seen.
    Form9->Seen = data::SeenRow::of(DataModule6->Vid_oper, {QStringLiteral("vid")});
    ui::showModal(Form9);
}

void TForm8::Button3Click() {
    data::Query& kinds = DataModule6->Vid_oper;
    if (!hasRow()) return;
    if (!ui::askYesNo(QStringLiteral("Удалить вид операции?"), QStringLiteral("Удаление"))) return;
    // deleted as the list shows it: a kind renamed meanwhile stays
    const refdata::SeenReference row{QStringLiteral("accounts_dep.vid_oper"),
                                     kinds.asInt("id"),
                                     {},
                                     data::SeenRow::of(kinds, {QStringLiteral("vid")})};
    // A refused deletion is reported. The list is reopened either way, so it shows the rows as
    // they are now.
    if (const refdata::RowWrite r = refdata::deleteRow(DataModule6->Control, row);
        r != refdata::RowWrite::Written)
        ui::error(refdata::deletionText(r, refdata::RowKind::Kind));
    kinds.close();
    kinds.open();
}
