// The worker and operation picks of the record editor: the lists hand back the row chosen,
// and the editor prices the operation for its day and shift.
#include "journal/record_editor.h"

#include "journal/piece_rate.h"
#include "refdata/operations_list.h"
#include "refdata/workers_list.h"

#include <QLineEdit>

void TForm11::Button3Click() {
    pickWorker(QString());
}

void TForm11::Button4Click() {
    pickOperation(QString());
}

void TForm11::pickWorker(const QString& typed) {
    if (const auto worker = Form5->ShowPick(1, typed)) {
        Edit1->setText(worker->name);
        WorkerId = worker->id;
        workerTyped_ = false;
        (Edit2->text().isEmpty() ? Edit2 : Edit3)->setFocus();
    } else {
        // nothing chosen: what was typed stays to be mended
        Edit1->setFocus();
    }
}

void TForm11::pickOperation(const QString& typed) {
    const bool picked = [&] {
        const auto op = Form4->ShowPick(Tag == ui::ChangeRow ? OperId : 0, typed);
        if (!op) return false;
        OperId = op->id;
        ProductId = op->product;
        Stage = op->stage;
        BasePrice = op->price;
        Price = journal::pieceRate(op->price, DayOff, Shift);
        Edit2->setText(op->text);
        operTyped_ = false;
        return true;
    }();
    updateColourBox();
    Recompute();
    (picked ? Edit3 : Edit2)->setFocus();
}

void TForm11::takeWorker() {
    const QString typed = Edit1->text().trimmed();
    if (!workerTyped_ && WorkerId != 0 && !typed.isEmpty())
        (Edit2->text().isEmpty() ? Edit2 : Edit3)->setFocus();
    else
        pickWorker(typed);
}

void TForm11::takeOperation() {
    const QString typed = Edit2->text().trimmed();
    if (!operTyped_ && OperId != 0 && !typed.isEmpty())
        Edit3->setFocus();
    else
        pickOperation(typed);
}
