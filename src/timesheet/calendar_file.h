// A year of the production calendar as a plain file, and loading it into the calendar.
//
// The file is text in UTF-8, one fact a line: the date as YYYY-MM-DD, a semicolon, the kind:
//   holiday  a public holiday
//   off      a day off moved onto this date from another
//   work     a working day moved onto this (weekend) date
//   short    a working day one hour shorter, before a holiday
// A date with two facts (a Saturday worked and shortened) has two lines. Blank lines and
// lines beginning with '#' are notes. Every date of a file lies in one year, and the file
// says all of that year: a date it does not name goes by its weekday after loading.
#pragma once

#include "timesheet/closed_months.h"
#include "timesheet/production_calendar.h"

#include <QList>
#include <QString>
#include <optional>
#include <set>

namespace timesheet {

struct CalendarFile {
    int year = 0;
    QList<CalendarDay> days; // the dates with a fact, in order
};

// The file's year, or nothing with the reason naming the line ("Строка 7: …") in *error.
std::optional<CalendarFile> parseCalendarFile(const QString& text, QString* error);
// The same from a file on disk; a file that cannot be read is refused by name.
std::optional<CalendarFile> readCalendarFile(const QString& path, QString* error);

// A date whose facts the file changes.
struct CalendarChange {
    CalendarDay before; // as the calendar has it
    CalendarDay after;  // as the file says
};

// What loading a file would do against what is there: the changes it makes, and those it
// leaves out because their month is closed (its form filed must stay as it was).
struct CalendarLoad {
    int year = 0;
    QList<CalendarChange> changes;
    QList<CalendarChange> skipped;
    bool empty() const { return changes.isEmpty() && skipped.isEmpty(); }
};
CalendarLoad planCalendarLoad(const CalendarFile& file, const DaysOff& now,
                              const std::set<data::ClosedMonth>& closed);

// A date's facts in words: "праздник", "перенесенный выходной, сокращенный"; "по дню
// недели" for none.
QString factsText(const CalendarDay& day);
// The question shown before loading: each change as "05.01.2026: по дню недели → праздник",
// then the skipped days.
QString loadQuestion(const CalendarLoad& load);
// The days left out, for the message after loading ("" when none).
QString skippedText(const CalendarLoad& load);

// Writes the changes in one write through the write engine: a date with facts stored, one
// without removed; announced as a change of the calendar in each month touched. Refused
// whole when one of those months has been closed since the plan was made.
CalendarWrite writeCalendarLoad(data::Query& control, const CalendarLoad& load);

} // namespace timesheet
