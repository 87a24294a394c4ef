/*
 * Writes shift records of the journal table accounts_dep.smena: adding one, putting a deleted one
 * back, changing, deleting and marking it. Each write is built as a data::WritePlan of checked
 * columns, refusals, the target row, the months it locks and the timesheet cells it touches, then
 * handed to timesheet::postSource, whose outcome maps to a WriteResult through Results. bindRecord
 * must run on a query before any statement text here that uses the :r_ parameters, since
 * SameRecord, the checks, recordThere and the insert or update all read them. Changes, deletions
 * and marks first compare the row with the one the user saw (withSeen, currentRecord). ShownRecord
 * reads the written row back so the journal list shows it, and refusalText turns a result into the
 * message for the user.
 */
#include "journal/record_writes.h"

#include "data/changes.h"
#include "data/connection.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/query.h"
#include "data/rights.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "data/write_engine.h"
#include "timesheet/source_writes.h"
#include "timesheet/timesheet_table.h"

#include <set>
#include <utility>

namespace journal {

using data::sql::integer;
using timesheet::Cell;

namespace {

// The timesheet cell a record fills is keyed by its worker, shift and day, so two records that
// differ only in operation share one cell.
Cell cellOf(const RecordInput& r) {
    return Cell::shift(r.worker, r.shift, r.day);
}

// A record's cell as seen (none for a record without worker, shift or day) and its month.
struct SeenCell {
    std::vector<Cell> cells;
    std::set<std::pair<int, int>> months;
};

// Fields are found by name. A name missing from seen gives index -1, and values.value(-1) is an
// invalid QVariant, so it counts as absent. A row without a day yields neither a month nor a cell.
// A row with a day but no worker or shift yields the month only.
SeenCell cellSeen(const data::SeenRow& seen) {
    SeenCell held;
    const QVariant worker = seen.values.value(seen.fields.indexOf(u"w_id"));
    const QVariant shift = seen.values.value(seen.fields.indexOf(u"smena"));
    const QVariant day = seen.values.value(seen.fields.indexOf(u"data"));
    if (day.isNull() || !day.isValid()) return held;
    const QDate d = day.toDate();
    held.months.emplace(d.year(), d.month());
    if (!worker.isNull() && worker.isValid() && !shift.isNull() && shift.isValid())
        held.cells.push_back(Cell::shift(worker.toLongLong(), shift.toInt(), d));
    return held;
}

// The record row a write changes or deletes, as seen.
const QString RecordTable = QStringLiteral("accounts_dep.smena");

// The values of r as the parameters :r_worker, :r_product, :r_operation, :r_price,
// :r_quantity, :r_rejects, :r_day, :r_shift, :r_colour, :r_hours of q, with :r_today, the day
// a record written now is entered.
void bindRecord(data::Query& q, const RecordInput& r) {
    // Every value is bound, even where a statement uses only some of them, so one call serves the
    // checks, the insert or update and the later looks alike.
    q.setParam(QStringLiteral("r_worker"), r.worker);
    q.setParam(QStringLiteral("r_product"), r.product);
    q.setParam(QStringLiteral("r_operation"), r.operation);
    // The rounded price is both written and compared by recordThere, so the check that a write
    // landed matches the stored value.
    q.setParam(QStringLiteral("r_price"), data::sql::round4(r.price));
    q.setParam(QStringLiteral("r_quantity"), r.quantity);
    q.setParam(QStringLiteral("r_rejects"), r.rejects);
    q.setParam(QStringLiteral("r_day"), r.day);
    q.setParam(QStringLiteral("r_shift"), r.shift);
    q.setParam(QStringLiteral("r_colour"), r.colour);
    q.setParam(QStringLiteral("r_hours"), r.hours);
    // The day of binding becomes vvod. laterLook copies it from the query so that a look made on
    // another day still checks the day the record was written.
    q.setParam(QStringLiteral("r_today"), QDate::currentDate());
}

// The values that make a record one of its kind (an equal record is refused), as bindRecord
// binds them.
const QString SameRecord = QStringLiteral(
    "w_id=:r_worker and o_id=:r_operation and i_id=:r_product and data=:r_day and "
    "smena=:r_shift and color=:r_colour");

// The checks of the values written, read after the locks were granted, so they see what the
// copies that held them before have committed. except: the record being changed.
void addInputChecks(data::WritePlan& plan, const RecordInput& r, qint64 except) {
    // When a record is changed, its own row is left out of the duplicate count, so a change that
    // keeps the key values is not refused as equal to itself. The same id is passed to
    // timesheet::sourceHours.
    const QString other = except > 0 ? " and id<>" + integer(except) : QString();
    plan.columns
        << "(select count(*) from accounts_dep.person where id=:r_worker) as worker"
        << "(select count(*) from accounts_dep.oper where id=:r_operation) as oper"
        << "(select count(id) from accounts_dep.SMENA where " + SameRecord + other + ") as cnt"
        << timesheet::sourceHours(cellOf(r), except > 0 ? "id=" + integer(except) : QString()) +
               " as hours";
    // Each refusal is a condition over the checked columns and bound parameters, mapped to its
    // result. Example: with 6 hours already counted for the cell and 5 typed, 6+5 is compared with
    // timesheet::MaxDayHours.
    plan.refusals.insert(plan.refusals.end(),
                         {{":r_rejects>:r_quantity", int(WriteResult::RejectsAboveQuantity)},
                          {"worker=0", int(WriteResult::WorkerGone)},
                          {"oper=0", int(WriteResult::OperationGone)},
                          {"cnt>0", int(WriteResult::Duplicate)},
                          {"hours+:r_hours>" + integer(timesheet::MaxDayHours),
                           int(WriteResult::DayOverfilled)}});
}

// What a record's write comes to, as the outcome of the engine says.
const timesheet::SourceResults<WriteResult> Results{
    .statuses = {.written = WriteResult::Written,
                 .gone = WriteResult::RecordGone,
                 .changed = WriteResult::RecordChanged,
                 .monthClosed = WriteResult::MonthClosed,
                 .lostSaved = WriteResult::LostSaved,
                 .lostNotSaved = WriteResult::LostNotSaved,
                 .lostUnknown = WriteResult::LostUnknown},
    .dayOverfilled = WriteResult::DayOverfilled};

} // namespace

// The three lost-answer results share data::lostText. DayOverfilled and MonthClosed use the
// dayHours and closed month that the write filled in.
QString refusalText(WriteResult result, const timesheet::ClosedMonth& closed, int dayHours) {
    switch (result) {
    case WriteResult::Written:
        return QString();
    case WriteResult::Duplicate:
        return QStringLiteral("Позиция с такими параметрами уже заведена!");
    case WriteResult::WorkerGone:
        return QStringLiteral("Работник удалён из списка другим пользователем. Выберите "
                              "работника заново.");
    case WriteResult::OperationGone:
        return QStringLiteral("Операция удалена из списка другим пользователем. Выберите "
                              "операцию заново.");
    case WriteResult::RecordGone:
        return QStringLiteral("Позиция уже удалена другим пользователем.");
    case WriteResult::RecordChanged:
        return QStringLiteral("Позицию изменил другой пользователь, пока она была открыта у вас; "
                              "ничего не записано. Журнал перечитан: проверьте позицию и "
                              "повторите действие, если оно ещё нужно.");
    case WriteResult::LostSaved:
    case WriteResult::LostNotSaved:
    case WriteResult::LostUnknown:
        return data::lostText(result);
    case WriteResult::DayOverfilled:
        return timesheet::dayOverfilledText(QStringLiteral("Время"), dayHours);
    case WriteResult::MonthClosed:
        return timesheet::closedMonthText(closed);
    case WriteResult::RejectsAboveQuantity:
        return rejectsAboveQuantityText();
    }
    // Reached only for a value outside the enumerators, which gets no text.
    return QString();
}

QString rejectsAboveQuantityText(double quantity, int rejects) {
    // A negative rejects value gives the text without numbers; otherwise both values are shown.
    if (rejects < 0) return QStringLiteral("Поле «Брак» не может быть больше поля «Кол-во».");
    return QStringLiteral("Поле «Брак» (%1) не может быть больше поля «Кол-во» (%2).")
        .arg(rejects)
        .arg(data::sql::general(quantity));
}

// A shift outside 2..4 (0 or 5, say) is read as shift 1. The row query uses the list's connection.
ShownRecord::ShownRecord(data::Query& list, int shift)
    : list_(list), shift_(shift >= 2 && shift <= 4 ? shift : 1), row_(list.connection()) {}

// The row is read by the journal's own statement for the shift, narrowed to one id. The list's
// data and ok parameters are copied so the row matches the list's filter. The returned query is
// what postSource shows after the write.
QList<data::Query*> ShownRecord::of(qint64 id) {
    id_ = id;
    row_.setSql(TDataModule6::journalStatement(shift_, "smena.id=" + integer(id)));
    for (const char* p : {"data", "ok"})
        row_.setParam(QLatin1String(p), list_.param(QLatin1String(p)));
    return {&row_};
}

// of(0) clears the id and copies the list's parameters. The row is then found after the insert as
// the highest id holding the record's key values, which bindRecord supplies.
QList<data::Query*> ShownRecord::ofNew(const RecordInput& r) {
    of(0);
    bindRecord(row_, r);
    row_.setSql(TDataModule6::journalStatement(
        shift_, "smena.id=(select max(id) from accounts_dep.smena where " + SameRecord + ")"));
    return {&row_};
}

void ShownRecord::put(WriteResult result) {
    // For a new record the id comes from the row read back; it stays 0 when that row is empty.
    const qint64 id = id_ > 0 ? id_ : (row_.active() && !row_.isEmpty() ? row_.asInt("id") : 0);
    // A lost answer or an unread row leaves the row unknown, so the whole list is read again
    // instead, except for LostUnknown.
    if (isAnswerLost(result) || !row_.active()) {
        // with the server away the list is read again once it is back (data/lost_writes.h):
        // a failed reading now would only hide what the user is told of the write
        if (result != WriteResult::LostUnknown && list_.active()) list_.refresh();
        return;
    }
    if (id == 0) return; // a new record refused: the list is as it was
    // The row is placed in the list in journal order. If putRow fails, the list is read whole.
    if (!list_.putRow(QStringLiteral("id"), id, row_, TDataModule6::journalOrder(shift_)))
        list_.refresh();
}

// These columns are the ones compared to tell whether another user changed a record, and the ones
// currentRecord reads.
const QStringList SeenFields{"data", "smena", "w_id",  "i_id", "o_id", "cena", "kol_vo",
                             "brak", "time",  "color", "ok",   "vvod", "prize"};

data::SeenRow seenRecord(const data::Query& list) {
    return data::SeenRow::of(list, SeenFields);
}

// Mark, kind and nmn are trimmed and joined with "; ", and a nonzero colour is added. The question
// then names the worker, that operation and the day.
QString deletionQuestion(const data::Query& list) {
    // the operation as the editor names it
    QString operation = QStringList{list.asText(QStringLiteral("marka")).trimmed(),
                                    list.asText(QStringLiteral("vid")).trimmed(),
                                    list.asText(QStringLiteral("nmn")).trimmed()}
                            .join(QStringLiteral("; "));
    if (const qint64 colour = list.asInt(QStringLiteral("color")); colour != 0)
        operation += QStringLiteral(", цвет %1").arg(colour);
    return QStringLiteral("Удалить позицию из списка?\n%1 — %2 — %3")
        .arg(list.asText(QStringLiteral("fio")).trimmed(), operation,
             data::text::date(list.asDate(QStringLiteral("data"))));
}

// ClosedOnExit closes the query however the function returns, so the shared control query is never
// left open on this statement.
data::SeenRow currentRecord(data::Query& control, qint64 id) {
    data::ClosedOnExit closer{control};
    control.close();
    control.setSql("select " + SeenFields.join(u',') +
                   " from accounts_dep.smena where id=" + integer(id));
    control.open();
    return data::SeenRow::of(control, SeenFields);
}

namespace {
// A record holding every value r writes (bound by bindRecord), entered today, among those
// where selects.
bool recordThere(data::Query& control, const QString& where) {
    // This needs bindRecord and r_today already bound on control. A match requires every written
    // value, including the entry day, among the rows that where selects.
    return data::lookupIn(control,
                          "select count(*) as cnt from accounts_dep.smena where " + where +
                              " and " + SameRecord +
                              " and cena=:r_price and kol_vo=:r_quantity and brak=:r_rejects"
                              " and time=:r_hours and vvod=:r_today",
                          "cnt")
               .toLongLong() > 0;
}

// The look a save whose answer was lost leaves for when the server answers again: r as it
// was written, on the day it was written, among the records where selects.
data::LaterLook laterLook(const data::Query& control, const RecordInput& r, const QString& where) {
    // Today and the mark are taken from control's parameters now, not when the look runs. A look
    // after midnight or on a fresh query therefore checks the values actually written.
    const QDate today = control.param(QStringLiteral("r_today")).toDate();
    const QVariant mark = control.param(QStringLiteral("r_mark"));
    return [r, where, today, mark](data::Query& look) {
        bindRecord(look, r);
        look.setParam(QStringLiteral("r_today"), today);
        look.setParam(QStringLiteral("r_mark"), mark);
        // The result names the worker by current name, with the day and shift, and tells whether
        // the record was found saved.
        const bool saved = recordThere(look, where);
        const QString worker = data::lookupIn(look,
                                              "select fio from accounts_dep.person where id=" +
                                                  integer(r.worker),
                                              "fio")
                                   .toString()
                                   .trimmed();
        return data::SettledWrite{QStringLiteral("Запись смены %1 за %2 (смена %3)")
                                      .arg(worker, data::text::date(r.day))
                                      .arg(r.shift),
                                  saved};
    };
}
} // namespace

namespace {
// Adds r as a new record, or as record id again with its mark (a deleted record put back).
WriteResult added(data::Query& control, const RecordInput& r, qint64 id, const QString& mark,
                  timesheet::ClosedMonth* closed, int* dayHours,
                  const QList<data::Query*>& shown = {}) {
    // The mark is bound here because the Landed check, the insert and the later look all use
    // :r_mark.
    const Cell cell = cellOf(r);
    bindRecord(control, r);
    control.setParam(QStringLiteral("r_mark"), mark);
    // an equal record is refused, so one that holds these values is this one
    data::WritePlan plan(data::Landed([&] { return recordThere(control, "ok=:r_mark"); }));
    // With except 0 no row is left out of the duplicate count or the hours.
    addInputChecks(plan, r, 0);
    // A deleted record put back keeps its old id. If a row with that id exists again, the write is
    // refused as a duplicate.
    if (id > 0)
        plan.refusals.push_back({"exists (select 1 from accounts_dep.smena where id=" +
                                     integer(id) + ")",
                                 int(WriteResult::Duplicate)});
    // A new record only adds to its cell, with no old cells to leave. The insert sets prize and
    // the document and goods columns to 0.
    timesheet::addCells(
        plan, {cell}, {},
        {.part = data::WritePart::insert(
             "accounts_dep.SMENA",
             QString(id > 0 ? "id, " : "") +
                 "w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, "
                 "time, vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, "
                 "id_gds_use, id_cons_use",
             (id > 0 ? integer(id) + ", " : QString()) +
                 ":r_worker, :r_product, :r_operation, :r_price, :r_quantity, :r_rejects, "
                 ":r_day, :r_shift, :r_colour, :r_hours, :r_today, :r_mark, 0, 0, 0, 0, 0, 0"),
         .deletes = false,
         .from = &control.connection()});
    plan.lookLater = laterLook(control, r, QStringLiteral("ok=:r_mark"));
    return timesheet::postSource(control, plan, Results, closed, dayHours, shown);
}
} // namespace

WriteResult addRecord(data::Query& control, const RecordInput& r, timesheet::ClosedMonth* closed,
                      int* dayHours, const QList<data::Query*>& shown) {
    // A new record always gets the mark "no".
    return added(control, r, 0, QStringLiteral("no"), closed, dayHours, shown);
}

WriteResult putBackRecord(data::Query& control, qint64 id, const RecordInput& r,
                          const QString& mark, timesheet::ClosedMonth* closed, int* dayHours) {
    // A mark other than "no" needs the accept rights before anything is written.
    if (mark != QLatin1String("no")) data::requireAcceptRights();
    return added(control, r, id, mark, closed, dayHours);
}

WriteResult changeRecord(data::Query& control, qint64 id, const RecordInput& r,
                         const data::SeenRow& seen, timesheet::ClosedMonth* closed, int* dayHours,
                         const QList<data::Query*>& shown) {
    const Cell cell = cellOf(r);
    const QString set =
        "w_id=:r_worker, i_id=:r_product, o_id=:r_operation, cena=:r_price, "
        "kol_vo=:r_quantity, brak=:r_rejects, data=:r_day, smena=:r_shift, color=:r_colour, "
        "time=:r_hours, vvod=:r_today, prize=0, id_doc=0, id_doc_item=0, f_gds_qty_use=0, "
        "id_gds_use=0, id_cons_use=0";
    // withSeen reads the row now. It returns RecordGone or RecordChanged when the row is gone or
    // no longer matches seen, and otherwise runs the write with that row.
    return timesheet::withSeen<WriteResult>(
        control, id, seen, currentRecord, WriteResult::RecordGone, WriteResult::RecordChanged,
        [&](const data::SeenRow& as) {
            // the cell the record leaves is the one seen: a row that is no longer so is refused
            const SeenCell old = cellSeen(as);
            data::WritePlan plan(
                data::Landed([&] { return recordThere(control, "id=" + integer(id)); }));
            // The target row is compared with as once more when the write runs, so a change made
            // between reading it and locking it is refused.
            plan.row = data::SeenTarget{RecordTable, id, {}, as};
            plan.months = old.months;
            addInputChecks(plan, r, id);
            // The old cell comes from the row as it is, and the new one from the input, so a
            // record moved to another worker, day or shift touches both.
            timesheet::addCells(
                plan, {cell}, old.cells,
                {.part = data::WritePart::update("accounts_dep.SMENA", set, "id=" + integer(id)),
                 .replaced = "id=" + integer(id),
                 .deletes = false,
                 .from = &control.connection()});
            // This is bound after the checks are added but before laterLook, which reads r_today
            // from control. A change sets vvod to today and clears prize and the document columns.
            bindRecord(control, r);
            plan.lookLater = laterLook(control, r, "id=" + integer(id));
            return timesheet::postSource(control, plan, Results, closed, dayHours, shown);
        });
}

// Deleting takes nothing from the input. It counts as landed when no row with the id is left, and
// it has no hours to overfill, so dayHours is null.
WriteResult deleteRecord(data::Query& control, qint64 id, const data::SeenRow& seen,
                         timesheet::ClosedMonth* closed, const QList<data::Query*>& shown) {
    return timesheet::withSeen<WriteResult>(
        control, id, seen, currentRecord, WriteResult::RecordGone, WriteResult::RecordChanged,
        [&](const data::SeenRow& as) {
            const SeenCell old = cellSeen(as);
            data::WritePlan plan(data::Landed([&] {
                return data::lookupIn(control,
                                      "select id from accounts_dep.smena where id=" + integer(id),
                                      "id")
                    .isNull();
            }));
            plan.row = data::SeenTarget{RecordTable, id, {}, as};
            plan.months = old.months;
            timesheet::addCells(
                plan, {}, old.cells,
                {.part = data::WritePart::remove("accounts_dep.smena", "id=" + integer(id)),
                 .replaced = "id=" + integer(id),
                 .deletes = true,
                 .from = &control.connection()});
            // Only the old cell is passed, since the deleted record leaves it and fills no other.
            return timesheet::postSource(control, plan, Results, closed, nullptr, shown);
        });
}

WriteResult markRecord(data::Query& control, qint64 id, const QString& mark,
                       timesheet::ClosedMonth* closed, const QDate& day,
                       const QList<data::Query*>& shown) {
    // Marking needs accept rights first. The mark is bound once and used by both the update and
    // the Landed check.
    data::requireAcceptRights();
    control.setParam(QStringLiteral("r_mark"), mark);
    const QString set = QStringLiteral("ok=:r_mark");
    auto write = [&](const data::SeenRow& as) {
        // only the day is compared: it names the month locked
        data::WritePlan plan(data::Landed([&] {
            return data::lookupIn(control,
                                  "select count(*) as cnt from accounts_dep.smena where id=" +
                                      integer(id) + " and " + set,
                                  "cnt")
                       .toLongLong() > 0;
        }));
        plan.row = data::SeenTarget{RecordTable, id, {}, as};
        // The month locked is the one of the day compared, which is the only field that as holds.
        plan.months = cellSeen(as).months;
        // The extra columns data and smena are returned by the update named "marked". The
        // announcement sends each of them as text to the other copies when the write commits.
        plan.parts = {data::WritePart::update("accounts_dep.smena", set, "id=" + integer(id),
                                              "data, smena")
                          .named("marked")};
        // the other copies hear of the record's day and shift when it commits
        plan.announcements << data::announceEach(
            data::announcement(control.connection(), QStringLiteral("smena"),
                               QStringLiteral("to_char(data, 'YYYY-MM-DD')"),
                               QStringLiteral("cast(smena as text)")),
            QStringLiteral("marked"));
        return timesheet::postSource(control, plan, Results, closed, nullptr, shown);
    };
    // A valid day given by the caller is tried first. Any result other than RecordChanged is
    // final.
    if (day.isValid()) {
        const data::SeenRow asShown{{QStringLiteral("data")}, {QVariant(day)}};
        if (const WriteResult r = write(asShown); r != WriteResult::RecordChanged) return r;
    }
    // the day not known, or another copy moved the record: the month as it is now
    for (int attempt = 0;; ++attempt) {
        // The row is read as it is now. Up to four writes are tried (attempts 0 to 3), and the
        // fourth result is returned whatever it is.
        data::SeenRow now = currentRecord(control, id);
        if (now.isEmpty()) return WriteResult::RecordGone;
        const int at = now.fields.indexOf(u"data");
        const WriteResult result =
            write({{QStringLiteral("data")}, {now.values.value(at)}});
        if (result != WriteResult::RecordChanged || attempt >= 3) return result;
    }
}

} // namespace journal
