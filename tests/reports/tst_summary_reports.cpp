// The reports window: its period, the kind-of-product filter, the four printed reports of a
// small department read back from their prepared pages, the product report to a workbook,
// and what each role may use.
#include "app/app.h"
#include "app/login_window.h"
#include "journal/journal_window.h"
#include "report_engine/preview.h"
#include "report_engine/render.h"
#include "reports/excel.h"
#include "reports/layouts.h"
#include "reports/reports_window.h"
#include "testdb.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"
#include "xlsx_file.h"

#include <QDateEdit>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Registers report::Layout as a metatype, so QTest data columns can carry whole layouts in
// detailColumns_data and bandsDoNotOverlap_data.
Q_DECLARE_METATYPE(report::Layout)

namespace {

// January 2024 of two workers. Иванов has two products (Стеллажи with two operations, one
// of them on two days; Шкафы as blanks), Петров one line in colour 3020 on the last day.
// The records of 31.12.2023 and 01.02.2024 lie outside January. Two persons have codes
// that are no whole number the worker id could be compared with.
const char* Department = R"(
INSERT INTO cmn_contractor.person (id, s_caption, s_code) VALUES
 (1, 'Иванов И.И.', '1'), (2, 'Петров П.П.', ' 2'), (3, 'Сидоров С.С.', 'С-17'),
 (4, 'Кузнецов К.К.', '99999999999');
INSERT INTO cmn_classifier.item (id, id_classifier, id_level, id_parent, s_code, s_caption) VALUES
 (11, 1, 2, NULL, 'СТ', 'Стеллажи'), (12, 1, 2, NULL, 'ШК', 'Шкафы');
INSERT INTO cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, massa, id_class_item) VALUES
 (101, 'СТ-100', '', 6, 1.5, 11), (102, 'ШК-200', '', 6, 2, 12);
INSERT INTO accounts_dep.vid_oper (id, vid) VALUES (1, 'Сварка'), (2, 'Покраска');
INSERT INTO accounts_dep.oper (id, vid, naimen, i_id, cena_new) VALUES
 (1, 1, 0, 101, 0), (2, 2, 0, 101, 0), (3, 2, 1, 102, 0);
INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, prize, ok) VALUES
 ('2024-01-10', 1, 1, 101, 1, 1.25, 10, 1, 0, 0, 'no'),
 ('2024-01-20', 2, 1, 101, 1, 1.25, 2, 0, 0, 0, 'no'),
 ('2024-01-11', 1, 1, 101, 2, 0.5, 5, 0, 9003, 0, 'no'),
 ('2024-01-12', 2, 1, 102, 3, 0.333, 3, 0, 1, 0, 'no'),
 ('2024-01-31', 1, 2, 101, 1, 1.25, 4, 0, 3020, 0, 'no'),
 ('2024-02-01', 1, 2, 101, 1, 1.25, 100, 0, 0, 0, 'no'),
 ('2023-12-31', 3, 1, 101, 1, 1.25, 50, 0, 0, 0, 'no');
)";

// "по" is exclusive: Jan1 to Feb1 covers the January records and leaves out the one of 01.02.2024,
// as periodBounds shows.
const QDate Jan1(2024, 1, 1);
const QDate Feb1(2024, 2, 1);

// Sets both date pickers of the reports window; the print and workbook buttons in these tests take
// the period from them when clicked.
void setPeriod(const QDate& from, const QDate& to) {
    Form18->DTPicker1->setDate(from);
    Form18->DTPicker2->setDate(to);
}

// The pages' bands without their positions; lines within one group, whose order the
// statements leave open, sorted.
QStringList canonical(const report::Document& doc) {
    // Strips the band's vertical position after the page number, so "p1 y=12.5 detail …" becomes
    // "p1 detail …" and layout spacing changes don't alter the comparison.
    static const QRegularExpression position(QStringLiteral("^p(\\d+) y=[0-9.]+ "));
    QStringList out, lines;
    // Sorts the pending run of detail lines and appends it, so each run ends up sorted in the
    // place it held, between the group head and foot around it.
    auto flush = [&] {
        lines.sort();
        out << lines;
        lines.clear();
    };
    // Each line is taken by value so the position can be replaced in the copy.
    for (QString line : doc.dump()) {
        line.replace(position, QStringLiteral("p\\1 "));
        // Only first-page detail lines are gathered for sorting; detail lines of later pages pass
        // through unsorted, in document order.
        if (line.startsWith(QStringLiteral("p1 detail"))) {
            lines << line;
            continue;
        }
        // Any other line ends the current run, and the run is flushed before it so the line keeps
        // its place after its details.
        flush();
        out << line;
    }
    // Flushes a run of detail lines that ends the document.
    flush();
    return out;
}

// What print() saw of the preview; shown stays false when no preview came up, and doc then stays
// default-constructed.
struct Printed {
    bool shown = false;
    bool maximised = false;
    bool pageWidth = false;
    report::Document doc;
};

