/*
 * Shows the workers list in browse or pick mode and starts the worker editor for adding and
 * changing. Pick mode opens the list only for the pick, searches with the typed text, and hands
 * back the chosen worker's key and trimmed name through Picked. Changes and deletions carry the
 * row's name and position as the list read them, so a change made meanwhile by another user is
 * refused.
 */
#include "refdata/workers_list.h"

#include "data/data_module.h"
#include "data/sql_text.h"
#include "refdata/worker_editor.h"
#include "ui/dbgrid.h"
#include "refdata/reference_writes.h"
#include "ui/dialogs.h"
#include "ui/lookup_combo.h"

#include <QLineEdit>

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : refdata::ListWindow(parent) {
    Form5 = this;
    setWindowTitle(QStringLiteral("Список рабочих"));
    setDialogBorder(620, 520);

    DBGrid1->addColumn("id", QStringLiteral("Таб. №"), 60, Qt::AlignRight | Qt::AlignVCenter);
    DBGrid1->addNameColumn("fio", QStringLiteral("ФИО"), 260);
    DBGrid1->addNameColumn("s_staffpos_hl", QStringLiteral("Должность"), 260);
    refdata::Search search{QStringLiteral("fio")};
    // A typed personnel number searches the id column.
    search.numberField = QStringLiteral("id");
    setList(DataModule6->Workers, search);
    Edit1->setPlaceholderText(QStringLiteral("Поиск по ФИО или табельному номеру"));
    layOut();
}

void TForm5::ShowBrowse() {
    showBrowse();
}

std::optional<refdata::PickedWorker> TForm5::ShowPick(int tag, const QString& typed) {
    Tag = tag;
    // Picked is cleared first, so a list left without a choice returns none rather than an earlier
    // pick.
    Picked.reset();
    data::Query& workers = DataModule6->Workers;
    workers.open();
    pickButtons();
    Edit1->setVisible(true);
    Edit1->clear();
    workers.setFiltered(false);
    Edit1->setText(typed); // searches
    // A text that finds exactly one worker picks it without showing the list. No text, several
    // matches or none open the list.
    if (!typed.isEmpty() && workers.recordCount() == 1)
        handBack(); // the one worker it finds
    else
        ui::showModal(this);
    Edit1->clear();
    workers.close();
    return Picked;
}

void TForm5::Button1Click() {
    Form2->Edit1->clear();
    Form2->setWindowTitle(QStringLiteral("Заведение данных нового работника"));
    Form2->Tag = ui::NewRow;
    Form2->CurrentPosition.clear();
    Form2->ReopenLookups();
    ui::showModal(Form2);
    data::Query& workers = DataModule6->Workers;
    workers.close();
    // The list is re-read so that a worker just added shows.
    workers.open();
}

void TForm5::handBack() {
    data::Query& workers = DataModule6->Workers;
    Picked = refdata::PickedWorker{int(workers.asInt("id")), workers.asText("fio").trimmed()};
}

void TForm5::changeRow() {
    data::Query& workers = DataModule6->Workers;
    Form2->setWindowTitle(QStringLiteral("Изменение данных работника"));
    Form2->Tag = ui::ChangeRow;
    Form2->ReopenLookups();
    Form2->Edit1->setText(workers.asText("fio").trimmed());
    Form2->WorkerId = int(workers.asInt("id"));
    // These are the same two fields the editor's update sets and compares, taken from the list row
    // as shown.
    Form2->Seen =
        data::SeenRow::of(workers, {QStringLiteral("fio"), QStringLiteral("s_staffpos_hl")});
    // ShowPosition runs after ReopenLookups, so the position list holds its rows when it is
    // matched.
    Form2->ShowPosition(workers.asText("s_staffpos_hl"));
    ui::showModal(Form2);
    workers.refresh();
}

void TForm5::Button3Click() {
    data::Query& workers = DataModule6->Workers;
    if (!hasRow()) return;
    if (!ui::askYesNo(QStringLiteral("Удалить работника?"), QStringLiteral("Удаление"))) return;
    // deleted as the list shows it, as the worker editor compares it
    const refdata::SeenReference row{
        QStringLiteral("accounts_dep.person"),
        workers.asInt("id"),
        {},
        data::SeenRow::of(workers, {QStringLiteral("fio"), QStringLiteral("s_staffpos_hl")})};
    if (const refdata::RowWrite r = refdata::deleteRow(DataModule6->Control, row);
        r != refdata::RowWrite::Written)
        ui::error(refdata::deletionText(r, refdata::RowKind::Worker));
    // Any outcome but Written is reported, lost answers included, and the list is re-read either
    // way.
    workers.refresh();
}
