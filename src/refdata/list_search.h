// How a list's search box filters its rows: by the start of a name (or a part of it anywhere),
// and by a row's number when the box holds nothing but digits.
#pragma once

#include "data/filter.h"

#include <QString>

namespace refdata {

// The rows whose field begins with the typed text (anywhere: holds it), letter case aside; "%"
// and "_" typed are LIKE's wildcards.
struct Search {
    QString field;
    bool anywhere = false;
    // A box holding nothing but blanks shows every row (otherwise only an empty box does).
    bool blankShowsAll = false;
    // The box takes nothing but typed characters, Backspace, editing shortcuts and the
    // window's keys: its cursor keys and Delete do nothing. Up and Down always move the list.
    bool typingOnly = true;
    // The row's number (a personnel number, an operation's code): digits typed find the row
    // whose number they are, besides the names they are part of. Empty: names only.
    QString numberField = QString();
};

// The filter the typed text sets on the list; empty when the list shows every row.
data::Filter searchFilter(const Search& search, const QString& typed);

} // namespace refdata