// Presses a print button of the reports window and keeps what its preview showed.
Printed print(QPushButton* button) {
    // The handler registered with s.onModal reads the preview while it is up, so the window state
    // and zoom mode are taken as the preview showed them.
    ui::Script s;
    Printed p;
    report::Preview* w = report::previewWindow();
    s.onModal(w, [&] {
        p.shown = true;
        p.maximised = w->windowState().testFlag(Qt::WindowMaximized);
        p.pageWidth = w->zoomMode() == report::Preview::ZoomMode::PageWidth;
        // The document is copied out so it can be checked after the preview is gone.
        p.doc = w->document();
    });
    button->click();
    // Messages shown during the click only go to the log here; a missing preview then fails the
    // caller's checks on shown or on the lines.
    if (!s.messages().isEmpty()) qWarning() << s.texts();
    return p;
}

// The last line of the first page's bands before the page foot: the report foot.
QString reportFoot(QPushButton* button) {
    // Returns an empty string when no report foot is found, for example when no preview came up,
    // so a comparison with an expected foot then fails.
    const QStringList lines = canonical(print(button).doc);
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("p1 report foot"))) return line;
    return {};
}

} // namespace

// QtTest runs these slots in declared order, calling init() before and cleanup() after each test
// function and each of its data rows; several tests rely on that order and on the state init()
// puts back.
class SummaryReportsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultPeriod_data();
    void defaultPeriod();
    void windowFromTheMenu();
    void reports_data();
    void reports();
    void detailColumns_data();
    void detailColumns();
    void periodBounds_data();
    void periodBounds();
    void emptyPeriod_data();
    void emptyPeriod();
    void productFilter_data();
    void productFilter();
    void workbook_data();
    void workbook();
    void workbookWithoutFolder();
    void roles_data();
    void roles();
    void reversedPeriod_data();
    void reversedPeriod();
    void bandsDoNotOverlap_data();
    void bandsDoNotOverlap();
    void marksOfOneProductMerged();
    void workbookColumnsSized();
    void workbookReadableByOthers();

private:
    // dir_ is the default export folder for the whole run; opened_ collects the paths handed to
    // the file opener, in order, since init() last cleared it.
    QTemporaryDir dir_;
    QStringList opened_;
};

// Loads the small department into a fresh database; startProgram must come up without a single
// message.
void SummaryReportsTest::initTestCase() {
    fixture::createDatabase(QString::fromUtf8(Department));
    QCOMPARE(fixture::startProgram(), QStringList());
    QVERIFY(dir_.isValid());
}

// Every test starts from the same state: exports go to dir_, the opener only records paths, the
// kind is index 0 and the period is January.
void SummaryReportsTest::init() {
    reports::setExportFolder(dir_.path());
    opened_.clear();
    // The recorder keeps each path handed to it instead of opening the file, so tests read the
    // workbook back from opened_.
    reports::setFileOpener([this](const QString& path) {
        opened_ << path;
        return true;
    });
    Form18->RadioGroup1->setItemIndex(0);
    setPeriod(Jan1, Feb1);
}

// Resets the export folder to an empty string and the opener to an empty function after each test.
void SummaryReportsTest::cleanup() {
    reports::setExportFolder(QString());
    reports::setFileOpener({});
}

// The default period is the whole previous month, from its first day to the first of the current
// month: 15.01.2025 gives 01.12.2024 to 01.01.2025, across the year, and 31.03.2024 gives
// 01.02.2024 to 01.03.2024.
void SummaryReportsTest::defaultPeriod_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("January") << QDate(2025, 1, 15) << QDate(2024, 12, 1) << QDate(2025, 1, 1);
    QTest::newRow("1 January") << QDate(2024, 1, 1) << QDate(2023, 12, 1) << Jan1;
    QTest::newRow("31 March") << QDate(2024, 3, 31) << Feb1 << QDate(2024, 3, 1);
    QTest::newRow("December") << QDate(2024, 12, 31) << QDate(2024, 11, 1) << QDate(2024, 12, 1);
}

void SummaryReportsTest::defaultPeriod() {
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // Dates far from any expected row are set first, so a match proves that ShowFor replaced them.
    setPeriod(QDate(2000, 5, 5), QDate(2000, 6, 6));
    ui::Script s;
    bool shown = false;
    s.onModal(Form18, [&] {
        shown = true;
        QCOMPARE(Form18->DTPicker1->date(), from);
        QCOMPARE(Form18->DTPicker2->date(), to);
    });
    Form18->ShowFor(today);
    // Fails if the handler never ran, since its QCOMPAREs would then have checked nothing.
    QVERIFY(shown);
}

// The menu command opens the window on last month; Escape closes it and the chosen kind
// of product stays for the next time.
void SummaryReportsTest::windowFromTheMenu() {
    // A kind other than the default is chosen before opening, to see it kept while the window
    // shows and after it closes.
    Form18->RadioGroup1->setItemIndex(2);
    ui::Script s;
    bool shown = false;
    s.onModal(Form18, [&] {
        shown = true;
        QCOMPARE(Form18->windowTitle(), QStringLiteral("Отчеты (8)"));
        // The menu command opens on the real current date, so the expected month is worked out
        // from QDate::currentDate.
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        QCOMPARE(Form18->DTPicker1->date(), first.addMonths(-1));
        QCOMPARE(Form18->DTPicker2->date(), first);
        QCOMPARE(Form18->RadioGroup1->ItemIndex(), 2);
        QTest::keyClick(Form18, Qt::Key_Escape);
        QVERIFY(!Form18->isVisible());
    });
    // N10Click is the menu command that shows the reports window.
    Form1->N10Click();
    QVERIFY(shown);
    QCOMPARE(Form18->RadioGroup1->ItemIndex(), 2);
}

