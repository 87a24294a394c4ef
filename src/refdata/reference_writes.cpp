/*
 * Carries out writes and deletions of reference rows through the write engine and turns its
 * outcomes into RowWrite values with Russian messages. Each write builds a WritePlan with the
 * statement, the row as seen where there is one, and a Landed check that tells after a lost answer
 * whether the change is in. The settle functions then decide whether an editor may close, and
 * re-read what another user changed.
 */
#include "refdata/reference_writes.h"

#include "data/query.h"
#include "data/sql_text.h"
#include "ui/dialogs.h"

#include <cmath>

namespace refdata {

using data::sql::integer;

namespace {

// What the messages call each kind of row, with the participles that agree with it.
struct Named {
    QString what;
    QString deleted;
    QString changed;
};

// Picks the noun and a participle agreeing with its gender. Worker and Kind stay masculine
// ("удалён"), Product takes the neuter ("удалено"), and Operation and Norm take the feminine
// ("удалена").
Named named(RowKind kind) {
    const Named masculine{QString(), QStringLiteral("удалён"), QStringLiteral("изменён")};
    const Named feminine{QString(), QStringLiteral("удалена"), QStringLiteral("изменена")};
    Named n = masculine;
    switch (kind) {
    case RowKind::Worker:
        n.what = QStringLiteral("Работник");
        break;
    case RowKind::Product:
        n = {QStringLiteral("Изделие"), QStringLiteral("удалено"), QStringLiteral("изменено")};
        break;
    case RowKind::Kind:
        n.what = QStringLiteral("Вид операции");
        break;
    case RowKind::Operation:
        n = feminine;
        n.what = QStringLiteral("Операция");
        break;
    case RowKind::Norm:
        n = feminine;
        n.what = QStringLiteral("Строка норматива");
        break;
    }
    return n;
}

// A reference write has no month and no refusal of its own.
RowWrite outcomeOf(const data::WriteOutcome& out) {
    using R = RowWrite;
    // Reference writes carry no month, so the closed-month outcome is declared impossible.
    return data::valueOf<R>(out, {.written = R::Written,
                                  .gone = R::Gone,
                                  .changed = R::Changed,
                                  .monthClosed = data::StatusValue<R>::impossible(),
                                  .lostSaved = R::LostSaved,
                                  .lostNotSaved = R::LostNotSaved,
                                  .lostUnknown = R::LostUnknown});
}

// With no columns, the seen fields are selected by their own names: fields fio and s_staffpos_hl
// of worker 42 give "select fio,s_staffpos_hl from accounts_dep.person where id=42". Columns may
// rename a field, as "s_caption as marka" does.
QString select(const SeenReference& row) {
    return "select " + (row.columns.isEmpty() ? row.seen.fields.join(u',') : row.columns) +
           " from " + row.table + " where id=" + integer(row.id);
}

} // namespace

QString refusalText(RowWrite result, RowKind kind) {
    const Named n = named(kind);
    switch (result) {
    case RowWrite::Written:
        return {};
    case RowWrite::Gone:
        return QStringLiteral("%1 %2 другим пользователем; изменения не записаны. Список "
                              "перечитан.")
            .arg(n.what, n.deleted);
    case RowWrite::Changed:
        return QStringLiteral("%1 %2 другим пользователем, пока окно было открыто; ничего не "
                              "записано. Список перечитан; запишите ещё раз, чтобы ваши данные "
                              "легли поверх.")
            .arg(n.what, n.changed);
    case RowWrite::LostSaved:
    case RowWrite::LostNotSaved:
    case RowWrite::LostUnknown:
        return data::lostText(result);
    }
    return {};
}

QString deletionText(RowWrite result, RowKind kind) {
    // Only Changed is worded differently for a deletion; the message says nothing was deleted.
    if (result != RowWrite::Changed) return refusalText(result, kind);
    const Named n = named(kind);
    return QStringLiteral("%1 %2 другим пользователем, пока список был открыт; ничего не "
                          "удалено. Список перечитан; удалите ещё раз, если удалить всё же нужно.")
        .arg(n.what, n.changed);
}

data::SeenRow currentRow(data::Query& control, const SeenReference& row) {
    data::ClosedOnExit closer{control};
    control.close();
    control.setSql(select(row));
    control.open();
    return data::SeenRow::of(control, row.seen.fields);
}

RowWrite updateRow(data::Query& control, const SeenReference& row, const QString& set,
                   const QString& written) {
    // After a lost answer, the update counts as in when the row with this id now meets written.
    // The closure holds control, row and written by reference, so it may only run during this
    // call.
    data::WritePlan plan(data::Landed([&] {
        return data::lookupIn(control,
                              "select count(*) as cnt from " + row.table +
                                  " where id=" + integer(row.id) + " and " + written,
                              "cnt")
                   .toLongLong() > 0;
    }));
    plan.row = row;
    plan.parts = {data::WritePart::update(row.table, set, "id=" + integer(row.id))};
    return outcomeOf(data::write(control, plan));
}

RowWrite deleteRow(data::Query& control, const SeenReference& row) {
    const QString& table = row.table;
    const qint64 id = row.id;
    // A deletion counts as in when no row with the id is left.
    data::WritePlan plan(data::Landed([&] {
        return data::lookupIn(control,
                              "select count(*) as cnt from " + table + " where id=" + integer(id),
                              "cnt")
                   .toLongLong() == 0;
    }));
    plan.row = row;
    // a household entry being written for the worker holds it
    if (table.compare(QLatin1String("accounts_dep.person"), Qt::CaseInsensitive) == 0)
        plan.rowLocks << data::workerLockKey(id);
    plan.parts = {data::WritePart::remove(table, "id=" + integer(id))};
    return outcomeOf(data::write(control, plan));
}

RowWrite insertRows(data::Query& control, const std::vector<data::WritePart>& parts,
                    const data::Landed& landed) {
    data::WritePlan plan(landed);
    plan.parts = parts;
    return outcomeOf(data::write(control, plan));
}

data::Landed onlyRowThere(data::Query& control, const QString& table, const QString& where) {
    // Table and where are copied into the closure because the returned Landed runs after this
    // function has returned. Control is held by reference, so it must outlive the Landed.
    return data::Landed([&control, table, where] {
        return data::lookupIn(control, "select count(*) as cnt from " + table + " where " + where,
                              "cnt")
                   .toLongLong() > 0;
    });
}

bool settleUpdate(RowWrite result, RowKind kind, data::Query& list, data::Query& control,
                  SeenReference& row) {
    // Returns true for Written and LostSaved only, so Gone, Changed, LostNotSaved and LostUnknown
    // keep the editor open. On Changed, the seen fields become the row as stored now, so saving
    // again overwrites the other user's change.
    if (result == RowWrite::Written) return true;
    ui::error(refusalText(result, kind));
    if (result == RowWrite::Changed) row.seen = currentRow(control, row);
    // The list is refreshed only when it is open and another user got to the row first.
    if ((result == RowWrite::Gone || result == RowWrite::Changed) && list.active()) list.refresh();
    return result == RowWrite::LostSaved;
}

bool settleInsert(RowWrite result, RowKind kind) {
    if (result == RowWrite::Written) return true;
    ui::error(refusalText(result, kind));
    // LostUnknown counts as perhaps written and closes the editor too; only LostNotSaved keeps the
    // typed values.
    return result != RowWrite::LostNotSaved;
}

QString checkNormPrice(double price) {
    // NaN and infinities fail isfinite, and both bounds are inclusive: 0 and exactly MaxNormPrice
    // pass, while -0.01 and 1000000.01 do not.
    if (!std::isfinite(price) || price < 0 || price > MaxNormPrice)
        return QStringLiteral("Цена: нужно число от 0 до %1 р. за штуку.")
            .arg(QStringLiteral("1 000 000"));
    return {};
}

} // namespace refdata
