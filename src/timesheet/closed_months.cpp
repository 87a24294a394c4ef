/*
 * Reads, closes and opens months in accounts_dep.closed_month, and words the messages about them.
 * Closing and opening both go through changed, which builds one write plan for the single month
 * under an exclusive lock and turns the write engine's outcome into Done or Unchanged. The readers
 * use the caller's control query, closing it before setting their SQL and, through ClosedOnExit,
 * again on leaving. The texts are built on monthTitle.
 */
#include "timesheet/closed_months.h"

#include "data/db_error.h"
#include "data/query.h"
#include "data/sql_text.h"
#include "timesheet/timesheet_month.h"

#include <QStringList>

namespace timesheet {

using data::sql::integer;

namespace {

// A close or open of the month, under its exclusive lock; refused (Unchanged) when the month
// is already as asked.
MonthChange changed(data::Query& control, int year, int month, bool closing,
                    const data::WritePart& part) {
    // This count is what the Landed check runs after the write: the month is as asked when "count
    // > 0" equals closing.
    const QString there = QStringLiteral("select count(*) as cnt from accounts_dep.closed_month "
                                         "where year=") +
                          integer(year) + QStringLiteral(" and month=") + integer(month);
    data::WritePlan plan(data::Landed([&] {
        return (data::lookupIn(control, there, QStringLiteral("cnt")).toLongLong() > 0) == closing;
    }));
    plan.months = {{year, month}};
    plan.exclusiveMonths = true;
    // Only opening is let into a closed month, since that is exactly the month it must write to.
    plan.intoClosedMonth = !closing;
    // When opening, a refusal on the condition "closed is null" is reported with Unchanged's code.
    if (!closing) plan.refusals = {{QStringLiteral("closed is null"), int(MonthChange::Unchanged)}};
    plan.parts = {part};
    const data::WriteOutcome out = data::write(control, plan);
    if (out.written()) return MonthChange::Done;
    // A close of a month already closed is refused as MonthClosed, and an open of a month that is
    // not closed meets the refusal set above; both come out as Unchanged.
    if (out.status == data::WriteOutcome::Status::MonthClosed ||
        out.refusedWith(int(MonthChange::Unchanged)))
        return MonthChange::Unchanged;
    // the answer was lost: the look after it says whether the month is as asked
    data::requireWritten(out);
    return MonthChange::Done;
}

} // namespace

QString monthTitle(int year, int month) {
    // value() gives an empty name for a month outside 1–12, so month 13 of 2026 becomes " 2026".
    return monthNames().value(month - 1) + u' ' + QString::number(year);
}

QString closedMonthText(const ClosedMonth& m) {
    return QStringLiteral("%1 закрыт: изменения не сохранены.").arg(monthTitle(m.year, m.month));
}

std::set<ClosedMonth> closedMonths(data::Query& control) {
    // The set orders months and collapses duplicates.
    std::set<ClosedMonth> closed;
    // The query is closed first so that it can take new SQL while it is still open from earlier
    // use.
    control.close();
    control.setSql(QStringLiteral("select year, month from accounts_dep.closed_month"));
    control.open();
    data::ClosedOnExit closing{control};
    for (control.first(); !control.eof(); control.next())
        closed.insert({int(control.asInt(QStringLiteral("year"))),
                       int(control.asInt(QStringLiteral("month")))});
    return closed;
}

bool isClosed(data::Query& control, int year, int month) {
    control.close();
    control.setSql(closedStatement(year, month));
    control.open();
    data::ClosedOnExit closing{control};
    return closedIn(control);
}

QString closedStatement(int year, int month) {
    // The statement yields one row whose "closed" is 1 when the month is closed and 0 otherwise.
    return QStringLiteral("select (") + data::closedMonthExpression({{year, month}}) +
           QStringLiteral(" is not null)::int as closed");
}

bool closedIn(const data::Query& query) {
    // An empty result counts as not closed.
    return !query.isEmpty() && query.asInt(QStringLiteral("closed")) > 0;
}

MonthChange closeMonth(data::Query& control, int year, int month, const QString& closedBy) {
    // The name is cut to 50 characters and bound as a parameter, then cast to varchar in the
    // insert.
    control.setParam(QStringLiteral("m_closed_by"), closedBy.left(50));
    return changed(control, year, month, true,
                   data::WritePart::insert(QStringLiteral("accounts_dep.closed_month"),
                                           QStringLiteral("year, month, closed_by, closed_at"),
                                           integer(year) + QStringLiteral(", ") + integer(month) +
                                               QStringLiteral(", (:m_closed_by)::varchar, "
                                                              "localtimestamp(0)")));
}

MonthChange openMonth(data::Query& control, int year, int month) {
    return changed(control, year, month, false,
                   data::WritePart::remove(QStringLiteral("accounts_dep.closed_month"),
                                           QStringLiteral("year=") + integer(year) +
                                               QStringLiteral(" and month=") + integer(month)));
}

QString monthChangeText(MonthChange change, int year, int month, bool closing) {
    const QString title = monthTitle(year, month);
    switch (change) {
    case MonthChange::Done:
        // Done needs no text; only Unchanged is explained.
        return {};
    case MonthChange::Unchanged:
        return closing ? QStringLiteral("%1 уже закрыт.").arg(title)
                       : QStringLiteral("%1 не закрыт.").arg(title);
    }
    return {};
}

QString monthChangeQuestion(int year, int month, bool closing) {
    QString title = monthTitle(year, month);
    // Only the first letter is lowered, so the title can stand mid-sentence after "Закрыть" or
    // "Открыть".
    title = title.left(1).toLower() + title.mid(1);
    return closing ? QStringLiteral("Закрыть %1? Записи, хоз. работы и табель этого месяца нельзя "
                                    "будет изменить.")
                         .arg(title)
                   : QStringLiteral("Открыть %1? Записи, хоз. работы и табель этого месяца снова "
                                    "можно будет изменить.")
                         .arg(title);
}

QString monthChangedText(int year, int month, bool closing) {
    const QString title = monthTitle(year, month);
    return closing ? QStringLiteral("%1 закрыт: записи, хоз. работы и табель этого месяца больше "
                                    "не изменяются.")
                         .arg(title)
                   : QStringLiteral("%1 открыт: записи, хоз. работы и табель этого месяца снова "
                                    "можно изменять.")
                         .arg(title);
}

QString closedMonthsListStatement() {
    QStringList names;
    // The names go into a PostgreSQL array, indexed from 1 by month, so month 1 takes the first
    // name. The list runs newest first.
    for (const QString& name : monthNames())
        names << data::sql::quoted(name);
    return QStringLiteral("select year, month, (array[") + names.join(u',') +
           QStringLiteral("])[month] || ' ' || year as title, closed_by, to_char(closed_at, "
                          "'DD.MM.YYYY HH24:MI') as closed_at from accounts_dep.closed_month "
                          "order by year desc, month desc");
}

} // namespace timesheet
