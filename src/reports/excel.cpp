/*
 * Builds .xlsx workbooks through libxlsxwriter behind one shared Excel handle and the free
 * functions that forward to it. ExcelOpen creates a dot-named temporary file in the export folder
 * and starts a workbook on it. Each write is checked by checkCell, takes the cell's remembered
 * format from formatOf, is stored by put or a worksheet call, and records its column width through
 * fit. ExcelSetVisible calls finish, which applies the fitted widths, closes the workbook, renames
 * the file to a free name and opens it. Writes before ExcelOpen or after showing are refused with
 * a message.
 */
#include "reports/excel.h"

#include "ui/dialogs.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace reports {

namespace {

// Set by setExportFolder and setFileOpener; an empty value means the default.
QString folderOverride;
std::function<bool(const QString&)> fileOpener;

// The largest row number, column number and cell text length an .xlsx sheet accepts.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr int MaxText = 32767;

bool openWithDesktop(const QString& path) {
#ifdef Q_OS_LINUX
    // xdg-open starts in the background and reports success even when nothing can show a
    // workbook; ask the desktop first whether any program is set for one
    QProcess query;
    query.start(
        QStringLiteral("xdg-mime"),
        {QStringLiteral("query"), QStringLiteral("default"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    // A query that finished normally with empty output means no default program is set. A query
    // that cannot start, or does not finish within five seconds, falls through to openUrl.
    if (query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit &&
        query.readAllStandardOutput().trimmed().isEmpty())
        return false;
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Characters a file name cannot hold on the desktops the program runs on.
QString fileSafe(QString name) {
    // Backslash, slash, colon, asterisk, question mark, quote, angle brackets, bar and control
    // characters each become "_", and the blanks at the ends are then trimmed: "a/b:c " gives
    // "a_b_c".
    static const QRegularExpression bad(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])"));
    name.replace(bad, QStringLiteral("_"));
    return name.trimmed();
}

// Why no workbook can be begun in folder, in words the user can act on; err is the
// system's error of the failed step (0 when it gave none).
QString folderProblem(const QString& folder, int err) {
    // the nearest part of the path that is there tells most
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    // Climbs parent by parent to the nearest existing part of the path, stopping at the root or an
    // empty path so the loop always ends.
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath() && !existing.isEmpty())
        existing = QFileInfo(existing).absolutePath();
    const QString shown = QDir::toNativeSeparators(existing);
    // An existing file where a folder is expected explains the failure before the error code is
    // consulted.
    if (QFileInfo::exists(existing) && !QFileInfo(existing).isDir())
        return QStringLiteral("«%1» — это файл, а не папка.").arg(shown);
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет доступа к папке «%1».").arg(shown);
    case EROFS:
        return QStringLiteral("Папка «%1» только для чтения.").arg(shown);
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Нет места на диске для папки «%1».").arg(shown);
    case ENAMETOOLONG:
        // A path that is too long is reported as the whole requested folder, not its existing
        // part.
        return QStringLiteral("Слишком длинный путь к папке «%1».")
            .arg(QDir::toNativeSeparators(folder));
    default:
        break;
    }
    // With no recognised errno, an existing part that cannot be written still explains the
    // failure; otherwise the raw code is shown.
    if (!QFileInfo(existing).isWritable())
        return QStringLiteral("Нет доступа к папке «%1».").arg(shown);
    return QStringLiteral("Не удалось создать файл в папке «%1» (код ошибки %2).")
        .arg(QDir::toNativeSeparators(folder))
        .arg(err);
}

// Read and write for everyone the process's umask lets in, as for any file the user saves;
// a temporary file is made for the owner alone.
void giveUsualPermissions(const QString& path) {
    // umask can only be read by setting it, so it is set to 0 and put straight back. With a umask
    // of 022 the file becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

// Gives the written workbook at from a name in folder that no file has yet: base, else
// "base (2)", "base (3)" and so on. A rename never replaces a file.
QString moveToNewName(const QString& from, const QString& folder, const QString& base) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw ExcelError(QStringLiteral("Не удалось создать папку «%1» для книги.")
                             .arg(QDir::toNativeSeparators(folder)));
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".xlsx"));
        // QFile::rename refuses to overwrite an existing target, so a failure while the target
        // exists means the name is taken and the next number is tried. With "base.xlsx" taken and
        // "base (2).xlsx" free, the second name is used.
        if (QFile::rename(from, path)) {
            giveUsualPermissions(path);
            return path;
        }
        // A failure while the target is absent is no name clash, so trying further numbers would
        // not help.
        if (!QFile::exists(path)) break; // cannot be made at all
    }
    // When no name works, the temporary file is deleted before the error is raised.
    QFile::remove(from);
    throw ExcelError(QStringLiteral("Не удалось создать файл книги в папке «%1».")
                         .arg(QDir::toNativeSeparators(folder)));
}

