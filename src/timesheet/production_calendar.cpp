/*
 * Turns rows of accounts_dep.production_calendar into a days-off rule, reads them and writes
 * single dates back. DaysOff keys its rows by date, and isOff, hours and norm all go through
 * facts, so a date without a row falls back to its weekday. Reading has two steps:
 * calendarStatement builds a select that can be sent with other statements, then takeDaysOff turns
 * the open query into a DaysOff. readDaysOff does both on its own. setCalendarDay builds a plan
 * for the write engine, and calendarWritten words the result.
 */
#include "timesheet/production_calendar.h"

#include "data/changes.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/sql_text.h"
#include "data/write_engine.h"
#include "timesheet/closed_months.h"

namespace timesheet {

// Invalid dates and rows with no facts are dropped, since facts already answers all-false for a
// date without a row. A later row for the same date replaces an earlier one, as QMap::insert
// overwrites.
DaysOff::DaysOff(const QList<CalendarDay>& rows) {
    for (const CalendarDay& d : rows)
        if (d.day.isValid() && !d.plain()) rows_.insert(d.day, d);
}

CalendarDay DaysOff::facts(const QDate& day) const {
    const auto found = rows_.constFind(day);
    if (found != rows_.cend()) return *found;
    CalendarDay none;
    none.day = day;
    return none;
}

// A holiday or a moved day off always wins, even on a date also marked movedWork. Otherwise only
// Saturday (6) and Sunday (7) are off, unless a working day was moved onto them: a Saturday with
// movedWork works.
bool DaysOff::isOff(const QDate& day) const {
    const CalendarDay f = facts(day);
    if (f.holiday || f.movedOff) return true;
    return day.dayOfWeek() >= 6 && !f.movedWork;
}

// Shortened counts only on a working day, so a shortened Sunday without movedWork still gives 0. A
// shortened Friday gives FullDayHours - 1 = 7.
int DaysOff::hours(const QDate& day) const {
    if (isOff(day)) return 0;
    return facts(day).shortened ? FullDayHours - 1 : FullDayHours;
}

// Walks every date from first to last inclusive; an invalid first date or first after last gives
// zeros. A shortened day adds 1 day and 7 hours.
DaysOff::Norm DaysOff::norm(const QDate& first, const QDate& last) const {
    Norm n;
    for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) {
        const int h = hours(d);
        if (h > 0) ++n.days;
        n.hours += h;
    }
    return n;
}

DaysOff::Norm DaysOff::monthNorm(int year, int month) const {
    const QDate first(year, month, 1);
    // The last day is the first of the next month minus one, so February 2024 runs 1..29, and
    // December steps into January before stepping back.
    return norm(first, first.addMonths(1).addDays(-1));
}

QString calendarStatement(const QDate& first, const QDate& last) {
    // The table is looked for when the statement runs, so one text serves a database with
    // and without it: query_to_xml reads it only where it exists.
    const QString rows =
        QStringLiteral("select d_day, b_holiday::int b_holiday, b_day_off::int b_day_off, "
                       "b_work_day::int b_work_day, b_short::int b_short from "
                       "accounts_dep.production_calendar where d_day between ''%1'' and ''%2''")
            .arg(data::sql::date(first), data::sql::date(last));
    // The inner select sits inside a quoted string literal, which is why its date quotes are
    // doubled. The flags are cast to int there because the xmltable columns are declared int.
    // xmltable turns the XML rows back into typed columns, sorted by date.
    return QStringLiteral(
               "select x.d_day, x.b_holiday, x.b_day_off, x.b_work_day, x.b_short from "
               "xmltable('/table/row' passing query_to_xml(case when "
               "to_regclass('accounts_dep.production_calendar') is null then 'select 1 where "
               "false' else '") +
           rows +
           QStringLiteral("' end, false, false, '') columns d_day date, b_holiday int, b_day_off "
                          "int, b_work_day int, b_short int) x order by x.d_day");
}

DaysOff takeDaysOff(data::Query& query) {
    // Closes the query on every way out, including when a read throws.
    data::ClosedOnExit closing{query};
    QList<CalendarDay> rows;
    for (query.first(); !query.eof(); query.next()) {
        CalendarDay d;
        d.day = query.asDate(QStringLiteral("d_day"));
        d.holiday = query.asInt(QStringLiteral("b_holiday")) != 0;
        d.movedOff = query.asInt(QStringLiteral("b_day_off")) != 0;
        d.movedWork = query.asInt(QStringLiteral("b_work_day")) != 0;
        d.shortened = query.asInt(QStringLiteral("b_short")) != 0;
        rows << d;
    }
    return DaysOff(rows);
}