// Each row pairs a print button with the canonical lines of its January page. Иванов's "Сварка" is
// 10 pieces with 1 reject plus 2, so 11 paid pieces at 1.25 give 13.75; colour 0 prints as " ",
// 9003 as "RAL: 9003", 1 as "грунт"; naimen 0 is "Готовая продукция" and 1 "Заготовки". The
// records of 31.12.2023 and 01.02.2024 appear nowhere.
void SummaryReportsTest::reports_data() {
    QTest::addColumn<QPushButton*>("button");
    QTest::addColumn<QStringList>("expected");
    // Иванов's Шкафы foot keeps three decimals, his worker foot two (17.25); 3 pieces at 0.333
    // pay 1.00, each record's sum in kopecks as the journal shows it
    QTest::newRow("by workers")
        << Form18->Button4
        << QStringList{
               R"x(p1 report head "   Отчет по рабочим за период с 01.01.2024 по 01.02.2024")x",
               R"x(p1 child)x",
               R"x(p1 head fio "Иванов И.И.")x",
               R"x(p1 head nom "Стеллажи")x",
               R"x(p1 detail "Готовая продукция" "Покраска" " (RAL: 9003)" "5" "2.500")x",
               R"x(p1 detail "Готовая продукция" "Сварка" " " "11" "13.750")x",
               R"x(p1 foot nom "16" "16.250")x",
               R"x(p1 head nom "Шкафы")x",
               R"x(p1 detail "Заготовки" "Покраска" " (грунт)" "3" "1.000")x",
               R"x(p1 foot nom "3" "1.000")x",
               R"x(p1 foot fio "17.25")x",
               R"x(p1 head fio "Петров П.П.")x",
               R"x(p1 head nom "Стеллажи")x",
               R"x(p1 detail "Готовая продукция" "Сварка" " (RAL: 3020)" "4" "5.000")x",
               R"x(p1 foot nom "4" "5.000")x",
               R"x(p1 foot fio "5.00")x",
               R"x(p1 report foot "Итого:" "22.25")x",
               R"x(p1 page foot "1")x",
           };
    // "Коробки" is pieces times the product's massa: 5 × 1.5 = 7.5, 11 × 1.5 = 16.5, 4 × 1.5 = 6
    // and Шкафы 3 × 2 = 6, so 36 boxes and 23 pieces in all.
    QTest::newRow("by products")
        << Form18->Button2
        << QStringList{
               R"x(p1 report head "   Отчет по продукции за период с 01.01.2024 по 01.02.2024" "Коробки" "Количество")x",
               R"x(p1 child)x",
               R"x(p1 head nom "Стеллажи")x",
               R"x(p1 detail "Готовая продукция" "Покраска" " (RAL: 9003)" "7.5" "5")x",
               R"x(p1 detail "Готовая продукция" "Сварка" " " "16.5" "11")x",
               R"x(p1 detail "Готовая продукция" "Сварка" " (RAL: 3020)" "6" "4")x",
               R"x(p1 foot nom "30" "20")x",
               R"x(p1 head nom "Шкафы")x",
               R"x(p1 detail "Заготовки" "Покраска" " (грунт)" "6" "3")x",
               R"x(p1 foot nom "6" "3")x",
               R"x(p1 report foot "Итого:" "36" "23")x",
               R"x(p1 page foot "1")x",
           };
    // all pieces with the rejects beside them, the colour as its number
    QTest::newRow("workers in detail")
        << Form18->Button1
        << QStringList{
               R"x(p1 report head "   Детальный отчет по рабочим за период с 01.01.2024 по 01.02.2024" "Брак" "Количество" "Сумма")x",
               R"x(p1 child)x",
               R"x(p1 head fio "Иванов И.И.")x",
               R"x(p1 detail "СТ-100" "Покраска" "9003" "Готовая продукция" "0" "5" "2.50")x",
               R"x(p1 detail "СТ-100" "Сварка" "0" "Готовая продукция" "1" "12" "13.75")x",
               R"x(p1 detail "ШК-200" "Покраска" "1" "Заготовки" "0" "3" "1.00")x",
               R"x(p1 foot fio "1" "20" "17.25")x",
               R"x(p1 head fio "Петров П.П.")x",
               R"x(p1 detail "СТ-100" "Сварка" "3020" "Готовая продукция" "0" "4" "5.00")x",
               R"x(p1 foot fio "0" "4" "5.00")x",
               R"x(p1 report foot "Итого:" "1" "24" "22.25")x",
               R"x(p1 page foot "1")x",
           };
    // Here the reject counts in the pieces and boxes: "Сварка" is 12 pieces and 12 × 1.5 = 18
    // boxes, while its sum stays 13.75 from the 11 paid pieces; Стеллажи add up to 7.5 + 18 + 6 =
    // 31.5 boxes and 21 pieces.
    QTest::newRow("products in detail")
        << Form18->Button3
        << QStringList{
               R"x(p1 report head "   Детальный отчет по продукции за период с 01.01.2024 по 01.02.2024" "Брак" "Коробки" "Кол-во" "Сумма")x",
               R"x(p1 child)x",
               R"x(p1 head nom "Стеллажи")x",
               R"x(p1 detail "СТ-100" "Покраска" "9003" "Готовая продукция" "0" "7.5" "5" "2.500")x",
               R"x(p1 detail "СТ-100" "Сварка" "0" "Готовая продукция" "1" "18" "12" "13.750")x",
               R"x(p1 detail "СТ-100" "Сварка" "3020" "Готовая продукция" "0" "6" "4" "5.000")x",
               R"x(p1 foot nom "1" "31.50" "21" "21.25")x",
               R"x(p1 head nom "Шкафы")x",
               R"x(p1 detail "ШК-200" "Покраска" "1" "Заготовки" "0" "6" "3" "1.000")x",
               R"x(p1 foot nom "0" "6.00" "3" "1.00")x",
               R"x(p1 report foot "Итого:" "1" "37.5" "24" "22.25")x",
               R"x(p1 page foot "1")x",
           };
}