// The message of a cell that cannot be written; made only when one cannot.
int refuse(int sheet, int column, int row, const QString& caption) {
    ui::message(QStringLiteral("Ошибка при записи: лист %1, столбец %2, строка %3")
                    .arg(sheet)
                    .arg(column)
                    .arg(row),
                caption, QMessageBox::Critical);
    // Returns -1 so callers can pass it straight on as their own result.
    return -1;
}
} // namespace

QString exportFolder() {
    if (!folderOverride.isEmpty()) return folderOverride;
    const QString env = qEnvironmentVariable("TABEL_EXPORT_DIR");
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Табель");
}

void setExportFolder(const QString& folder) {
    folderOverride = folder;
}

void setFileOpener(std::function<bool(const QString&)> opener) {
    fileOpener = std::move(opener);
}

// One handle for the whole process, made on first use; its destructor discards a workbook that was
// begun and never shown.
Excel& sharedExcel() {
    static Excel excel;
    return excel;
}

// Traced through the checks below: " 1,5 " reads as 1.5 and "+7" as 7, "-" and "1e" are refused,
// and "1e999" is refused because from_chars reports it out of range.
bool Excel::readsAsNumber(QStringView text, double* value) {
    qsizetype i = 0, end = text.size();
    while (i < end && text[i].isSpace())
        ++i;
    while (end > i && text[end - 1].isSpace())
        --end;
    const auto digit = [&](qsizetype at) {
        return at < end && text[at] >= u'0' && text[at] <= u'9';
    };
    // the number as from_chars reads it: no '+', a point for a comma
    QVarLengthArray<char, 64> ascii;
    // A '-' is kept and a '+' is dropped, because from_chars accepts no leading '+'.
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii.append('-');
        ++i;
    }
    // digits counts every mantissa digit on both sides of the point, and first and last are
    // positions among them. For "0012300", first is 2 and last is 4, so three digits are
    // significant.
    qsizetype digits = 0, first = -1, last = -1; // places of the mantissa's outer non-zeros
    const auto mantissa = [&] {
        for (; digit(i); ++i) {
            const char c = char(text[i].unicode());
            if (c != '0') {
                if (first < 0) first = digits;
                last = digits;
            }
            ++digits;
            ascii.append(c);
        }
    };
    mantissa();
    if (i < end && (text[i] == u'.' || text[i] == u',')) {
        ascii.append('.');
        ++i;
        mantissa();
    }
    // At least one mantissa digit is required, so "-", "," and "e5" are refused here.
    if (digits == 0) return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ascii.append('e');
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            ascii.append(char(text[i++].unicode()));
        // An exponent needs at least one digit after its optional sign.
        if (!digit(i)) return false;
        for (; digit(i); ++i)
            ascii.append(char(text[i].unicode()));
    }
    // Anything left over, such as a second point or a letter, keeps the whole value as text.
    if (i != end) return false;
    // more digits than a spreadsheet number holds would be lost: such a text stays text
    if (first >= 0 && last - first + 1 > 15) return false;
    double v = 0;
    const char* const stop = ascii.data() + ascii.size();
    const auto [read, failed] = std::from_chars(ascii.data(), stop, v);
    if (failed != std::errc() || read != stop || !std::isfinite(v)) return false; // out of range
    if (value) *value = v;
    return true;
}

