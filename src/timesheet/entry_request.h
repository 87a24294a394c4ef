// What the day's list of household and average entries (household_list.h) and the window of
// one entry (household_entry.h) hand each other: the list opens the entry window on a request
// made of values and reads what the window wrote; neither includes the other.
#pragma once

#include "data/query.h"
#include "data/row_check.h"
#include "timesheet/household_writes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace timesheet {

// An entry as the list shows it, to be changed.
struct ShownEntry {
    qint64 id = 0;
    qint64 worker = 0;
    QString workerName;
    qint64 productClass = 0;
    QString className;
    QVariant kind; // 7777 or 7778; null: none
    QString hours; // as the list shows them
    bool night = false;
    data::SeenRow seen; // its fields as the list read them
};

struct EntryRequest {
    QDate day;            // a new entry's day (a changed one keeps its own)
    int shift = 1;        // a new entry's shift
    bool holiday = false; // entries saved are holiday entries (the list's "Выходной")
    // The entry changed; none: a new one. An empty one (the list had no row) changes nothing.
    std::optional<ShownEntry> entry;
    // What a write reads again in its own exchange (the list's queries).
    QList<data::Query*> shown;
};

// What the window's saves came to once it closes.
struct EntryWritten {
    std::optional<Saved> saved; // the last "Записать"; none when nothing was saved
    bool answerLost = false;    // some save lost its answer: the list must be read again
    qint64 id = 0;              // the entry changed
    bool changed() const { return id != 0 && saved && isWritten(*saved); }
};

// Shows the entry window on request until the user leaves it; defined by the window's unit.
EntryWritten editEntry(const EntryRequest& request);

} // namespace timesheet