// Each report of January, previewed maximised at page width; its query is closed again.
void SummaryReportsTest::reports() {
    QFETCH(QPushButton*, button);
    QFETCH(QStringList, expected);
    const Printed p = print(button);
    QVERIFY(p.shown);
    QVERIFY(p.maximised);
    QVERIFY(p.pageWidth);
    QCOMPARE(canonical(p.doc), expected);
    // After the preview closes, none of the four report queries may be left active.
    for (auto* r : {Form18->WorkersReport.get(), Form18->ProductsReport.get(),
                    Form18->WorkersDetail.get(), Form18->ProductsDetail.get()})
        QVERIFY(!r->query.active());
}

// One row per report layout, as built by the reports module.
void SummaryReportsTest::detailColumns_data() {
    QTest::addColumn<report::Layout>("layout");
    QTest::newRow("by workers") << reports::workersReportLayout();
    QTest::newRow("by products") << reports::productsReportLayout();
    QTest::newRow("workers in detail") << reports::workersDetailLayout();
    QTest::newRow("products in detail") << reports::productsDetailLayout();
}

// A line's columns stand side by side, and the longest kind and stage of the demo
// department fit theirs instead of being cut off or written over the next column.
void SummaryReportsTest::detailColumns() {
    // The detail items are ordered left to right, and each right edge (x + width) may reach the
    // next item's x but not pass it; the 1e-9 absorbs rounding of millimetre sums.
    QFETCH(report::Layout, layout);
    QVERIFY(layout.detail);
    std::vector<report::Item> items = layout.detail->items;
    std::sort(items.begin(), items.end(),
              [](const report::Item& a, const report::Item& b) { return a.x < b.x; });
    for (size_t i = 1; i < items.size(); ++i)
        QVERIFY2(items[i - 1].x + items[i - 1].width <= items[i].x + 1e-9,
                 qPrintable(items[i - 1].expr.text() + " runs into " + items[i].expr.text()));

    // 10000 dots a metre is 10 dots a millimetre, matching pxPerMm, so a text's advance in pixels
    // divided by 10 is its width in millimetres.
    const double pxPerMm = 10;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000);
    device.setDotsPerMeterY(10000);
    // The keys are detail expressions; the naimen column may instead be an IF(naimen…) expression,
    // which the test also matches.
    const QMap<QString, QString> longest{{"vid", "Покраска порошковая"},
                                         {"naimen", "Готовая продукция"}};
    int checked = 0;
    for (const report::Item& item : items)
        for (auto it = longest.cbegin(); it != longest.cend(); ++it)
            if (item.expr.text() == it.key() ||
                (it.key() == "naimen" && item.expr.text().startsWith("IF(naimen"))) {
                // Each matched item's font is scaled for this device, and the longest text must
                // fit the item's width in millimetres.
                const QFontMetricsF m(report::qtFont(item.font, pxPerMm, device.logicalDpiX()),
                                      &device);
                QVERIFY2(m.horizontalAdvance(it.value()) / pxPerMm <= item.width,
                         qPrintable(it.value()));
                ++checked;
            }
    // Exactly two matches are required, so a renamed expression fails the test instead of leaving
    // a column unmeasured.
    QCOMPARE(checked, 2);
}

void SummaryReportsTest::periodBounds_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("foot");
    QTest::newRow("January, 1 February left out") << Jan1 << Feb1 << R"x("Итого:" "36" "23")x";
    QTest::newRow("only the day after") << Feb1 << QDate(2024, 2, 2) << R"x("Итого:" "150" "100")x";
    QTest::newRow("the day before January")
        << QDate(2023, 12, 31) << Jan1 << R"x("Итого:" "75" "50")x";
    QTest::newRow("31 December to 2 February")
        << QDate(2023, 12, 31) << QDate(2024, 2, 2) << R"x("Итого:" "261" "173")x";
}

void SummaryReportsTest::periodBounds() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, foot);
    setPeriod(from, to);
    // Only the product report's foot is compared, since it alone carries both boxes and pieces.
    QCOMPARE(reportFoot(Form18->Button2), "p1 report foot " + foot);
}