Excel::~Excel() {
    discard();
}

// lxw_workbook_free drops the workbook without writing it, and the temporary file is then removed,
// so nothing begun and never shown stays on disk.
void Excel::discard() {
    if (book_) lxw_workbook_free(book_);
    book_ = nullptr;
    sheet_ = nullptr;
    if (!bookPath_.isEmpty()) QFile::remove(bookPath_);
    bookPath_.clear();
}

int Excel::ExcelOpen(const QString& fileName, const QString& subject) {
    // Any workbook begun earlier and never shown is dropped first.
    discard();
    const QString folder = exportFolder();
    // the workbook is written beside where it is kept, and renamed when it is shown
    QTemporaryFile place(QDir(folder).filePath(QStringLiteral(".~XXXXXX.xlsx")));
    // The file must outlive place, because the workbook writes to this path later.
    place.setAutoRemove(false);
    // errno is cleared so that err below reflects only the failed mkpath or open.
    errno = 0;
    if (!QDir().mkpath(folder) || !place.open()) {
        const int err = errno;
        ui::message(QStringLiteral("Невозможно открыть Microsoft Excel.\n") +
                        folderProblem(folder, err),
                    QStringLiteral("Ошибка"), QMessageBox::Critical);
        ui::message(QStringLiteral("Ошибка открытия файла Microsoft Excel."),
                    QStringLiteral("Ошибка"), QMessageBox::Critical);
        return -1;
    }
    bookPath_ = place.fileName();
    // The temporary file is closed before the library gets its path; libxlsxwriter writes the file
    // only when the workbook is closed in finish.
    place.close();
    book_ = workbook_new(QFile::encodeName(bookPath_).constData());
    if (!book_) {
        discard();
        throw ExcelError(QStringLiteral("Не хватает памяти для новой книги."));
    }
    sheet_ = workbook_add_worksheet(book_, "Лист1");
    // Formats belong to the workbook they were made in, so those of an earlier workbook are
    // forgotten and made again on first use.
    std::fill(std::begin(formats_), std::end(formats_), nullptr);
    // Four formats for merged texts, one per Across value. All use the text number format (index
    // 49), Title and Centred are centred, Bold and Title are bold, and Title is 13 point.
    for (int a = 0; a < 4; ++a) {
        lxw_format* f = across_[a] = workbook_add_format(book_);
        format_set_num_format_index(f, 49); // a title is text, whatever it reads like
        format_set_align(f, a >= int(Across::Title) ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT);
        if (a == int(Across::Bold) || a == int(Across::Title)) format_set_bold(f);
        if (a == int(Across::Title)) format_set_font_size(f, 13);
    }
    fileName_ = fileName;
    subject_ = subject;
    // The per-workbook bookkeeping starts empty.
    formatted_.clear();
    lastFormattedRow_ = 0;
    widths_.clear();
    autoFit_.clear();
    return 1;
}

int Excel::checkCell(int sheet, int column, int row, const QString& text) const {
    // A missing workbook and any sheet but 1 are both refused, because each workbook has a single
    // sheet.
    if (!book_ || sheet != 1)
        return refuse(sheet, column, row, QStringLiteral("Ошибочный номер листа Microsoft Excel"));
    // Columns, rows and text length are bounded by the .xlsx limits; a failure shows a message and
    // returns -1.
    if (column < 1 || column > MaxColumns || row < 1 || row > MaxRows || text.size() > MaxText)
        return refuse(sheet, column, row, QStringLiteral("Ошибка Microsoft Excel"));
    return 1;
}

