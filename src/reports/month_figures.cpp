/*
 * Reads a month into MonthFigures. readMonth binds the period and kind on the day and worker
 * statements and adds the calendar statement when monthDaysOff has both functions. It opens them
 * together, makes one entry per calendar day, and adds each day row into its day. Worker rows are
 * merged by trimmed name and sorted by money, most first, with ties in the query's order.
 */
#include "reports/month_figures.h"

#include "data/query.h"
#include "data/sql_text.h"
#include "data/texts.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {
// A record's money as the reports add it: its sum in kopecks.
qint64 kopecksOf(double roubles) {
    // Each row is rounded once to whole kopecks, so all later sums add integers. Example: 12.5
    // roubles give 1250.
    return std::llround(roubles * 100);
}
} // namespace

// Grouped by day and operation, so one day can return several rows, which readMonth adds together.
const QString DayFiguresStatement =
    QStringLiteral("select smena.data, oper.naimen, sum(smena.kol_vo-smena.brak)::numeric as "
                   "kolvo, sum(") +
    data::sql::recordSum(QStringLiteral("smena")) +
    QStringLiteral(") as summa from cmn_contractor.person person,accounts_dep.smena,"
                   "accounts_dep.izdel,accounts_dep.vid_oper, accounts_dep.oper where w_id=") +
    data::sql::personCode() +
    QStringLiteral(" and izdel.id=smena.i_id and vid_oper.id=oper.vid and oper.id=smena.o_id and "
                   "smena.data<:data2 and smena.data>=:data1 group by smena.data, oper.naimen "
                   "order by smena.data");

// The month's total is the sum of the days, not of the workers.
qint64 MonthFigures::kopecks() const {
    qint64 sum = 0;
    for (const DayFigures& d : days)
        sum += d.kopecks;
    return sum;
}

DaysOffReading& monthDaysOff() {
    // A single instance for the whole program, created on the first call.
    static DaysOffReading reading;
    return reading;
}

MonthFigures readMonth(data::Connection& connection, int year, int month, ProductKind kind) {
    MonthFigures out;
    out.year = year;
    out.month = month;
    const QDate first(year, month, 1);
    // The period runs from the first of the month up to, not including, the first of the next
    // month. last is the month's final day, for the calendar.
    const Period period{first, first.addMonths(1)};
    const QDate last = period.to.addDays(-1);
    data::Query days(connection), workers(connection), calendar(connection);
    days.setSql(DayFiguresStatement);
    workers.setSql(WorkersStatement);
    data::ClosedOnExit closeDays{days}, closeWorkers{workers}, closeCalendar{calendar};
    // the period and the kind as the reports take them (the kind a filter on the rows fetched)
    setForPeriod(days, period, kind);
    setForPeriod(workers, period, kind);
    QList<data::Query*> reads{&days, &workers};
    const DaysOffReading& reading = monthDaysOff();
    // Both functions are needed. Without them only the two report statements are sent.
    if (reading.statement && reading.take) {
        calendar.setSql(reading.statement(first, last));
        reads << &calendar;
    }
    data::openTogether(reads);

    QList<bool> off;
    if (reading.statement && reading.take) off = reading.take(calendar, first, last);
    for (QDate d = first; d < period.to; d = d.addDays(1)) {
        DayFigures f;
        f.day = d;
        const int i = d.day() - 1;
        // Days past the end of the calendar's list fall back to Saturday and Sunday (dayOfWeek 6
        // and 7).
        f.off = i < off.size() ? off[i] : d.dayOfWeek() >= 6;
        out.days << f;
    }
    for (days.first(); !days.eof(); days.next()) {
        const int i = days.asDate(QStringLiteral("data")).day() - 1;
        // Rows dated outside the month are skipped.
        if (i < 0 || i >= out.days.size()) continue;
        out.days[i].pieces += days.asFloat(QStringLiteral("kolvo"));
        out.days[i].kopecks += kopecksOf(days.asFloat(QStringLiteral("summa")));
    }
    QMap<QString, qint64> byName;
    QStringList order; // the report's order of names
    for (workers.first(); !workers.eof(); workers.next()) {
        const QString name = workers.asText(QStringLiteral("fio")).trimmed();
        // Names keep the order in which they first appear.
        if (!byName.contains(name)) order << name;
        byName[name] += kopecksOf(workers.asFloat(QStringLiteral("summa")));
    }
    for (const QString& name : order)
        out.workers << WorkerFigures{name, byName.value(name)};
    // stable_sort keeps that first-appearance order among equal sums.
    std::stable_sort(
        out.workers.begin(), out.workers.end(),
        [](const WorkerFigures& a, const WorkerFigures& b) { return a.kopecks > b.kopecks; });
    return out;
}

QString moneyText(qint64 kopecks) {
    return data::text::money(double(kopecks) / 100);
}

} // namespace reports