// An empty period still prints its head with the period in dd.MM.yyyy and its totals at zero, in
// each report's own number format.
void SummaryReportsTest::emptyPeriod_data() {
    QTest::addColumn<QPushButton*>("button");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("foot");
    QTest::newRow("by workers") << Form18->Button4
                                << R"x("   Отчет по рабочим за период с 01.02.2024 по 01.02.2024")x"
                                << R"x("Итого:" "0.00")x";
    QTest::newRow("by products")
        << Form18->Button2
        << R"x("   Отчет по продукции за период с 01.02.2024 по 01.02.2024" "Коробки" "Количество")x"
        << R"x("Итого:" "0" "0")x";
    QTest::newRow("workers in detail")
        << Form18->Button1
        << R"x("   Детальный отчет по рабочим за период с 01.02.2024 по 01.02.2024" "Брак" "Количество" "Сумма")x"
        << R"x("Итого:" "0" "0" "0.00")x";
    QTest::newRow("products in detail")
        << Form18->Button3
        << R"x("   Детальный отчет по продукции за период с 01.02.2024 по 01.02.2024" "Брак" "Коробки" "Кол-во" "Сумма")x"
        << R"x("Итого:" "0" "0" "0" "0.00")x";
}

// "с" equal to "по": every report still shows, with its head, its zero totals and a page.
void SummaryReportsTest::emptyPeriod() {
    QFETCH(QPushButton*, button);
    QFETCH(QString, head);
    QFETCH(QString, foot);
    // With "с" equal to "по" no record falls in the period, so the page holds exactly four lines
    // and no group head or detail.
    setPeriod(Feb1, Feb1);
    const Printed p = print(button);
    QVERIFY(p.shown);
    QCOMPARE(canonical(p.doc), (QStringList{"p1 report head " + head, "p1 child",
                                            "p1 report foot " + foot, "p1 page foot \"1\""}));
}

// Kind index 0 is every product, 1 finished products only and 2 blanks only. Dropping Шкафы (the
// blanks) leaves 22.25 − 1.00 = 21.25 and 36 − 6 = 30 boxes; the workbook has one row per product
// line, 4 for all, 3 finished, 1 blanks.
void SummaryReportsTest::productFilter_data() {
    QTest::addColumn<int>("kind");
    // report feet of "Отчет по рабочим", "Отчет по продукции", the two detailed reports;
    // rows of the workbook
    QTest::addColumn<QStringList>("feet");
    QTest::addColumn<int>("rows");
    const QStringList all{R"x("22.25")x", R"x("36" "23")x", R"x("1" "24" "22.25")x",
                          R"x("1" "37.5" "24" "22.25")x"};
    // "all again" only tells something when it runs after "blanks", which the declared row order
    // gives.
    QTest::newRow("all") << 0 << all << 4;
    QTest::newRow("finished products")
        << 1
        << QStringList{R"x("21.25")x", R"x("30" "20")x", R"x("1" "21" "21.25")x",
                       R"x("1" "31.5" "21" "21.25")x"}
        << 3;
    QTest::newRow("blanks") << 2
                            << QStringList{R"x("1.00")x", R"x("6" "3")x", R"x("0" "3" "1.00")x",
                                           R"x("0" "6" "3" "1.00")x"}
                            << 1;
    // the filter of the rows before is lifted, by every button
    QTest::newRow("all again") << 0 << all << 4;
}

// The rows run in order on the same window: every button sets the filter afresh.
void SummaryReportsTest::productFilter() {
    QFETCH(int, kind);
    QFETCH(QStringList, feet);
    QFETCH(int, rows);
    ui::Script s;
    // The radio item is clicked rather than set, so the window's own click handling moves
    // ItemIndex.
    Form18->RadioGroup1->item(kind)->click();
    QCOMPARE(Form18->RadioGroup1->ItemIndex(), kind);
    QStringList actual;
    // The buttons run in the same order as the expected feet; removing the common prefix leaves
    // only the figures.
    for (QPushButton* b : {Form18->Button4, Form18->Button2, Form18->Button1, Form18->Button3})
        actual << reportFoot(b).remove(QStringLiteral("p1 report foot \"Итого:\" "));
    QCOMPARE(actual, feet);
    // init() cleared opened_, so the first opened path is this row's workbook; its data rows start
    // at row 7.
    Form18->Button6->click();
    QCOMPARE(Form18->Button6->text(), QStringLiteral("Excel"));
    QCOMPARE(xlsx::read(opened_.value(0)).rows(), rows + 6); // under the title and captions
    QVERIFY(s.messages().isEmpty());
}

// The file name follows the period: a whole month gives "2024-01", a single day "2024-02-01", any
// other span its first and last day, the last being "по" minus one. From 13.01 to 20.01 has no
// rows: the records of 12 and 20 January fall outside it.
void SummaryReportsTest::workbook_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<QStringList>>("rows"); // data rows, sorted
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("file");
    QTest::newRow("January")
        << Jan1 << Feb1
        << QList<QStringList>{
               {"Стеллажи", "Покраска (цвет: 9003)", "Готовая продукция", "7.5", "5"},
               {"Стеллажи", "Сварка", "Готовая продукция", "16.5", "11"},
               {"Стеллажи", "Сварка (цвет: 3020)", "Готовая продукция", "6", "4"},
               {"Шкафы", "Покраска (грунт)", "Заготовки", "6", "3"},
           }
        << "за период с 01.01.2024 по 01.02.2024"
        << "Отчет по продукции 2024-01.xlsx";
    QTest::newRow("empty period") << Feb1 << Feb1 << QList<QStringList>{}
                                  << "за период с 01.02.2024 по 01.02.2024"
                                  << "Отчет по продукции 2024-02-01.xlsx";
    QTest::newRow("some days") << Jan1.addDays(12) << Jan1.addDays(19) << QList<QStringList>{}
                               << "за период с 13.01.2024 по 20.01.2024"
                               << "Отчет по продукции 2024-01-13 — 2024-01-19.xlsx";
}

