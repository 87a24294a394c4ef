/*
 * Reads a one-year production calendar from lines "yyyy-MM-dd;kind", compares it day by day with
 * the stored days off, and writes the differences. parseCalendarFile checks each line and merges
 * several kinds on one date; planCalendarLoad walks every day of the year and sorts differing days
 * into changes, or into skipped when their month is closed. loadQuestion and skippedText render
 * that plan as "before → after" lines for confirmation; writeCalendarLoad turns the changes into
 * one delete of plain days and one upsert of the others, announces each changed month, and after a
 * lost answer rereads the year to see whether the write landed.
 */
#include "timesheet/calendar_file.h"

#include "data/changes.h"
#include "data/query.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "data/write_engine.h"
#include "timesheet/closed_months.h"

#include <QFile>
#include <QMap>
#include <QStringDecoder>

namespace timesheet {

namespace {

using Fact = bool CalendarDay::*;

// The kinds a line may name, and the fact each sets.
Fact kindOf(const QString& kind) {
    // A member pointer lets one parsing step set any of the four facts; an unknown kind returns
    // nullptr, which the parser reports.
    if (kind == QLatin1String("holiday")) return &CalendarDay::holiday;
    if (kind == QLatin1String("off")) return &CalendarDay::movedOff;
    if (kind == QLatin1String("work")) return &CalendarDay::movedWork;
    if (kind == QLatin1String("short")) return &CalendarDay::shortened;
    return nullptr;
}

QString lineError(int line, const QString& text) {
    return QStringLiteral("Строка %1: %2").arg(line).arg(text);
}

// The date is taken from after; planCalendarLoad gives before the same day.
QString changeLine(const CalendarChange& c) {
    return QStringLiteral("%1: %2 → %3")
        .arg(data::text::date(c.after.day), factsText(c.before), factsText(c.after));
}

} // namespace

// Lines split on '\n' and are trimmed, so '\r' endings go too; blank and '#' lines are skipped. n
// counts every line, so a message points at the file's own line. The first bad line ends the parse
// with nullopt and its text in *error.
std::optional<CalendarFile> parseCalendarFile(const QString& text, QString* error) {
    QMap<QDate, CalendarDay> days;
    CalendarFile file;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const int n = i + 1;
        // Exactly one ';' is allowed: a trailing ';' makes three parts and is rejected.
        const QStringList parts = line.split(u';');
        if (parts.size() != 2) {
            *error = lineError(n, QStringLiteral("нужны дата и вид дня через «;», а записано "
                                                 "«%1».")
                                      .arg(line));
            return std::nullopt;
        }
        const QString dateText = parts[0].trimmed();
        const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) {
            *error = lineError(n, QStringLiteral("«%1» — не дата ГГГГ-ММ-ДД.").arg(dateText));
            return std::nullopt;
        }
        // The kind is matched case-insensitively, while the message quotes it as written.
        const QString kindText = parts[1].trimmed().toLower();
        const Fact fact = kindOf(kindText);
        if (!fact) {
            *error = lineError(n, QStringLiteral("вид дня «%1» неизвестен (holiday, off, work "
                                                 "или short).")
                                      .arg(parts[1].trimmed()));
            return std::nullopt;
        }
        // The first dated line fixes the year; every later date must be from it.
        if (file.year == 0) file.year = date.year();
        if (date.year() != file.year) {
            *error = lineError(n, QStringLiteral("дата %1 не из %2 года: файл описывает один "
                                                 "год.")
                                      .arg(data::text::date(date))
                                      .arg(file.year));
            return std::nullopt;
        }
        // A date on several lines gathers their facts: "holiday" and "short" on two lines set
        // both.
        CalendarDay& day = days[date];
        day.day = date;
        day.*fact = true;
    }
    if (days.isEmpty()) {
        *error = QStringLiteral("В файле нет ни одной даты.");
        return std::nullopt;
    }
    // QMap values come in date order, one per date.
    file.days = days.values();
    return file;
}

std::optional<CalendarFile> readCalendarFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удалось прочитать файл «%1».").arg(path);
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(f.readAll());
    // Any invalid UTF-8 rejects the file rather than reading it with replaced characters.
    if (utf8.hasError()) {
        *error = QStringLiteral("Файл «%1» не в кодировке UTF-8.").arg(path);
        return std::nullopt;
    }
    return parseCalendarFile(text, error);
}

