/*
 * Builds the landscape printed layout and the matching workbook of a columned sheet, and keeps the
 * sheet's organisation and department heading in the database's settings table. storedHeading and
 * readHeading read the heading; saveHeading writes it through a write plan that can tell, after a
 * lost answer, whether the write landed. sheetLayout turns a SheetTitle and a list of SheetColumn
 * into bands: a heading, a caption row repeated on each page, dotted detail lines, a totals foot
 * with signature lines, and a page number. exportSheet writes the same title, captions, rows,
 * totals and signatures into the shared Excel instance, reading values from a RowSource and
 * reporting progress after each row. Both paths apply the same rules for which column kinds are
 * totalled, which are money, and which blank a zero.
 */
#include "reports/sheet_parts.h"

#include "data/db_error.h"
#include "data/query.h"
#include "data/rights.h"
#include "data/row_check.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "data/write_engine.h"
#include "report_engine/rows.h"
#include "reports/excel.h"
#include "ui/busy_cursor.h"

#include <vector>

namespace reports {

using namespace report;

namespace {

// Names of the two settings rows. storedHeading sends every row not named Organisation to the
// department, which holds because its statement selects only these two names.
const QString Organisation = QStringLiteral("organisation");
const QString Department = QStringLiteral("department");
// The money mask, used both as the layout's field mask and as the mask of money totals.
const QString Money = QString::fromLatin1(data::text::MoneyMask);

const QColor TotalGrey(0xEF, 0xEF, 0xEF);
const QColor Dots(0x80, 0x80, 0x80);

// Heights, mm.
constexpr double HeadingLine = 5;
constexpr double TitleLine = 7;
constexpr double CaptionRow = 6.6;
constexpr double Line = 6.35;
constexpr double SignatureGap = 6;
constexpr double SignatureLine = 11;
constexpr double PageFoot = 4.5;

// The settings table of a database, or none in one made before it.
bool settingsThere(data::Query& control) {
    // to_regclass yields null for a missing relation, so the cast gives 0 and the check is false
    // instead of the statement failing on an absent table.
    return data::lookupIn(control,
                          QStringLiteral("select (to_regclass('accounts_dep.settings') is not "
                                         "null)::int as there"),
                          QStringLiteral("there"))
               .toInt() > 0;
}

// Kinds that get a sum in the totals foot and in the workbook's "Итого" row; Text and Price are
// never summed.
bool totalled(SheetColumn::Kind kind) {
    using K = SheetColumn::Kind;
    return kind == K::Hours || kind == K::RowHours || kind == K::Count || kind == K::Money;
}

// Money and Price print with the money mask and are written even when zero, unlike the other
// numeric kinds.
bool money(SheetColumn::Kind kind) {
    return kind == SheetColumn::Kind::Money || kind == SheetColumn::Kind::Price;
}

// "d1+d2+…" of the Hours columns: what a RowHours column adds up.
QString rowHours(const QList<SheetColumn>& columns) {
    QStringList fields;
    for (const SheetColumn& c : columns)
        if (c.kind == SheetColumn::Kind::Hours) fields << c.field;
    // With Hours fields d1, d2, d3 this gives "d1+d2+d3"; with no Hours column it is "0", so a
    // RowHours column still has a valid expression.
    return fields.isEmpty() ? QStringLiteral("0") : fields.join(u'+');
}

// What a column prints on a line, as an expression over the row.
QString lineExpression(const SheetColumn& c, const QList<SheetColumn>& columns) {
    // A RowHours column has no field of its own; every other column prints its field by name.
    return c.kind == SheetColumn::Kind::RowHours ? rowHours(columns) : c.field;
}

} // namespace

// Returns nullopt only when the settings table is absent; an existing but empty table gives a
// Heading with both texts empty. ClosedOnExit closes control on every way out, including an
// exception while reading.
std::optional<Heading> storedHeading(data::Query& control) {
    if (!settingsThere(control)) return std::nullopt;
    control.close();
    control.setSql(QStringLiteral("select name, value from accounts_dep.settings where name in "
                                  "('organisation', 'department')"));
    control.open();
    data::ClosedOnExit closing{control};
    Heading h;
    for (control.first(); !control.eof(); control.next()) {
        const QString name = control.asText(QStringLiteral("name"));
        (name == Organisation ? h.organisation : h.department) =
            control.asText(QStringLiteral("value")).trimmed();
    }
    return h;
}

// A database without the settings table reads as an empty heading.
Heading readHeading(data::Query& control) {
    return storedHeading(control).value_or(Heading{});
}

void saveHeading(data::Query& control, const Heading& heading) {
    // Only the Full role may save; any other role gets NotAllowed before anything is sent.
    if (data::role() != data::Role::Full) throw data::NotAllowed();
    // Trimmed and cut to 255 characters once, so the write and the landed check below compare
    // exactly the same texts.
    const QString organisation = heading.organisation.trimmed().left(255);
    const QString department = heading.department.trimmed().left(255);
    control.setParam(QStringLiteral("h_organisation"), organisation);
    control.setParam(QStringLiteral("h_department"), department);
    // Run when the write's outcome is unknown: it reads the heading back and counts the write as
    // landed only if both stored texts equal the ones sent.
    data::WritePlan plan(data::Landed([&] {
        const std::optional<Heading> now = storedHeading(control);
        return now && *now == Heading{organisation, department};
    }));
    // One insert of two value rows; the tail turns it into an upsert, so an existing name gets its
    // value replaced instead of the insert failing on the name.
    plan.parts = {data::WritePart::insert(
        QStringLiteral("accounts_dep.settings"), QStringLiteral("name, value"),
        QStringLiteral("v.name, v.value from (values ('organisation', (:h_organisation)::text), "
                       "('department', (:h_department)::text)) v(name, value)"))};
    plan.parts.front().tail =
        QStringLiteral("on conflict (name) do update set value=excluded.value");
    const data::WriteOutcome out = data::write(control, plan);
    data::requireWritten(out);
}

// Shared by the printed foot and the workbook, so both list the same three signers in the same
// order.
const QStringList& signatureLines() {
    static const QStringList lines{QStringLiteral("Ответственное лицо"),
                                   QStringLiteral("Руководитель структурного подразделения"),
                                   QStringLiteral("Работник кадровой службы")};
    return lines;
}

// The month is zero-padded to two digits: month 3 of year Y gives "<report> Y-03".
QString monthFileName(const QString& report, int year, int month) {
    return report + QStringLiteral(" %1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

QString periodFileName(const QString& report, const QDate& from, const QDate& to) {
    // to is exclusive, so last is the final day the period holds.
    const QDate last = to.addDays(-1); // "по" is left out
    // A period that starts on the 1st and ends exactly one month later is named by its month.
    if (from.day() == 1 && to == from.addMonths(1))
        return monthFileName(report, from.year(), from.month());
    const QString first = from.toString(Qt::ISODate);
    // When to is the day after from, last equals from and only that day is named; a to at or
    // before from lands here too.
    if (last <= from) return report + u' ' + first;
    // Otherwise the first and the last included day, joined by a dash.
    return report + u' ' + first + QStringLiteral(" — ") + last.toString(Qt::ISODate);
}

// Example: "d1+d2" becomes "if((d1+d2)=0,'',(d1+d2))": a zero prints as nothing, any other value
// as itself; the parentheses keep an expression with operators whole on both sides.
QString blankZero(const QString& expression) {
    const QString e = u'(' + expression + u')';
    return QStringLiteral("if(") + e + QStringLiteral("=0,'',") + e + u')';
}

void addHeading(LayoutBuilder& b, const SheetTitle& t) {
    const double w = b.width();
    // The band holds organisation, department, title and period stacked top to bottom, plus 2 mm:
    // 2×5 + 7 + 5 + 2 = 24 mm.
    auto band = b.heading(2 * HeadingLine + TitleLine + HeadingLine + 2);
    band.label(0, w, t.heading.organisation)
        .bold()
        .name(QStringLiteral("Organisation"))
        .top(0, HeadingLine);
    band.label(0, w, t.heading.department)
        .name(QStringLiteral("Department"))
        .top(HeadingLine, HeadingLine);
    band.label(0, w, t.title)
        .center()
        .bold()
        .size(12)
        .name(QStringLiteral("Title"))
        .top(2 * HeadingLine, TitleLine);
    band.label(0, w, t.period)
        .center()
        .name(QStringLiteral("Period"))
        .top(2 * HeadingLine + TitleLine, HeadingLine);
}

// Puts "Итого" across labelWidth and, at each totalled column's own x, a bold grey sum that prints
// blank when zero; money sums carry the mask at size 10, others are size 9. The signature lines
// follow in child bands, so they stay with the totals.
void addTotals(LayoutBuilder& b, double labelWidth, const QList<TotalCell>& cells) {
    const double w = b.width();
    auto foot = b.reportFoot(Line).frame(Top | Bottom);
    foot.label(0, labelWidth, QStringLiteral("Итого")).bold().name(QStringLiteral("Total"));
    for (const TotalCell& c : cells) {
        ItemRef item =
            foot.expr(c.x, c.width, blankZero(QStringLiteral("sum(") + c.expression + u')'));
        item.center().bold().fill(TotalGrey).size(c.mask.isEmpty() ? 9 : 10);
        if (!c.mask.isEmpty()) item.mask(c.mask);
    }
    // the signature lines, on the page of the totals: what is signed, the signature, the name
    foot.child(SignatureGap);
    // Label, signature and name take 34, 20 and 30 percent of the width, with 4 mm and 8 mm gaps.
    // For a width of 277 mm: label 94.18, sign 55.4 at 98.18, name 83.1 at 161.58, ending at
    // 244.68.
    const double label = w * 0.34, sign = w * 0.2, name = w * 0.3;
    const double signX = label + 4, nameX = signX + sign + 8;
    for (const QString& who : signatureLines()) {
        auto line = foot.child(SignatureLine);
        line.label(0, label, who).top(2, 5);
        // An empty label framed at its bottom is the line to sign on; the small caption under it
        // starts at 7.2 mm.
        line.label(signX, sign, QString()).frame(Bottom).top(2, 5);
        line.label(signX, sign, QStringLiteral("(подпись)")).center().size(7).top(7.2, 3.5);
        line.label(nameX, name, QString()).frame(Bottom).top(2, 5);
        line.label(nameX, name, QStringLiteral("(расшифровка подписи)"))
            .center()
            .size(7)
            .top(7.2, 3.5);
    }
}

Layout sheetLayout(const SheetTitle& title, const QList<SheetColumn>& columns) {
    LayoutBuilder b(QPageLayout::Landscape, 10);
    b.font(QStringLiteral("Arial"), 10).title(title.title);
    addHeading(b, title);

    // the columns' places: the text columns share what the others leave
    double fixed = 0;
    // Columns with a width of zero or less are counted as shared; they split whatever the fixed
    // columns leave.
    int shared = 0;
    for (const SheetColumn& c : columns) {
        fixed += c.width;
        if (c.width <= 0) ++shared;
    }
    // Example: width 277 mm, fixed widths adding up to 197, two shared columns: each gets 40 mm.
    // If the fixed columns overrun the page, shared columns get 0 rather than a negative width.
    const double rest = shared ? qMax(0.0, b.width() - fixed) / shared : 0;
    std::vector<double> x, width;
    // Columns sit left to right without gaps: each x is the sum of the widths before it.
    double at = 0;
    for (const SheetColumn& c : columns) {
        x.push_back(at);
        width.push_back(c.width > 0 ? c.width : rest);
        at += width.back();
    }

    using K = SheetColumn::Kind;
    // The caption row repeats on every page; each detail line has a dotted grey bottom rule.
    auto head = b.reportHead(CaptionRow, /*repeatOnNewPage=*/true).frame(Top | Bottom);
    auto line = b.detail(Line).frame(Bottom, LineStyle::Dotted, Dots);
    QList<TotalCell> totals;
    double labelWidth = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const SheetColumn& c = columns[i];
        const bool day = c.kind == K::Hours;
        ItemRef caption = head.label(x[i], width[i], c.title).bold();
        if (c.kind != K::Text) caption.center().size(9); // "Итого (ч.)" fits its column
        // Hours columns get dotted side rules in both caption and cells, which draws the grid of
        // days.
        if (day) caption.frame(Left | Right, LineStyle::Dotted, Dots);
        const QString value = lineExpression(c, columns);
        if (c.kind == K::Text) {
            line.field(x[i], width[i], c.field);
            // labelWidth is the right edge of the last Text column before the first totalled one,
            // so "Итого" spans the text columns on the left; with no text column before the totals
            // it stays 0.
            if (totals.isEmpty()) labelWidth = x[i] + width[i];
        } else if (money(c.kind)) {
            // Money and Price always print, zero included, with the money mask.
            line.expr(x[i], width[i], value).center().mask(Money);
        } else {
            ItemRef cell = line.expr(x[i], width[i], blankZero(value)).center();
            // Day cells are small with dotted sides; RowHours and Count cells are bold.
            if (day)
                cell.size(9).frame(Left | Right, LineStyle::Dotted, Dots);
            else
                cell.bold();
        }
        // Totals reuse the line's expression, so a RowHours total is sum(d1+d2+…), matching its
        // lines.
        if (totalled(c.kind))
            totals << TotalCell{x[i], width[i], value, money(c.kind) ? Money : QString()};
    }
    addTotals(b, labelWidth, totals);
    // The page number is right-aligned in the last 30 mm of the page foot.
    b.pageFoot(PageFoot).expr(b.width() - 30, 30, QStringLiteral("PAGENUMBER")).right();
    return b.build();
}

// Rows 1 to 4 carry organisation, department, title and period across all columns; the returned 6
// is the caption row, leaving row 5 blank.
int writeSheetTitle(Excel& excel, const SheetTitle& t, int columns) {
    using A = Excel::Across;
    excel.ExcelWriteAcross(1, 1, 1, columns, t.heading.organisation, A::Bold);
    excel.ExcelWriteAcross(1, 2, 1, columns, t.heading.department, A::Left);
    excel.ExcelWriteAcross(1, 3, 1, columns, t.title, A::Title);
    excel.ExcelWriteAcross(1, 4, 1, columns, t.period, A::Centred);
    return 6;
}

int writeSignatures(Excel& excel, int row, int columns) {
    // The caller passes the row under the totals, so this leaves one blank row; each signer then
    // takes two rows, and the returned row follows the last gap.
    ++row; // a blank row under the table
    for (const QString& who : signatureLines()) {
        excel.ExcelWriteAcross(1, row, 1, columns,
                               who + QStringLiteral("   ____________________ (подпись)   "
                                                    "______________________________ "
                                                    "(расшифровка подписи)"),
                               Excel::Across::Left);
        row += 2;
    }
    return row;
}

void setSheetPage(Excel& excel, int captionRow) {
    excel.ExcelPrintLandscape(captionRow);
}

// Returns false with nothing written when no workbook could be opened; otherwise progress gets (0,
// total) first and (row + 1, total) after each row.
bool exportSheet(const SheetTitle& title, const QList<SheetColumn>& columns, const RowSource& rows,
                 const QString& fileName, const std::function<void(int, int)>& progress) {
    Excel& excel = sharedExcel();
    if (excel.ExcelOpen(fileName) < 0) return false;
    const int total = rows.rowCount();
    progress(0, total);
    using K = SheetColumn::Kind;
    const int count = int(columns.size());
    {
        ui::BusyCursor busy;
        int r = writeSheetTitle(excel, title, count);
        // The caption row is kept for setSheetPage, since r moves on with each data row.
        const int captions = r;
        for (int c = 0; c < count; ++c) {
            // a day's number stays a number, so that no spreadsheet marks it as one stored as
            // text
            bool day = false;
            // A caption of an Hours column that reads as a whole number is written as a number;
            // any other caption, such as a text heading, stays text.
            const int d = columns[c].title.toInt(&day);
            if (day && columns[c].kind == K::Hours)
                excel.ExcelWriteNumber(1, c + 1, r, d, Excel::Shape::Whole, true, true);
            else
                excel.ExcelWriteCellFormatted(1, c + 1, r, columns[c].title, true, true, true);
        }
        setSheetPage(excel, captions);
        std::vector<int> fields;
        for (const SheetColumn& c : columns)
            fields.push_back(c.kind == K::RowHours ? -1 : rows.fieldIndex(c.field));
        std::vector<double> sums(size_t(count), 0);
        // A null value, a value that does not convert to a number, and a missing field all give 0.
        const auto number = [&](int row, int c) {
            double x = 0;
            const Value v = fields[size_t(c)] < 0 ? Value() : rows.value(row, fields[size_t(c)]);
            return !v.isNull() && v.toNumber(x) ? x : 0;
        };
        const auto shape = [](K kind) {
            return kind == K::Money   ? Excel::Shape::Money
                   : kind == K::Price ? Excel::Shape::Price
                                      : Excel::Shape::Whole;
        };
        // a number as the sheet shows and adds it: money in kopecks, so that the column's sum
        // in a spreadsheet is the "Итого" below it
        const auto shown = [](K kind, double x) {
            return kind == K::Money ? data::text::kopecks(x) : x;
        };
        const auto put = [&](int c, double x, bool bold) {
            const K kind = columns[c].kind;
            // Zero is written only for money kinds; other zeros leave the cell empty.
            if (!money(kind) && x == 0) return; // a day without hours is empty
            excel.ExcelWriteNumber(1, c + 1, r, x, shape(kind), true, bold);
        };
        for (int row = 0; row < total; ++row) {
            ++r;
            // Hours are added from the raw Hours values before the columns are walked, so a
            // RowHours column is right wherever it stands in the list.
            double hours = 0;
            for (int c = 0; c < count; ++c)
                if (columns[c].kind == K::Hours) hours += number(row, c);
            for (int c = 0; c < count; ++c) {
                const K kind = columns[c].kind;
                if (kind == K::Text) {
                    if (fields[size_t(c)] >= 0)
                        excel.ExcelWriteCellFormatted(1, c + 1, r,
                                                      rows.value(row, fields[size_t(c)]).toString(),
                                                      true, true, false);
                    continue;
                }
                // A null cell is left unwritten but still adds its 0 to the sum; RowHours is never
                // null.
                const bool null =
                    kind != K::RowHours &&
                    (fields[size_t(c)] < 0 || rows.value(row, fields[size_t(c)]).isNull());
                const double x = shown(kind, kind == K::RowHours ? hours : number(row, c));
                if (!null) put(c, x, false);
                // Sums add the shown value, so each total equals the sum of the cells written
                // above it.
                if (totalled(kind)) sums[size_t(c)] += x;
            }
            progress(row + 1, total);
        }
        // The totals row follows the last data row directly; the signatures start below it.
        ++r;
        excel.ExcelWriteCellFormatted(1, 1, r, QStringLiteral("Итого"), true, true, true);
        for (int c = 0; c < count; ++c)
            if (totalled(columns[c].kind)) put(c, shown(columns[c].kind, sums[size_t(c)]), true);
        writeSignatures(excel, r + 1, count);
    }
    // The workbook is shown only once the busy cursor's scope has ended.
    excel.ExcelSetVisible(true);
    return true;
}

} // namespace reports
