// The spreadsheet export component: its messages, the workbook it writes and where.
#include "report_engine/rows.h"
#include "reports/excel.h"
#include "reports/sheet_parts.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "xlsx_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Fixture for reports::Excel and reports::exportSheet. Before each case, exports go to a fresh
// "Табель" folder under a temporary directory, and a fake opener records each path instead of
// launching a program. A case can therefore read back, with xlsx::read, the workbook written when
// it is shown.
class ExcelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void unusableFolder_data();
    void unusableFolder();
    void writeErrors_data();
    void writeErrors();
    void workbookCells();
    void autoFit();
    void showing();
    void unfinishedWorkbookLeavesNoFile();
    void neverOverwrites();
    void readsAsNumber_data();
    void readsAsNumber();
    void savedWithoutOpenerIsNews();
    void sheetNumbersAddUp();

private:
    // Shared by every case for the object's lifetime. Cleanup deletes only the "Табель" folder
    // below it, so the "plain" file made by unusableFolder stays between cases.
    QTemporaryDir dir_;
    // Paths given to the opener, in call order. The cases read workbooks from here, and an empty
    // list means nothing was written and opened.
    QStringList opened_;
    // The value the fake opener returns. savedWithoutOpenerIsNews sets it to false to act as if no
    // program could open the workbook.
    bool openerWorks_ = true;
};

// QtTest runs this before every case, so no case sees another case's folder, opened paths or
// opener result.
void ExcelTest::init() {
    QVERIFY(dir_.isValid());
    // Cleanup removes this folder after each case. showing checks that written workbooks land
    // directly in it.
    reports::setExportFolder(dir_.path() + QStringLiteral("/Табель"));
    opened_.clear();
    openerWorks_ = true;
    // The lambda reads openerWorks_ when it is called, not when it is installed, so a case may
    // change it after init.
    reports::setFileOpener([this](const QString& path) {
        opened_ << path;
        return openerWorks_;
    });
}

// Resets the folder and opener to empty settings, so the lambda capturing this is not left
// installed past the case.
void ExcelTest::cleanup() {
    reports::setExportFolder(QString());
    reports::setFileOpener({});
    QDir(dir_.path() + QStringLiteral("/Табель")).removeRecursively();
}

// Each row gives the export folder relative to the temporary directory, plus the expected reason.
// The reason's %1 is filled with the temporary directory in native separators.
void ExcelTest::unusableFolder_data() {
    QTest::addColumn<QString>("below");  // the export folder, below the test's folder
    QTest::addColumn<QString>("reason"); // "%1" the test's folder
    // a folder below a plain file can never be made
    QTest::newRow("below a file") << "plain/Табель"
                                  << "«%1/plain» — это файл, а не папка.";
    // A single 300-character name. The expected message quotes the whole path exactly as it was
    // set.
    QTest::newRow("name too long")
        << QString(300, u'я') + "/Табель"
        << "Слишком длинный путь к папке «%1/" + QString(300, u'я') + "/Табель».";
}