// Every date of the year is compared, not just those in the file: a date the file does not name
// gets a default CalendarDay, so the file replaces the whole year's facts. day is set on both
// sides so only the facts differ.
CalendarLoad planCalendarLoad(const CalendarFile& file, const DaysOff& now,
                              const std::set<data::ClosedMonth>& closed) {
    CalendarLoad load;
    load.year = file.year;
    QMap<QDate, CalendarDay> wanted;
    for (const CalendarDay& d : file.days)
        wanted.insert(d.day, d);
    for (QDate d(file.year, 1, 1); d.year() == file.year; d = d.addDays(1)) {
        CalendarDay before = now.facts(d);
        before.day = d;
        CalendarDay after = wanted.value(d);
        after.day = d;
        if (before == after) continue;
        const bool shut = closed.count(data::ClosedMonth{d.year(), d.month()}) > 0;
        (shut ? load.skipped : load.changes).append({before, after});
    }
    return load;
}

QString factsText(const CalendarDay& day) {
    QStringList facts;
    if (day.holiday) facts << QStringLiteral("праздник");
    if (day.movedOff) facts << QStringLiteral("перенесенный выходной");
    if (day.movedWork) facts << QStringLiteral("перенесенный рабочий");
    if (day.shortened) facts << QStringLiteral("сокращенный");
    // A day with no fact follows its day of the week.
    return facts.isEmpty() ? QStringLiteral("по дню недели") : facts.join(QStringLiteral(", "));
}

QString loadQuestion(const CalendarLoad& load) {
    QStringList lines;
    lines << QStringLiteral("Изменения календаря на %1 год (было → станет):").arg(load.year);
    for (const CalendarChange& c : load.changes)
        lines << changeLine(c);
    if (!load.skipped.isEmpty()) lines << QString() << skippedText(load);
    lines << QString() << QStringLiteral("Записать изменения?");
    return lines.join(u'\n');
}

QString skippedText(const CalendarLoad& load) {
    if (load.skipped.isEmpty()) return {};
    QStringList lines;
    lines << QStringLiteral("Дни закрытых месяцев не изменяются:");
    for (const CalendarChange& c : load.skipped)
        lines << changeLine(c);
    return lines.join(u'\n');
}

CalendarWrite writeCalendarLoad(data::Query& control, const CalendarLoad& load) {
    // Nothing to change counts as written, with no message.
    if (load.changes.isEmpty()) return {true, {}};
    using data::sql::quoted;
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto date = [](const QDate& d) { return quoted(data::sql::date(d)) + "::date"; };
    QStringList stored, removed, storedCheck;
    // after a lost answer: whether the year holds what the file says for the changed dates
    data::WritePlan plan(data::Landed([&] {
        // The whole year is read once, then each changed date is compared with what the file
        // wants.
        const DaysOff there =
            readDaysOff(control, QDate(load.year, 1, 1), QDate(load.year, 12, 31));
        for (const CalendarChange& c : load.changes) {
            CalendarDay now = there.facts(c.after.day);
            now.day = c.after.day;
            if (!(now == c.after)) return false;
        }
        return true;
    }));
    for (const CalendarChange& c : load.changes) {
        const CalendarDay& d = c.after;
        // Each changed month is collected for its announcement below.
        plan.months.insert({d.day.year(), d.day.month()});
        // A plain day is removed instead of stored with every flag false.
        if (d.plain()) {
            removed << date(d.day);
        } else {
            stored << QStringLiteral("(%1, %2, %3, %4, %5)")
                          .arg(date(d.day), flag(d.holiday), flag(d.movedOff), flag(d.movedWork),
                               flag(d.shortened));
        }
    }
    const QString table = QStringLiteral("accounts_dep.production_calendar");
    // the dates stored and the dates removed are never the same, so the two parts of the one
    // statement do not meet
    if (!removed.isEmpty())
        plan.parts.push_back(data::WritePart::remove(
            table, QStringLiteral("d_day in (") + removed.join(QStringLiteral(", ")) + u')'));
    if (!stored.isEmpty()) {
        data::WritePart upsert = data::WritePart::insert(
            table, QStringLiteral("d_day, b_holiday, b_day_off, b_work_day, b_short"),
            QStringLiteral("v.d, v.h, v.o, v.w, v.s from (values ") +
                stored.join(QStringLiteral(", ")) + QStringLiteral(") v(d, h, o, w, s)"));
        upsert.tail =
            QStringLiteral("on conflict (d_day) do update set b_holiday=excluded.b_holiday, "
                           "b_day_off=excluded.b_day_off, b_work_day=excluded.b_work_day, "
                           "b_short=excluded.b_short");
        plan.parts.push_back(upsert);
    }
    // One announcement per changed month, not per day.
    for (const auto& [year, month] : plan.months)
        plan.announcements << data::announceOnce(data::monthAnnouncement(
            control.connection(), QString::fromLatin1(CalendarTable), year, month));
    return calendarWritten(data::write(control, plan));
}

} // namespace timesheet