const char* Excel::numberFormat(Shape shape) {
    switch (shape) {
    case Shape::Money:
        return "#,##0.00";
    case Shape::Price:
        return "#,##0.00##";
    case Shape::Whole:
        return "0";
    case Shape::General:
        break;
    }
    return "General";
}

lxw_format* Excel::formatFor(quint8 bits) {
    // Plain uses the sheet's default format, which the library takes as a null pointer.
    if (bits == Plain) return nullptr;
    // The low four bits index the cache: Bold is bit 0, Text bit 1, and the shape bits 2 and 3. A
    // bold Money number is 1 | 1 << 2 = 5.
    lxw_format*& f = formats_[bits & 15];
    if (f) return f;
    f = workbook_add_format(book_);
    if (bits & Bold) format_set_bold(f);
    if (bits & Text) format_set_num_format_index(f, 49); // the built-in text format "@"
    if (const Shape shape = Shape(bits >> ShapeShift & 3); shape != Shape::General)
        format_set_num_format(f, numberFormat(shape));
    return f;
}

void Excel::fit(int column, bool autoFit, double width) {
    // The vectors grow to the column on demand. Each width keeps the largest value seen, so a
    // width of 0 only registers the column.
    const size_t c = size_t(column - 1);
    if (widths_.size() <= c) widths_.resize(c + 1, 0);
    widths_[c] = std::max(widths_[c], width);
    // Once set, the autoFit flag stays on for the column for the rest of the workbook.
    if (!autoFit) return;
    if (autoFit_.size() <= c) autoFit_.resize(c + 1, false);
    autoFit_[c] = true;
}

quint8 Excel::formatOf(int row, int column) const {
    // Rows below the last row ever given a format cannot have one, so the lookup is skipped for
    // them.
    if (row > lastFormattedRow_) return Plain; // the rows of data below the headers
    // The key holds the row in the upper 32 bits and the column in the lower 32.
    return formatted_.value(quint64(row) << 32 | quint32(column), Plain);
}

int Excel::put(int column, int row, const QString& text, quint8 format) {
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);
    lxw_error failed;
    double number = 0;
    // A number keeps only the Bold and Text bits, so it is written without a number shape.
    if (!(format & Text) && readsAsNumber(text, &number)) {
        failed = worksheet_write_number(sheet_, r, c, number, formatFor(format & (Bold | Text)));
    } else {
        // requiredSpace gives the UTF-8 upper bound for the text, and one more byte holds the
        // terminating zero the library needs.
        text_.resize(utf8_.requiredSpace(text.size()) + 1);
        char* const stop = utf8_.appendToBuffer(text_.data(), text);
        *stop = '\0';
        failed = worksheet_write_string(sheet_, r, c, text_.constData(),
                                        formatFor(format & (Bold | Text)));
    }
    // A library failure refuses the cell. Otherwise the width estimate below counts characters: a
    // bold 5-character text gives 5 × 1.1 + 1.5 = 7.0.
    if (failed != LXW_NO_ERROR)
        return refuse(1, column, row, QStringLiteral("Ошибка Microsoft Excel"));
    // a bold text takes about a tenth more room
    fit(column, false, text.size() * (format & Bold ? 1.1 : 1.0) + 1.5);
    return 1;
}

int Excel::ExcelWriteCell(int sheet, int column, int row, const QString& text) {
    // An empty text writes nothing and counts as success.
    if (text.isEmpty()) return 1;
    if (checkCell(sheet, column, row, text) < 0) return -1;
    return put(column, row, text, formatOf(row, column));
}

