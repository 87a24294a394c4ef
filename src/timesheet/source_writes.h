// What the writers of the timesheet's sources share: shift records (journal/record_writes.h)
// and household and average entries (household_writes.h). Each sends its write and words the
// outcome as its own result type, and writes a row compared with the row as the user saw it.
#pragma once

#include "data/query.h"
#include "data/write_engine.h"

#include <QList>
#include <QString>
#include <functional>

namespace timesheet {

// A source writer's own results: its value for each status of the engine, and its refusal of
// a day beyond its hours (the check column "hours" then holds what the day had without it).
template <class R> struct SourceResults {
    data::StatusValues<R> statuses;
    R dayOverfilled;
};

// Sends plan, the lists of shown read again in the same exchange, and says what became of it.
// closed: the month a month refusal names; dayHours: the hours the day held, on a refusal of
// the day's hours; outcome: the whole outcome.
template <class R>
R postSource(data::Query& control, data::WritePlan& plan, const SourceResults<R>& results,
             data::ClosedMonth* closed, int* dayHours, const QList<data::Query*>& shown,
             data::WriteOutcome* outcome = nullptr) {
    plan.alsoRead = shown;
    const data::WriteOutcome out = data::write(control, plan);
    if (outcome) *outcome = out;
    if (closed) *closed = out.closed;
    if (dayHours && out.refusedWith(int(results.dayOverfilled)))
        *dayHours = out.values.value(QStringLiteral("hours")).toInt();
    return data::valueOf<R>(out, results.statuses);
}

// A source row's reading as the database holds it now (empty when it is gone).
using CurrentRow = data::SeenRow (*)(data::Query& control, qint64 id);

// A write of row id that compares with seen; with none seen, with the row as it is now
// (current), again while another copy keeps changing it meanwhile, four times at most. gone
// and changed: the writer's results for a row no longer there and for one changed meanwhile.
template <class R>
R withSeen(data::Query& control, qint64 id, const data::SeenRow& seen, CurrentRow current, R gone,
           R changed, const std::function<R(const data::SeenRow&)>& write) {
    if (!seen.isEmpty()) return write(seen);
    for (int attempt = 0;; ++attempt) {
        const data::SeenRow now = current(control, id);
        if (now.isEmpty()) return gone;
        const R result = write(now);
        if (result != changed || attempt >= 3) return result;
    }
}

} // namespace timesheet