// The product report read back from the workbook: title, period, header, rows, caption, the
// file named after the report and its period.
void SummaryReportsTest::workbook() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, period);
    QFETCH(QString, file);
    setPeriod(from, to);
    QTemporaryDir folder; // the name the workbook takes, not one beside an earlier one
    reports::setExportFolder(folder.path());
    ui::Script s;
    QString counting;
    // The opener also records the caption at the moment the file is opened, after all rows are
    // written and before the caption goes back to "Excel".
    reports::setFileOpener([&](const QString& path) {
        opened_ << path;
        counting = Form18->Button6->text();
        return true;
    });
    Form18->Button6Click();
    QVERIFY(s.messages().isEmpty());
    QCOMPARE(Form18->Button6->text(), QStringLiteral("Excel"));
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(QFileInfo(opened_.first()).fileName(), file);
    const xlsx::Sheet sheet = xlsx::read(opened_.first());
    // A3 holds the title, A4 the period, row 6 the column captions and rows from 7 the data.
    QCOMPARE(sheet.value("A3"), QStringLiteral("Отчет по продукции"));
    QCOMPARE(sheet.value("A4"), period);
    QCOMPARE(sheet.row(6),
             (QStringList{"Наименование", "Операция", "Вид продукции", "Коробки", "Кол-во"}));
    QCOMPARE(sheet.rows(), rows.size() + 6);
    QList<QStringList> written;
    for (int r = 7; r <= sheet.rows(); ++r)
        written << sheet.row(r);
    // The written rows are sorted before comparing, since the test does not fix their order.
    std::sort(written.begin(), written.end());
    QCOMPARE(written, rows);
    // Boxes and pieces must be stored as numbers, not as text, in every data row.
    for (int r = 7; r <= sheet.rows(); ++r) {
        QVERIFY(sheet.cells.value(QStringLiteral("D%1").arg(r)).number);
        QVERIFY(sheet.cells.value(QStringLiteral("E%1").arg(r)).number);
    }
    QVERIFY(!Form18->XLS_Rep->active());
    // counting only while the rows are written
    QCOMPARE(counting, QStringLiteral("Excel (%1 из %1)").arg(rows.size()));
}

