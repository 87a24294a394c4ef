/*
 * Turns the text typed in a search box into the list's filter: a name match, widened to a
 * row-number match when the text is all digits.
 */
#include "refdata/list_search.h"

#include <algorithm>

namespace refdata {

data::Filter searchFilter(const Search& search, const QString& typed) {
    // The name match uses the text untrimmed. The number match uses it trimmed, so " 42 " matches
    // number 42 or names beginning with " 42 ".
    if (search.blankShowsAll ? typed.trimmed().isEmpty() : typed.isEmpty()) return {};
    data::Filter filter = data::Filter::textMatch(search.field, typed, search.anywhere);
    const QString number = typed.trimmed();
    // within an integer key: nine digits at most
    const bool digits =
        !number.isEmpty() && number.size() <= 9 &&
        std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!search.numberField.isEmpty() && digits)
        filter = data::Filter::numberOr(search.numberField, number.toLongLong(), std::move(filter));
    return filter;
}

} // namespace refdata