// The first box keeps its words and says which folder and what is wrong with it.
void ExcelTest::unusableFolder() {
    QFETCH(QString, below);
    QFETCH(QString, reason);
    // Created on every row. WriteOnly truncates, so the file exists and is empty whichever row
    // runs first.
    QFile f(dir_.filePath(QStringLiteral("plain")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    reports::setExportFolder(dir_.filePath(below));

    ui::Script s;
    reports::Excel excel;
    // -1 means failure. Two boxes are expected, in order: the first joins a fixed line with the
    // reason, the second is generic.
    QCOMPARE(excel.ExcelOpen(QString()), -1);
    QCOMPARE(s.texts(), (QStringList{QStringLiteral("Невозможно открыть Microsoft Excel.\n") +
                                         reason.arg(QDir::toNativeSeparators(dir_.path())),
                                     QStringLiteral("Ошибка открытия файла Microsoft Excel.")}));
    // Every box, not only the first, must carry the "Ошибка" caption and the critical icon.
    for (const auto& m : s.messages()) {
        QCOMPARE(m.caption, QStringLiteral("Ошибка"));
        QCOMPARE(m.icon, QMessageBox::Critical);
    }
    // nothing was begun, so showing writes and opens nothing
    QCOMPARE(excel.ExcelSetVisible(true), 1);
    // ExcelSetVisible still returns 1 here, although no file reaches the opener.
    QVERIFY(opened_.isEmpty());
}

// Columns: whether a workbook is begun first, which writer is called, the cell as sheet, column
// and row, the expected return value, and the caption of the single expected box.
void ExcelTest::writeErrors_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("formatted");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("caption"); // "" for no message
    const QString sheetCaption = QStringLiteral("Ошибочный номер листа Microsoft Excel");
    const QString cellCaption = QStringLiteral("Ошибка Microsoft Excel");
    // A fresh workbook has only sheet 1. Asking for sheet 2 or 0, or writing with no workbook,
    // gets the sheet caption; a bad row or column gets the cell caption.
    QTest::newRow("no workbook yet") << false << false << 1 << 1 << 1 << "x" << -1 << sheetCaption;
    QTest::newRow("second sheet") << true << false << 2 << 3 << 4 << "x" << -1 << sheetCaption;
    QTest::newRow("second sheet, formatted")
        << true << true << 2 << 3 << 4 << "x" << -1 << sheetCaption;
    QTest::newRow("sheet 0") << true << false << 0 << 1 << 1 << "x" << -1 << sheetCaption;
    QTest::newRow("row 0") << true << false << 1 << 1 << 0 << "x" << -1 << cellCaption;
    // 16385 is one past the last column an xlsx sheet allows (XFD is 16384).
    QTest::newRow("column beyond the sheet")
        << true << true << 1 << 16385 << 1 << "x" << -1 << cellCaption;
    // An empty text returns 1 silently even for sheet 7 or with no workbook. The emptiness check
    // therefore comes before the address and workbook checks.
    QTest::newRow("empty text is never sent") << true << false << 7 << 1 << 1 << "" << 1 << "";
    QTest::newRow("empty text, no workbook") << false << true << 1 << 1 << 1 << "" << 1 << "";
    QTest::newRow("good cell") << true << true << 1 << 2 << 3 << "x" << 1 << "";
}

void ExcelTest::writeErrors() {
    QFETCH(bool, open);
    QFETCH(bool, formatted);
    QFETCH(int, sheet);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, caption);
    reports::Excel excel;
    if (open) QCOMPARE(excel.ExcelOpen(QString()), 1);
    ui::Script s;
    const int got = formatted
                        ? excel.ExcelWriteCellFormatted(sheet, column, row, text, false, true, true)
                        : excel.ExcelWriteCell(sheet, column, row, text);
    QCOMPARE(got, result);
    if (caption.isEmpty()) {
        QCOMPARE(s.texts(), QStringList());
    } else {
        QCOMPARE(s.messages().size(), 1);
        QCOMPARE(s.messages().first().caption, caption);
        QCOMPARE(s.messages().first().icon, QMessageBox::Critical);
        // Both captions share this text. Its numbers follow the call's argument order, sheet,
        // column, row, not the spreadsheet's letter-then-row order.
        QCOMPARE(s.messages().first().text,
                 QStringLiteral("Ошибка при записи: лист %1, столбец %2, строка %3")
                     .arg(sheet)
                     .arg(column)
                     .arg(row));
    }
}