int Excel::ExcelWriteCellFormatted(int sheet, int column, int row, const QString& text, bool asText,
                                   bool autoFit, bool bold) {
    if (text.isEmpty()) return 1;
    if (checkCell(sheet, column, row, text) < 0) return -1;
    // a cell once set to text stays text; its weight is set both ways
    quint8 format =
        (formatOf(row, column) & Text) | (asText ? Text : Plain) | (bold ? Bold : Plain);
    // A cell first written with asText, then with asText false and bold true, gets Text | Bold =
    // 3; a later write with bold false clears the weight. Recording the format lets later plain
    // ExcelWriteCell calls keep it.
    formatted_.insert(quint64(row) << 32 | quint32(column), format);
    lastFormattedRow_ = std::max(lastFormattedRow_, row);
    // Registers the column for auto-fit; put then records the text's width.
    fit(column, autoFit, 0);
    return put(column, row, text, format);
}

int Excel::ExcelWriteNumber(int sheet, int column, int row, double value, Shape shape, bool autoFit,
                            bool bold) {
    // An empty text passes the length check, so only the sheet, column and row are checked.
    if (checkCell(sheet, column, row, QString()) < 0) return -1;
    if (!std::isfinite(value))
        return refuse(sheet, column, row, QStringLiteral("Ошибка Microsoft Excel"));
    // Numbers carry Bold and their shape, never Text.
    const quint8 bits = quint8((bold ? Bold : Plain) | quint8(shape) << ShapeShift);
    if (worksheet_write_number(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), value,
                               formatFor(bits)) != LXW_NO_ERROR)
        return refuse(sheet, column, row, QStringLiteral("Ошибка Microsoft Excel"));
    // as wide as the number reads with its grouping and kopecks
    const double digits =
        QString::number(std::abs(value), 'f', shape == Shape::Whole ? 0 : 2).size();
    // 1234.5 as Money reads "1234.50", which is 7 characters, giving 7 × 4/3 + 2.5 ≈ 11.83; the
    // extra third allows for group separators.
    fit(column, autoFit, digits * 4 / 3 * (bold ? 1.1 : 1.0) + 2.5);
    return 1;
}

int Excel::ExcelWriteAcross(int sheet, int row, int firstColumn, int lastColumn,
                            const QString& text, Across style) {
    if (text.isEmpty()) return 1;
    if (checkCell(sheet, firstColumn, row, text) < 0) return -1;
    // A reversed range returns -1 without a message; otherwise each end is checked like a cell.
    if (lastColumn < firstColumn || checkCell(sheet, lastColumn, row, text) < 0) return -1;
    text_.resize(utf8_.requiredSpace(text.size()) + 1);
    char* const stop = utf8_.appendToBuffer(text_.data(), text);
    *stop = '\0';
    lxw_format* const format = across_[int(style)];
    const lxw_row_t r = lxw_row_t(row - 1);
    // A single column needs no merge, so the text goes into a plain cell with the same format.
    // Texts written across never call fit.
    const lxw_error failed =
        firstColumn == lastColumn
            ? worksheet_write_string(sheet_, r, lxw_col_t(firstColumn - 1), text_.constData(),
                                     format)
            : worksheet_merge_range(sheet_, r, lxw_col_t(firstColumn - 1), r,
                                    lxw_col_t(lastColumn - 1), text_.constData(), format);
    if (failed != LXW_NO_ERROR)
        return refuse(sheet, firstColumn, row, QStringLiteral("Ошибка Microsoft Excel"));
    return 1;
}

void Excel::ExcelPrintLandscape(int captionRow) {
    if (!book_) return;
    // Paper code 9 is A4 among the spreadsheet paper codes.
    worksheet_set_paper(sheet_, 9); // A4
    worksheet_set_landscape(sheet_);
    worksheet_set_margins(sheet_, 0.4, 0.4, 0.5, 0.5); // inches
    // Zero pages tall lets the printout run as long as needed.
    worksheet_fit_to_pages(sheet_, 1, 0);              // one page wide, as long as it takes
    if (captionRow > 0)
        worksheet_repeat_rows(sheet_, lxw_row_t(captionRow - 1), lxw_row_t(captionRow - 1));
}