DaysOff readDaysOff(data::Query& query, const QDate& first, const QDate& last) {
    // Closed first so that a query left open can take the new text.
    query.close();
    query.setSql(calendarStatement(first, last));
    query.open();
    return takeDaysOff(query);
}

CalendarWrite calendarWritten(const data::WriteOutcome& out) {
    using S = data::WriteOutcome::Status;
    // A lost answer that turned out saved counts as written. Every status other than a closed
    // month is worded as a lost commit, Unknown when the outcome names none.
    switch (out.status) {
    case S::Written:
    case S::LostSaved:
        return {true, {}};
    case S::MonthClosed:
        return {false, closedMonthText(out.closed)};
    default:
        return {false,
                data::lostCommitText(data::lostCommitOf(out).value_or(data::LostCommit::Unknown))};
    }
}

bool hasCalendar(data::Query& control) {
    control.close();
    control.setSql(QStringLiteral("select (to_regclass('accounts_dep.production_calendar') is "
                                  "not null)::int as present"));
    control.open();
    // Closes the control query on return, so it is free for the next statement.
    data::ClosedOnExit closing{control};
    return control.asInt(QStringLiteral("present")) != 0;
}

QString noCalendarText() {
    return QStringLiteral("В базе данных нет производственного календаря "
                          "(accounts_dep.production_calendar): выходными считаются суббота и "
                          "воскресенье. Администратору нужно выполнить "
                          "«tabel --setup-database БАЗА СЕРВЕР».");
}

CalendarWrite setCalendarDay(data::Query& control, const CalendarDay& day) {
    using data::sql::quoted;
    const QString date = quoted(data::sql::date(day.day));
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    const QString same = QStringLiteral("d_day=") + date;
    // after a lost answer: whether the date holds what was written
    data::WritePlan plan(data::Landed([&] {
        const QString there =
            day.plain()
                ? QStringLiteral("select count(*) as cnt from accounts_dep.production_calendar "
                                 "where ") +
                      same
                : QStringLiteral("select count(*) as cnt from accounts_dep.production_calendar "
                                 "where %1 and b_holiday=%2 and b_day_off=%3 and b_work_day=%4 "
                                 "and b_short=%5")
                      .arg(same, flag(day.holiday), flag(day.movedOff), flag(day.movedWork),
                           flag(day.shortened));
        const qint64 found = data::lookupIn(control, there, QStringLiteral("cnt")).toLongLong();
        // A removal landed when no row is left for the date; a store landed when a row with
        // exactly these flags exists.
        return day.plain() ? found == 0 : found > 0;
    }));
    // a date of a closed month is refused as every other write into it: the month's form
    // stays as it was filed
    plan.months = {{day.day.year(), day.day.month()}};
    // A day without facts is removed rather than stored as all-false, matching DaysOff, which
    // drops such rows.
    if (day.plain()) {
        plan.parts.push_back(
            data::WritePart::remove(QStringLiteral("accounts_dep.production_calendar"), same));
    } else {
        data::WritePart upsert = data::WritePart::insert(
            QStringLiteral("accounts_dep.production_calendar"),
            QStringLiteral("d_day, b_holiday, b_day_off, b_work_day, b_short"),
            QStringLiteral("%1, %2, %3, %4, %5")
                .arg(date, flag(day.holiday), flag(day.movedOff), flag(day.movedWork),
                     flag(day.shortened)));
        // The tail turns the insert into an upsert keyed by d_day, so writing a date already
        // listed replaces its flags instead of failing on the conflict.
        upsert.tail =
            QStringLiteral("on conflict (d_day) do update set b_holiday=excluded.b_holiday, "
                           "b_day_off=excluded.b_day_off, b_work_day=excluded.b_work_day, "
                           "b_short=excluded.b_short");
        plan.parts.push_back(upsert);
    }
    // The change is announced under CalendarTable for the date, through the connection of the
    // write.
    plan.announcements << data::announceOnce(
        data::announcement(control.connection(), QString::fromLatin1(CalendarTable), day.day));
    return calendarWritten(data::write(control, plan));
}

} // namespace timesheet
