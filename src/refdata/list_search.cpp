#include "refdata/list_search.h"

#include "data/sql_text.h"

#include <algorithm>

namespace refdata {

QString searchFilter(const Search& search, const QString& typed) {
    if (search.blankShowsAll ? typed.trimmed().isEmpty() : typed.isEmpty()) return QString();
    QString filter = search.field + QStringLiteral(" like '") +
                     (search.anywhere ? QStringLiteral("%") : QString()) +
                     data::sql::escaped(typed) + QStringLiteral("%'");
    const QString number = typed.trimmed();
    // within an integer key: nine digits at most
    const bool digits =
        !number.isEmpty() && number.size() <= 9 &&
        std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!search.numberField.isEmpty() && digits)
        filter = search.numberField + QStringLiteral("=") + QString::number(number.toLongLong()) +
                 QStringLiteral(" or ") + filter;
    return filter;
}

} // namespace refdata