QString Excel::finish() {
    lxw_error failed = LXW_NO_ERROR;
    // Only columns marked for auto-fit get a width, and the loop stops at the first failure.
    for (size_t c = 0; c < autoFit_.size() && failed == LXW_NO_ERROR; ++c) {
        if (!autoFit_[c]) continue;
        // A marked column with no recorded width gets 8.43, and every width is kept within 2 to
        // 255 characters.
        const double w = c < widths_.size() && widths_[c] > 0 ? widths_[c] : 8.43;
        failed = worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), qBound(2.0, w, 255.0),
                                      nullptr);
    }
    // The workbook is closed, written and freed even if a width failed, so both handles are
    // cleared straight after.
    const lxw_error closed = workbook_close(book_);
    book_ = nullptr;
    sheet_ = nullptr;
    // bookPath_ is emptied so that a later discard does not delete the finished file.
    const QString written = std::exchange(bookPath_, QString());
    // A width error takes precedence over a closing error.
    if (failed == LXW_NO_ERROR) failed = closed;
    const QString folder = exportFolder();
    if (failed != LXW_NO_ERROR) {
        // A failed write removes the partial file and raises ExcelError, naming the folder and the
        // library's message.
        QFile::remove(written);
        throw ExcelError(
            QStringLiteral("Не удалось записать книгу в папку «%1»: %2")
                .arg(QDir::toNativeSeparators(folder), QString::fromUtf8(lxw_strerror(failed))));
    }
    if (fileName_.isEmpty()) return moveToNewName(written, folder, workbookName(subject_));
    // A relative fileName_ is taken inside the export folder, and an absolute one is used where it
    // points.
    QFileInfo named(QDir(folder), fileName_);
    QString base = named.fileName();
    // A trailing ".xlsx" in any case is dropped because moveToNewName adds it back: "Report.XLSX"
    // becomes "Report".
    if (base.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) base.chop(5);
    return moveToNewName(written, named.absolutePath(), fileSafe(base));
}

int Excel::ExcelSetVisible(bool visible) {
    // Hiding, and any call with no workbook begun, does nothing; an open workbook then still takes
    // writes.
    if (!book_ || !visible) return 1;
    const QString path = finish();
    // Set only when finish returns; if finish throws, the previous file name is kept.
    lastFile_ = path;
    showWorkbook(path);
    return 1;
}

void showWorkbook(const QString& path) {
    // An opener set through setFileOpener replaces the desktop one.
    const auto& opener = fileOpener ? fileOpener : openWithDesktop;
    // the export itself succeeded: where the workbook is kept is news, not an error
    if (!opener(path))
        ui::message(QStringLiteral("Книга сохранена в файл «%1». Программа для работы с "
                                   "электронными таблицами не найдена: откройте файл вручную.")
                        .arg(QDir::toNativeSeparators(path)),
                    QStringLiteral("Экспорт"), QMessageBox::Information);
}

QString workbookName(const QString& subject) {
    // Hyphens stand in for the colons a file name cannot hold.
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    return fileSafe(subject.isEmpty() ? QStringLiteral("Выгрузка") : subject) + u' ' + stamp;
}

} // namespace reports

// The free functions forward to the shared handle, so every export writes into the one workbook
// begun last.
int ExcelOpen(const QString& fileName, const QString& subject) {
    return reports::sharedExcel().ExcelOpen(fileName, subject);
}

int ExcelSetVisible(bool visible) {
    return reports::sharedExcel().ExcelSetVisible(visible);
}

int ExcelWriteCell(int sheet, int column, int row, const QString& text) {
    return reports::sharedExcel().ExcelWriteCell(sheet, column, row, text);
}

int ExcelWriteCellFormatted(int sheet, int column, int row, const QString& text, bool asText,
                            bool autoFit, bool bold) {
    return reports::sharedExcel().ExcelWriteCellFormatted(sheet, column, row, text, asText, autoFit,
                                                          bold);
}