// Traces how each written text ends up in the saved cell: as number or text, its value, and
// whether it is bold.
void ExcelTest::workbookCells() {
    reports::Excel excel;
    QCOMPARE(excel.ExcelOpen(QString(), QStringLiteral("Проба")), 1);
    ui::Script s;
    excel.ExcelWriteCellFormatted(1, 1, 1, QStringLiteral("Марка"), false, false, true);
    excel.ExcelWriteCell(1, 2, 1, QStringLiteral("Цена"));
    // The apostrophe and Cyrillic letters are kept as plain text.
    excel.ExcelWriteCell(1, 1, 2, QStringLiteral("О'Нил СТ-100"));
    excel.ExcelWriteCell(1, 2, 2, QStringLiteral("12.5"));
    // A decimal comma is read as a number too: B3 is saved as the number 12.5, written with a
    // point.
    excel.ExcelWriteCell(1, 2, 3, QStringLiteral("12,5"));
    // The exponent form is saved by value, so B4 holds -300.
    excel.ExcelWriteCell(1, 2, 4, QStringLiteral("-3e2"));
    // The first flag asks for a text cell, so C2 keeps "007". C3, written plainly, becomes the
    // number 7.
    excel.ExcelWriteCellFormatted(1, 3, 2, QStringLiteral("007"), true, false, false);
    excel.ExcelWriteCell(1, 3, 3, QStringLiteral("007"));
    // more digits than a number keeps: stays a text, nothing is lost
    excel.ExcelWriteCell(1, 4, 2, QStringLiteral("12345678901234567890"));
    excel.ExcelWriteCell(1, 4, 3, QStringLiteral("12.5.1"));
    // an empty text leaves the cell as it was
    excel.ExcelWriteCell(1, 1, 4, QStringLiteral("остаётся"));
    // Neither empty write changes A4: it keeps "остаётся" and is not bold.
    excel.ExcelWriteCell(1, 1, 4, QString());
    excel.ExcelWriteCellFormatted(1, 1, 4, QString(), true, true, false);
    // a cell set to text stays text, a bold one stays bold when written plainly later
    excel.ExcelWriteCellFormatted(1, 2, 5, QStringLiteral("старое"), true, false, true);
    excel.ExcelWriteCell(1, 2, 5, QStringLiteral("15"));
    // bold is set both ways
    excel.ExcelWriteCellFormatted(1, 3, 5, QStringLiteral("1"), false, false, true);
    excel.ExcelWriteCellFormatted(1, 3, 5, QStringLiteral("2"), false, false, false);
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(excel.ExcelSetVisible(true), 1);
    QCOMPARE(opened_.size(), 1);

    const xlsx::Sheet sheet = xlsx::read(opened_.first());
    // Five rows, because the highest row written is 5.
    QCOMPARE(sheet.rows(), 5);
    QCOMPARE(sheet.row(1), (QStringList{"Марка", "Цена"}));
    struct Expect {
        const char* ref;
        QString value;
        bool number;
        bool bold;
    };
    const Expect expected[] = {
        {"A1", "Марка", false, true},
        {"B1", "Цена", false, false},
        {"A2", "О'Нил СТ-100", false, false},
        {"B2", "12.5", true, false},
        {"B3", "12.5", true, false},
        {"B4", "-300", true, false},
        {"C2", "007", false, false},
        {"C3", "7", true, false},
        {"D2", "12345678901234567890", false, false},
        {"D3", "12.5.1", false, false},
        {"A4", "остаётся", false, false},
        {"B5", "15", false, true},
        {"C5", "2", true, false},
    };
    for (const Expect& e : expected) {
        // The value is taken before the presence check. A missing cell is therefore reported by
        // the QVERIFY2 with its reference, before any value comparison.
        const xlsx::Cell c = sheet.cells.value(QString::fromLatin1(e.ref));
        QVERIFY2(sheet.cells.contains(QString::fromLatin1(e.ref)), e.ref);
        QCOMPARE(c.value, e.value);
        QVERIFY2(c.number == e.number, e.ref);
        QVERIFY2(c.bold == e.bold, e.ref);
    }
    // Only C2 and B5 are checked for the text format flag.
    QVERIFY(sheet.cells.value("C2").textFormat);
    QVERIFY(sheet.cells.value("B5").textFormat);
}

// A1 is written with the middle flag set. Column A's width is then expected to fit the longest
// text later written to it.
void ExcelTest::autoFit() {
    reports::Excel excel;
    QCOMPARE(excel.ExcelOpen(QString()), 1);
    const QString longText = QStringLiteral("Покраска порошковая с грунтовкой");
    excel.ExcelWriteCellFormatted(1, 1, 1, QStringLiteral("Вид"), false, true, true);
    excel.ExcelWriteCell(1, 1, 2, longText);
    // Column B gets only plain writes, so the saved sheet has no width for column 2. Widths are
    // keyed by 1-based column.
    excel.ExcelWriteCell(1, 2, 1, longText); // column B keeps its width
    excel.ExcelSetVisible(true);
    const xlsx::Sheet sheet = xlsx::read(opened_.last());
    QVERIFY(sheet.widths.contains(1));
    // The long text has 32 characters, so the width must fall between 32 and 36.
    QVERIFY2(sheet.widths[1] >= longText.size() && sheet.widths[1] < longText.size() + 5,
             qPrintable(QString::number(sheet.widths[1])));
    QVERIFY(!sheet.widths.contains(2));
}