// No workbook can be begun: the two messages, nothing opened, the caption as it was.
void SummaryReportsTest::workbookWithoutFolder() {
    // An ordinary empty file is made, and the export folder is placed under it, so the folder can
    // never be created.
    QFile plain(dir_.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    reports::setExportFolder(plain.fileName() + QStringLiteral("/Табель"));
    ui::Script s;
    Form18->Button6->click();
    // the first box names the folder and what is wrong with it
    QCOMPARE(s.texts(), (QStringList{"Невозможно открыть Microsoft Excel.\n«" +
                                         QDir::toNativeSeparators(plain.fileName()) +
                                         "» — это файл, а не папка.",
                                     "Ошибка открытия файла Microsoft Excel."}));
    QVERIFY(opened_.isEmpty());
    QCOMPARE(Form18->Button6->text(), QStringLiteral("Excel"));
    QVERIFY(!Form18->XLS_Rep->active());
    // No override cursor may be left on the application after the failure.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Each row gives the text typed into Form23 and one character per widget in the listed order, 1
// for enabled. "data entry" may use only Button3, the kind and Button7; "report only" has the kind
// disabled and set to 1, finished products.
void SummaryReportsTest::roles_data() {
    QTest::addColumn<QString>("text");
    // Button1 Button2 Button3 Button4 Button6 RadioGroup1 Button7 ("Месяц в графиках", for
    // every role), then the chosen kind
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<int>("kind");
    QTest::newRow("full access") << "7093"
                                 << "1111111" << 0;
    QTest::newRow("data entry") << "plovnik"
                                << "0010011" << 0;
    QTest::newRow("report only") << "fenlo"
                                 << "0010001" << 1;
    QTest::newRow("read-only") << "tavrel"
                               << "1111111" << 0;
}

// Each role logs in, opens "Сводные отчеты" from the journal and finds what it may use;
// the one report it may print works.
void SummaryReportsTest::roles() {
    QFETCH(QString, text);
    QFETCH(QString, enabled);
    QFETCH(int, kind);
    ui::Script s;
    QString actual;
    int chosen = -1;
    QString foot;
    // The Form18 handler is nested in the Form1 one, so it runs when the menu command opens the
    // reports window from the journal; Button3 is the report every row enables.
    s.onModal(Form1, [&] {
        s.onModal(Form18, [&] {
            for (QWidget* w :
                 QList<QWidget*>{Form18->Button1, Form18->Button2, Form18->Button3, Form18->Button4,
                                 Form18->Button6, Form18->RadioGroup1, Form18->Button7})
                actual += w->isEnabled() ? u'1' : u'0';
            chosen = Form18->RadioGroup1->ItemIndex();
            setPeriod(Jan1, Feb1);
            foot = reportFoot(Form18->Button3);
        });
        Form1->N10Click();
    });
    // The handlers are registered before the login steps, so they run when Form1 and then Form18
    // come up during these calls.
    Form23->Edit1->setText(text);
    Form23->Button1Click();
    Form23->show();
    app::clearTermination();
    QCOMPARE(actual, enabled);
    QCOMPARE(chosen, kind);
    // With kind 1 the Шкафы blanks drop out: 37.5 − 6 = 31.5 boxes, 24 − 3 = 21 pieces and 22.25 −
    // 1.00 = 21.25.
    QCOMPARE(foot, kind == 1 ? R"x(p1 report foot "Итого:" "1" "31.5" "21" "21.25")x"
                             : R"x(p1 report foot "Итого:" "1" "37.5" "24" "22.25")x");
}

// The workbook button is checked too, since it takes the same period.
void SummaryReportsTest::reversedPeriod_data() {
    QTest::addColumn<QPushButton*>("button");
    QTest::newRow("by workers") << Form18->Button4;
    QTest::newRow("by products") << Form18->Button2;
    QTest::newRow("workers in detail") << Form18->Button1;
    QTest::newRow("products in detail") << Form18->Button3;
    QTest::newRow("workbook") << Form18->Button6;
}

// "с" after "по": said so in Russian, and no empty report or workbook that would read as a
// period without work.
void SummaryReportsTest::reversedPeriod() {
    QFETCH(QPushButton*, button);
    // 01.02.2024 to 01.01.2024 puts "с" after "по".
    setPeriod(Feb1, Jan1);
    ui::Script s;
    button->click();
    QCOMPARE(s.texts(), QStringList{"Период задан наоборот: дата «с» (01.02.2024) позже даты «по» "
                                    "(01.01.2024). Поменяйте даты местами."});
    QCOMPARE(s.messages().first().caption, QString("Ошибка"));
    // The message box is the only window shown, so neither a preview nor the workbook came up.
    QCOMPARE(s.shown().size(), 1); // no preview
    QVERIFY(opened_.isEmpty());
    QCOMPARE(Form18->Button6->text(), QStringLiteral("Excel"));
}

// Each layout with the title prefix its QRLabel1 is given below.
void SummaryReportsTest::bandsDoNotOverlap_data() {
    QTest::addColumn<report::Layout>("layout");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("by workers") << reports::workersReportLayout() << "Отчет по рабочим";
    QTest::newRow("by products") << reports::productsReportLayout() << "Отчет по продукции";
    QTest::newRow("workers in detail")
        << reports::workersDetailLayout() << "Детальный отчет по рабочим";
    QTest::newRow("products in detail")
        << reports::productsDetailLayout() << "Детальный отчет по продукции";
}

// No two texts of a band meet, the title with its period included, and each column caption
// stands over its column.
void SummaryReportsTest::bandsDoNotOverlap() {
    QFETCH(report::Layout, layout);
    QFETCH(QString, prefix);
    // the widest dates there are
    layout.setText("QRLabel1", reports::reportTitle("   " + prefix + " за период с ",
                                                    {QDate(2088, 8, 28), QDate(2088, 8, 28)}));
    const double pxPerMm = 10;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000);
    device.setDotsPerMeterY(10000);
    // where a text is drawn: a label's own text by its alignment, a value its whole box
    auto extent = [&](const report::Band& band, const report::Item& item) {
        const double h = item.height > 0 ? item.height : band.height - item.y;
        double left = item.x, width = item.width;
        if (item.kind == report::Item::Kind::Label) {
            const QFontMetricsF m(report::qtFont(item.font, pxPerMm, device.logicalDpiX()),
                                  &device);
            const double w = m.horizontalAdvance(item.text) / pxPerMm;
            // A null rectangle is invalid, which the check on a.isValid() then reports as cut off.
            if (w > item.width + 1e-9) return QRectF(); // cut off: reported below
            if (item.align == report::Align::Center) left += (item.width - w) / 2;
            if (item.align == report::Align::Right) left += item.width - w;
            width = w;
        }
        return QRectF(left, item.y, width, h);
    };
    std::vector<const report::Band*> bands;
    // Gathers a band and all its child bands depth-first; the bands checked are the group heads
    // and feet, the detail band and the page foot.
    std::function<void(const report::Band&)> collect = [&](const report::Band& b) {
        bands.push_back(&b);
        for (const report::Band& c : b.children)
            collect(c);
    };
    for (const report::Group& g : layout.groups) {
        collect(g.head);
        if (g.foot) collect(*g.foot);
    }
    if (layout.detail) collect(*layout.detail);
    if (layout.pageFoot) collect(*layout.pageFoot);
    for (const report::Band* band : bands) {
        const auto& items = band->items;
        for (size_t i = 0; i < items.size(); ++i) {
            const QRectF a = extent(*band, items[i]);
            QVERIFY2(a.isValid(), qPrintable(items[i].text + " is cut off"));
            for (size_t j = i + 1; j < items.size(); ++j) {
                const QRectF b = extent(*band, items[j]);
                // Boxes that only touch, such as 0–20 and 20–40 mm, intersect with zero width and
                // pass; only a positive width and height is an overlap.
                const QRectF both = a.intersected(b);
                QVERIFY2(both.width() <= 1e-9 || both.height() <= 1e-9,
                         qPrintable(QString("%1: %2 meets %3")
                                        .arg(band->name, items[i].text + items[i].expr.text(),
                                             items[j].text + items[j].expr.text())));
            }
        }
    }
    // captions over their columns
    const QMap<QString, QString> fieldOf{{"Брак", "brk"},
                                         {"Коробки", "mass"},
                                         {"Количество", "kolvo"},
                                         {"Кол-во", "kolvo"},
                                         {"Сумма", "summa"}};
    const report::Band& head = layout.groups.front().head;
    for (const report::Item& caption : head.items) {
        if (!fieldOf.contains(caption.text)) continue;
        const auto column = std::find_if(
            layout.detail->items.begin(), layout.detail->items.end(),
            [&](const report::Item& i) { return i.expr.text() == fieldOf[caption.text]; });
        QVERIFY(column != layout.detail->items.end());
        // A caption stands over its column when its x, width and alignment equal the column's.
        QCOMPARE(caption.x, column->x);
        QCOMPARE(caption.width, column->width);
        QCOMPARE(caption.align, column->align);
    }
}

// Two marks of one product name that weigh differently make one line of that name, stage,
// operation and colour, in the printout and in the workbook.
void SummaryReportsTest::marksOfOneProductMerged() {
    // Adds СТ-300, a second mark under Стеллажи weighing 3, with a "Сварка" operation of finished
    // products and 2 pieces on 15 January.
    fixture::exec("INSERT INTO cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, "
                  "id_msm_bs, massa, id_class_item) VALUES (103, 'СТ-300', '', 6, 3, 11);"
                  "INSERT INTO accounts_dep.oper (id, vid, naimen, i_id, cena_new) VALUES "
                  "(4, 1, 0, 103, 0);"
                  "INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, "
                  "brak, color, prize, ok) VALUES ('2024-01-15', 1, 1, 103, 4, 1, 2, 0, 0, 0, "
                  "'no')");
    const QStringList lines = canonical(print(Form18->Button2).doc);
    Form18->Button6Click();
    const xlsx::Sheet sheet = xlsx::read(opened_.value(0));
    // The added rows are deleted before any check, so a failing comparison does not leave them for
    // the later tests.
    fixture::exec("DELETE FROM accounts_dep.smena WHERE i_id=103; DELETE FROM accounts_dep.oper "
                  "WHERE id=4; DELETE FROM cmn_gds_and_srv.gds_and_srv WHERE id=103");
    // 11 pieces of 1.5 and 2 of 3
    QCOMPARE(lines.filter(R"x("Сварка" " ")x"),
             QStringList{R"x(p1 detail "Готовая продукция" "Сварка" " " "22.5" "13")x"});
    QVERIFY(lines.contains(R"x(p1 report foot "Итого:" "42" "25")x"));
    QList<QStringList> rows;
    // The operation is the second column; the colour 3020 line reads "Сварка (цвет: 3020)", so
    // only the plain "Сварка" line is kept.
    for (int r = 2; r <= sheet.rows(); ++r)
        if (sheet.row(r).value(1) == "Сварка") rows << sheet.row(r);
    QCOMPARE(rows, (QList<QStringList>{{"Стеллажи", "Сварка", "Готовая продукция", "22.5", "13"}}));
}

// Every column of the product workbook is as wide as its widest text; the title and the period
// stand across the columns above them and widen none.
void SummaryReportsTest::workbookColumnsSized() {
    Form18->Button6Click();
    const xlsx::Sheet sheet = xlsx::read(opened_.value(0));
    // Rows from 6 on are measured, the captions and the data, leaving out the title and period
    // rows above them.
    for (int c = 1; c <= 5; ++c) {
        qsizetype widest = 0;
        for (int r = 6; r <= sheet.rows(); ++r)
            widest = std::max(widest, sheet.row(r).value(c - 1).size());
        QVERIFY2(sheet.widths.value(c) >= widest, qPrintable(QString("column %1").arg(c)));
    }
}

// A workbook is saved as other files are: readable by whoever the umask lets read it.
void SummaryReportsTest::workbookReadableByOthers() {
    // With umask 022 a new file can get at most owner read-write and read for group and others,
    // 0644; the previous umask is put back at once.
    const mode_t previous = ::umask(022);
    Form18->Button6Click();
    ::umask(previous);
    const QFile::Permissions p = QFileInfo(opened_.value(0)).permissions();
    QVERIFY(p.testFlag(QFile::ReadOwner) && p.testFlag(QFile::WriteOwner));
    QVERIFY(p.testFlag(QFile::ReadGroup));
    QVERIFY(p.testFlag(QFile::ReadOther));
    QVERIFY(!p.testFlag(QFile::WriteOther));
}

// QTEST_MAIN supplies main(), which runs the slots of SummaryReportsTest.
QTEST_MAIN(SummaryReportsTest)
#include "tst_summary_reports.moc"