void ExcelTest::showing() {
    reports::Excel excel;
    // With no workbook begun, showing still returns 1 and calls no opener.
    QCOMPARE(excel.ExcelSetVisible(true), 1); // nothing begun: nothing written
    QVERIFY(opened_.isEmpty());

    // One second early, because the name's stamp has whole-second resolution.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(excel.ExcelOpen(QString(), QStringLiteral("Операции")), 1);
    excel.ExcelWriteCell(1, 1, 1, QStringLiteral("Марка"));
    // Hiding writes and opens nothing; only showing does.
    QCOMPARE(excel.ExcelSetVisible(false), 1);
    QVERIFY(opened_.isEmpty());
    QCOMPARE(excel.ExcelSetVisible(true), 1);
    QCOMPARE(opened_.size(), 1);
    const QFileInfo file(opened_.first());
    QCOMPARE(file.absolutePath(), QDir(dir_.path() + QStringLiteral("/Табель")).absolutePath());
    // the name says what and when
    QVERIFY2(file.fileName().startsWith(QStringLiteral("Операции ")), qPrintable(file.fileName()));
    QVERIFY(file.fileName().endsWith(QStringLiteral(".xlsx")));
    // "Операции " is nine characters long, so the rest of the base name is the stamp.
    const QDateTime stamp = QDateTime::fromString(file.completeBaseName().mid(9),
                                                  QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QVERIFY2(stamp.isValid() && stamp >= before, qPrintable(file.fileName()));
    // lastFile returns the full path that was written and opened.
    QCOMPARE(excel.lastFile(), file.filePath());
    // shown again: the same workbook is not written twice, and a shown one takes no cells
    QCOMPARE(excel.ExcelSetVisible(true), 1);
    QCOMPARE(opened_.size(), 1);
    ui::Script s;
    // After showing, the workbook accepts no cells: writes fail with -1 and the sheet caption, as
    // when no workbook exists.
    QCOMPARE(excel.ExcelWriteCell(1, 1, 2, QStringLiteral("поздно")), -1);
    QCOMPARE(s.messages().size(), 1);
    QCOMPARE(s.messages().first().caption, QStringLiteral("Ошибочный номер листа Microsoft Excel"));
}

void ExcelTest::unfinishedWorkbookLeavesNoFile() {
    const QDir folder(dir_.path() + QStringLiteral("/Табель"));
    const auto files = [&] {
        // Hidden files are counted too, so any leftover from an unfinished workbook would show up.
        return folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    {
        reports::Excel excel;
        QCOMPARE(excel.ExcelOpen(QString()), 1);
        excel.ExcelWriteCell(1, 1, 1, QStringLiteral("брошена"));
        // begun again: the first one is dropped
        QCOMPARE(excel.ExcelOpen(QString(), QStringLiteral("Вторая")), 1);
        excel.ExcelWriteCell(1, 1, 1, QStringLiteral("вторая"));
        QCOMPARE(excel.ExcelSetVisible(true), 1);
        QCOMPARE(files(), QStringList{QFileInfo(opened_.first()).fileName()});
        QCOMPARE(xlsx::read(opened_.first()).value("A1"), QStringLiteral("вторая"));
        // Deleted so that the folder should end up empty.
        QVERIFY(QFile::remove(opened_.first()));
        // an export that ends before showing its workbook
        QCOMPARE(excel.ExcelOpen(QString()), 1);
        excel.ExcelWriteCell(1, 1, 1, QStringLiteral("брошена"));
    }
    QCOMPARE(files(), QStringList());
    QCOMPARE(opened_.size(), 1);
}

// The same file name is asked for twice. The second workbook gets " (2)" before the extension, and
// the first keeps its own content.
void ExcelTest::neverOverwrites() {
    reports::Excel excel;
    for (const QString& text : {QStringLiteral("первая"), QStringLiteral("вторая")}) {
        QCOMPARE(excel.ExcelOpen(QStringLiteral("Выгрузка.xlsx")), 1);
        excel.ExcelWriteCell(1, 1, 1, text);
        excel.ExcelSetVisible(true);
    }
    QCOMPARE(opened_.size(), 2);
    QCOMPARE(QFileInfo(opened_[0]).fileName(), QStringLiteral("Выгрузка.xlsx"));
    QCOMPARE(QFileInfo(opened_[1]).fileName(), QStringLiteral("Выгрузка (2).xlsx"));
    QCOMPARE(xlsx::read(opened_[0]).value("A1"), QStringLiteral("первая"));
    QCOMPARE(xlsx::read(opened_[1]).value("A1"), QStringLiteral("вторая"));
}

// The opener reports failure. The export still counts as done, and the user gets one information
// box naming where the file was kept.
void ExcelTest::savedWithoutOpenerIsNews() {
    openerWorks_ = false;
    reports::Excel excel;
    QCOMPARE(excel.ExcelOpen(QString()), 1);
    excel.ExcelWriteCell(1, 1, 1, QStringLiteral("x"));
    ui::Script s;
    int result = 0;
    ui::run([&] { result = excel.ExcelSetVisible(true); });
    QCOMPARE(result, 1);
    QCOMPARE(s.messages().size(), 1);
    // the export succeeded: an information box, not an error
    QCOMPARE(s.messages().first().caption, QStringLiteral("Экспорт"));
    QCOMPARE(s.messages().first().icon, QMessageBox::Information);
    // the message says where the workbook was kept
    QVERIFY2(s.texts().first().contains(QDir::toNativeSeparators(opened_.first())),
             qPrintable(s.texts().first()));
    // The file stays on disk even though the opener failed.
    QVERIFY(QFile::exists(opened_.first()));
}

// Rules for readsAsNumber. The blanks trimmed are spaces, tabs and no-break spaces, and only
// around the text, never inside it. The decimal separator is a point or a comma, but not both.
// Only ASCII digits count.
void ExcelTest::readsAsNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "12" << true << 12.0;
    QTest::newRow("blanks around") << " \t12 " << true << 12.0;
    QTest::newRow("no-break space around") << "\u00a012\u00a0" << true << 12.0;
    QTest::newRow("plus") << "+1" << true << 1.0;
    QTest::newRow("minus") << "-1.5" << true << -1.5;
    QTest::newRow("point") << "12.5" << true << 12.5;
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("point last") << "1." << true << 1.0;
    QTest::newRow("comma first") << ",5" << true << 0.5;
    QTest::newRow("exponent") << "-3e2" << true << -300.0;
    QTest::newRow("signed exponent") << "1.5E-3" << true << 0.0015;
    QTest::newRow("leading zeros") << "007" << true << 7.0;
    QTest::newRow("15 digits") << "123456789012345" << true << 123456789012345.0;
    // Leading and trailing zeros do not count toward the limit. This text has 20 characters but 15
    // significant digits, 123456789012345.
    QTest::newRow("zeros around 15 digits")
        << "00012345678901234500" << true << 12345678901234500.0;
    // Zeros after the point and before the first nonzero digit do not count either.
    QTest::newRow("small, 15 digits") << "0.000123456789012345" << true << 0.000123456789012345;
    // These are the limits of a double: the largest power of ten, and the smallest subnormal
    // value.
    QTest::newRow("largest") << "1e308" << true << 1e308;
    QTest::newRow("smallest") << "4.9e-324" << true << 4.9e-324;
    // With a zero mantissa the exponent does not matter, even one far out of range.
    QTest::newRow("zero with any exponent") << "0e500" << true << 0.0;
    // Sixteen significant digits are refused, wherever the zeros fall.
    QTest::newRow("16 digits") << "1234567890123456" << false << 0.0;
    QTest::newRow("16 digits after zeros") << "0.0001234567890123456" << false << 0.0;
    // Beyond the largest double (about 1.797e308) and below the smallest.
    QTest::newRow("too large") << "1.8e308" << false << 0.0;
    QTest::newRow("too small") << "1e-400" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "  " << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("sign and point") << "+." << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e+" << false << 0.0;
    QTest::newRow("exponent alone") << "e5" << false << 0.0;
    QTest::newRow("fractional exponent") << "1e5.5" << false << 0.0;
    QTest::newRow("two points") << "12.5.1" << false << 0.0;
    QTest::newRow("thousands and decimals") << "1,000.5" << false << 0.0;
    QTest::newRow("blank inside") << "1 2" << false << 0.0;
    QTest::newRow("unit after") << "12р." << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("arabic-indic digit") << "\u0663" << false << 0.0;
    QTest::newRow("full-width digits") << "\uff11\uff12" << false << 0.0;
}

void ExcelTest::readsAsNumber() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    // got starts at -1, so a value that was never written fails the comparison.
    double got = -1;
    QCOMPARE(reports::Excel::readsAsNumber(text, &got), number);
    if (number) QCOMPARE(got, value);
}

// A timesheet's workbook holds numbers a spreadsheet adds: money in kopecks with two decimals,
// hours and days as whole numbers, names as texts, and each column's cells add up to its
// "Итого".
void ExcelTest::sheetNumbersAddUp() {
    using K = reports::SheetColumn::Kind;
    // Each column has a row key, a caption and a kind. The RowHours column has no key: its cell is
    // expected to be the row's sum of hours. For example, 8 + 0 gives 8 for the first row.
    const QList<reports::SheetColumn> columns{{"fio", "Фамилия И.О.", K::Text},
                                              {"tab", "Таб. №", K::Text},
                                              {"d1", "1", K::Hours},
                                              {"d2", "2", K::Hours},
                                              {"", "Итого (ч.)", K::RowHours},
                                              {"kol", "Кол-во", K::Count},
                                              {"cena", "Цена", K::Price},
                                              {"summa", "Сумма", K::Money}};
    // Keys in the order of the values passed to add().
    report::MemoryRows rows({"fio", "tab", "d1", "d2", "kol", "cena", "summa"});
    // sums of a third of a kopeck each way, a thousand and more, a number that is a name
    rows.add({"Иванов И.И.", "0042", 8, 0, 12, 0.3333, 1234.567});
    rows.add({"1015", "7", 0, 11, 3, 12.5, 0.105});
    rows.add({"О'Нил Д.Р.", "", 4, 4, 0, 40, 40});
    ui::Script s;
    // The header carries a title and a period. The file name is empty, and the callback ignores
    // its two ints.
    QVERIFY(reports::exportSheet({{}, "Табель сделка", "Март 2024 г."}, columns, rows, QString(),
                                 [](int, int) {}));
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(opened_.size(), 1);
    const xlsx::Sheet sheet = xlsx::read(opened_.first());
    // Layout the test expects: captions on row 6, data on rows 7 to 9, totals on row 10.
    const int captions = 6, first = 7, last = 9, total = 10;
    QCOMPARE(sheet.value(QString("A%1").arg(total)), QString("Итого"));
    auto cell = [&](QChar column, int row) {
        return sheet.cells.value(column + QString::number(row));
    };
    // day numbers in the captions are numbers, the other captions texts
    for (QChar c : {u'C', u'D'}) {
        // The day captions "1" and "2" are bold numbers without a text format.
        QVERIFY(cell(c, captions).number && !cell(c, captions).textFormat);
        QVERIFY(cell(c, captions).bold);
    }
    QVERIFY(!cell(u'E', captions).number);
    // names and personnel numbers stay texts, whatever they read like
    for (int r = first; r <= last; ++r)
        for (QChar c : {u'A', u'B'})
            if (sheet.cells.contains(c + QString::number(r)))
                QVERIFY2(!cell(c, r).number && cell(c, r).textFormat,
                         qPrintable(c + QString::number(r)));
    QCOMPARE(cell(u'B', first).value, QString("0042"));
    // Hours, row hours and counts use whole numbers. The price keeps up to four decimals, as with
    // 0.3333. Money has exactly two decimals.
    const QMap<QChar, QString> formats{{u'C', "0"}, {u'D', "0"},          {u'E', "0"},
                                       {u'F', "0"}, {u'G', "#,##0.00##"}, {u'H', "#,##0.00"}};
    for (auto f = formats.cbegin(); f != formats.cend(); ++f) {
        double sum = 0;
        for (int r = first; r <= last; ++r) {
            // A zero day may be left empty. D7 holds 0 hours, and skipping it keeps the sum the
            // same.
            if (!sheet.cells.contains(f.key() + QString::number(r))) continue; // an empty day
            const xlsx::Cell c = cell(f.key(), r);
            QVERIFY2(c.number, qPrintable(f.key() + QString::number(r)));
            QCOMPARE(c.format, f.value());
            sum += c.value.toDouble();
        }
        // The price column has no total.
        if (f.key() == u'G') {
            QVERIFY(!sheet.cells.contains(f.key() + QString::number(total))); // not totalled
            continue;
        }
        const xlsx::Cell t = cell(f.key(), total);
        QVERIFY(t.number && t.bold);
        QCOMPARE(t.format, f.value());
        // Cells are compared to two decimals. The total is the sum of the saved, already rounded
        // cells.
        QCOMPARE(QString::number(sum, 'f', 2), QString::number(t.value.toDouble(), 'f', 2));
    }
    // what the cells hold: kopecks, and the price as it is
    QCOMPARE(cell(u'H', first).value.toDouble(), 1234.57);
    // 0.105 rounds to 0.11.
    QCOMPARE(cell(u'H', first + 1).value.toDouble(), 0.11);
    // The total is the sum of the rounded kopecks: 1234.57 + 0.11 + 40 = 1274.68. The raw values
    // would give 1274.67.
    QCOMPARE(cell(u'H', total).value.toDouble(), 1274.68);
    QCOMPARE(cell(u'G', first).value.toDouble(), 0.3333);
    // Row hours total: 8 + 11 + 8 = 27.
    QCOMPARE(cell(u'E', total).value, QString("27"));
}

QTEST_MAIN(ExcelTest)
#include "tst_excel.moc"
