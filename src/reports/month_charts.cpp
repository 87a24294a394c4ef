/*
 * Builds the month charts window. Read gets a month's figures through readMonth, turns them into
 * two day charts and one worker chart, and swaps each into its view, deleting the chart it
 * replaces. document calls the same builders again for fresh charts. It lays them out on an
 * off-screen scene the size of the printable part of an A4 landscape page and renders them into
 * one image under a heading and a totals line. pageImage paints that document for the PNG. Month
 * and year changes reread the data, except while ShowMonth sets both boxes under reading_.
 */
#include "reports/month_charts.h"

#include "data/data_module.h"
#include "report_engine/preview.h"
#include "report_engine/render.h"
#include "ui/busy_cursor.h"
#include "ui/dialogs.h"
#include "ui/file_dialog.h"
#include "ui/guard.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

// Set by the constructor to the form it builds; the reports window's month button reaches the form
// only through this pointer.
TForm34* Form34 = nullptr;

namespace {

// Indexed by month less one, matching the combo box index and the lookup in title.
const QStringList Months{"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                         "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
// Columns of working days and the workers' bars.
const QColor WorkColour(52, 101, 164);
// Given to selected bars, which dayChart uses to mark days off.
const QColor OffColour(204, 0, 0);
// Light fill drawn behind each day-off column by shadeDaysOff.
const QColor OffShade(255, 220, 220);

// The days off of a day chart behind its columns, kept in place as the chart is laid out.
void shadeDaysOff(QChart* chart, QBarSeries* series, const QList<bool>& off) {
    // One rectangle per day off, each a child of the chart and so deleted with it. Each keeps its
    // day index in data slot 0 for place to read back.
    QList<QGraphicsRectItem*> shades;
    for (qsizetype i = 0; i < off.size(); ++i) {
        if (!off[i]) continue;
        auto* r = new QGraphicsRectItem(chart);
        r->setBrush(OffShade);
        r->setPen(Qt::NoPen);
        r->setZValue(-1); // over the chart's background, under its grid and columns
        r->setData(0, int(i));
        shades << r;
    }
    // Maps the points half a category on either side of day i into chart coordinates through the
    // series, then clamps them to the plot area. Example: day index 0 spans -0.5 to 0.5, so its
    // left edge is cut at area.left() and the shade never spills past the axis.
    const auto place = [chart, series, shades] {
        const QRectF area = chart->plotArea();
        for (QGraphicsRectItem* r : shades) {
            const int i = r->data(0).toInt();
            const qreal x0 = chart->mapToPosition(QPointF(i - 0.5, 0), series).x();
            const qreal x1 = chart->mapToPosition(QPointF(i + 0.5, 0), series).x();
            r->setRect(QRectF(QPointF(std::max(x0, area.left()), area.top()),
                              QPointF(std::min(x1, area.right()), area.bottom())));
        }
    };
    // The plot area moves whenever the chart is resized or its axis labels change width, so the
    // shades are recomputed each time. With the chart as context, the connection ends when the
    // chart is deleted.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    // Placed once at once, for a plot area that is already set.
    place();
}

// The common look of all three charts: bold title, no legend since each has one set, square
// corners, thin margins.
QChart* emptyChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont f = chart->titleFont();
    f.setBold(true);
    chart->setTitleFont(f);
    chart->legend()->setVisible(false);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// Columns per day: pieces or roubles.
QChart* dayChart(const reports::MonthFigures& m, bool money) {
    QChart* chart =
        emptyChart(money ? QStringLiteral("Сумма за день, р.") : QStringLiteral("Штук за день"));
    auto* set = new QBarSet(money ? QStringLiteral("Сумма, р.") : QStringLiteral("Штук"));
    set->setColor(WorkColour);
    set->setSelectedColor(OffColour);
    QStringList days;
    QList<bool> off;
    double top = 0;
    for (const reports::DayFigures& d : m.days) {
        // Money is shown in roubles: 12345 kopecks become 123.45.
        const double v = money ? d.kopecks / 100.0 : d.pieces;
        *set << v;
        // The tallest column, for the value axis range.
        top = std::max(top, v);
        // One category per entry of m.days, in that order, so bar i is the (i+1)th day.
        days << QString::number(d.day.day());
        off << d.off;
    }
    // The indices match the bars appended above, so each day off draws in OffColour.
    for (qsizetype i = 0; i < off.size(); ++i)
        if (off[i]) set->selectBar(int(i));
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.8);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    x->setTruncateLabels(false); // "10" … "31" whole, never "…"
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    x->setLabelsFont(small);
    auto* y = new QValueAxis;
    // Leaves 8% headroom over the tallest column, e.g. 250 gives 270 before applyNiceNumbers
    // rounds the ends. A month with no figures (top 0) gets 0 to 1, so the axis never has zero
    // height.
    y->setRange(0, top > 0 ? top * 1.08 : 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->applyNiceNumbers();
    // The axes are attached before shadeDaysOff, whose place maps positions through the series and
    // its axes.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    shadeDaysOff(chart, series, off);
    return chart;
}

// Makes the names of the workers' chart small enough for every row (rowHeight pixels at 96
// dots an inch) to keep its label: a label that does not fit its row is left out of the axis
// altogether.
void fitWorkerRows(QChart* chart, double rowHeight) {
    // Takes the first vertical axis, which in workersChart is the names' category axis. With no
    // such axis, or a row height of 0 or less, the font is left as it is.
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Vertical);
    auto* y = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
    if (!y || rowHeight <= 0) return;
    // The default label size of a new category axis, taken once. The font is never made larger
    // than this, so tall rows keep normal labels.
    static const double points = QBarCategoryAxis().labelsFont().pointSizeF();
    QFont f = y->labelsFont();
    // Converts pixels at 96 dpi to points (×72/96) after scaling by 0.62. Example: a 30-pixel row
    // gives 30 × 0.62 × 0.75 = 13.95 points, then capped at the default.
    f.setPointSizeF(std::min(points, rowHeight * 0.62 * 72 / 96));
    y->setLabelsFont(f);
}

// Bars per worker, the most money at the top, each row named by the worker and the month's
// sum in roubles and kopecks.
QChart* workersChart(const reports::MonthFigures& m, double rowHeight = 0) {
    QChart* chart = emptyChart(QStringLiteral("Сумма за месяц по рабочим, р."));
    auto* set = new QBarSet(QStringLiteral("Сумма, р."));
    set->setColor(WorkColour);
    QStringList names;
    double top = 0;
    // a category axis runs upwards: the least first
    for (qsizetype i = m.workers.size() - 1; i >= 0; --i) {
        // Walks m.workers from its end because it comes most money first. Example: A 500 and B 300
        // are appended B then A, so A is drawn at the top.
        const double v = m.workers[i].kopecks / 100.0;
        *set << v;
        top = std::max(top, v);
        // Each category is the name and the sum two spaces apart. readMonth merges rows by name,
        // so every name appears once.
        names << m.workers[i].name + QStringLiteral("  ") +
                     reports::moneyText(m.workers[i].kopecks);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.75);
    chart->addSeries(series);
    auto* y = new QBarCategoryAxis;
    y->append(names);
    y->setTruncateLabels(false); // the names whole
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // Read passes no row height, so nothing changes here and fitOnScreen sets the font afterwards.
    // document passes the page's row height instead.
    fitWorkerRows(chart, rowHeight);
    auto* x = new QValueAxis;
    // Same idea as the day charts, with 5% headroom and 0 to 1 for a month without money.
    x->setRange(0, top > 0 ? top * 1.05 : 1);
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    return chart;
}

// The view takes the new chart and releases the old one. The old chart is deleted here so repeated
// reads do not leave charts behind.
void setChart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

// Counts working days and days off from the same per-day flags the day charts shade, so the label
// agrees with the red columns.
QString totalsText(const reports::MonthFigures& m) {
    double pieces = 0;
    int working = 0, off = 0;
    for (const reports::DayFigures& d : m.days) {
        pieces += d.pieces;
        (d.off ? off : working)++;
    }
    // The two-argument arg fills %1 and %2 together. Each later single arg fills the lowest marker
    // left. Pieces are printed with no decimals.
    return QStringLiteral("За месяц: %1 шт. на %2 р.; рабочих дней %3, выходных %4 "
                          "(выделены красным); рабочих в списке %5.")
        .arg(QString::number(pieces, 'f', 0), reports::moneyText(m.kopecks()))
        .arg(working)
        .arg(off)
        .arg(m.workers.size());
}

// The page in millimetres: A4 landscape, its margins, the title line, the charts under it.
constexpr double PageWidth = 297, PageHeight = 210, Margin = 10, TitleHeight = 12;

} // namespace

// The form registers itself in Form34 before building its widgets.
TForm34::TForm34(QWidget* parent) : ui::Form(parent) {
    Form34 = this;
    setWindowTitle(QStringLiteral("Месяц в графиках (34)"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1200, 760);

    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems(Months);
    SpinEdit1 = new QSpinBox(this);
    // The year is limited to 2000 to 2100 and starts at the current year.
    SpinEdit1->setRange(2000, 2100);
    SpinEdit1->setValue(QDate::currentDate().year());
    DayPieces = new QChartView(this);
    DayMoney = new QChartView(this);
    Workers = new QChartView(this);
    // The form watches resizes of the worker view in eventFilter to refit the names' font.
    Workers->installEventFilter(this);
    for (QChartView* v : {DayPieces, DayMoney, Workers}) {
        v->setRenderHint(QPainter::Antialiasing);
        // The charts take no focus, so Tab moves only through the boxes and the buttons.
        v->setFocusPolicy(Qt::NoFocus);
    }
    LabelTotals = new QLabel(this);
    Button1 = new QPushButton(QStringLiteral("Печать…"), this);
    Button2 = new QPushButton(QStringLiteral("PNG…"), this);
    Button3 = new QPushButton(QStringLiteral("Выход"), this);
    Button1->setToolTip(QStringLiteral("Предварительный просмотр: печать и сохранение в PDF"));
    Button2->setToolTip(QStringLiteral("Сохранить графики картинкой PNG"));
    // Created once with the form and reused by each Button2Click.
    PngDialog = new QFileDialog(this, QStringLiteral("Сохранить картинкой PNG"));
    ui::useRussianFileDialog(PngDialog);
    PngDialog->setAcceptMode(QFileDialog::AcceptSave);
    PngDialog->setNameFilter(QStringLiteral("Картинки PNG (*.png)"));
    PngDialog->setDefaultSuffix(QStringLiteral("png"));

    auto* monthLabel = new QLabel(QStringLiteral("&Месяц:"), this);
    monthLabel->setBuddy(ComboBox1);
    auto* top = new QHBoxLayout;
    top->addWidget(monthLabel);
    top->addWidget(ComboBox1);
    top->addWidget(SpinEdit1);
    top->addSpacing(16);
    top->addWidget(LabelTotals, 1);
    auto* charts = new QGridLayout;
    charts->addWidget(DayPieces, 0, 0);
    charts->addWidget(DayMoney, 1, 0);
    // The worker chart spans both rows of the right column. The columns stretch 3 to 2, the same
    // split document uses on the page.
    charts->addWidget(Workers, 0, 1, 2, 1);
    charts->setColumnStretch(0, 3);
    charts->setColumnStretch(1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {Button1, Button2, Button3}) {
        // Autodefault is off so that focus does not make a button the default. The form names
        // Button1 as default below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(charts, 1);
    layout->addLayout(buttons);
    setDefaultButton(Button1);
    setCancelButton(Button3);
    setTabOrder(ComboBox1, SpinEdit1);
    setTabOrder(SpinEdit1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    // One handler for both boxes, wrapped by ui::guard. It skips reading while reading_ is set.
    const auto reread = ui::guard([this] {
        if (!reading_) Read();
    });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, reread);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, reread);
    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guard([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
}

TForm34::~TForm34() = default;

// Kind is stored first because Read passes it to readMonth. Both boxes change under reading_ so
// that no read runs for a half-set month, such as a new month with the old year. A single Read
// follows. Example: a day in March selects index 2.
void TForm34::ShowMonth(const QDate& day, reports::ProductKind kind) {
    Kind = kind;
    reading_ = true;
    ComboBox1->setCurrentIndex(day.month() - 1);
    SpinEdit1->setValue(day.year());
    reading_ = false;
    Read();
    ComboBox1->setFocus();
    // Shown modally only after the month is read and drawn.
    ui::showModal(this);
}

// Months.value gives an empty string for an index out of range, as with month 0 before any read.
// ProductKind::All adds no suffix.
QString TForm34::title() const {
    QString t = QStringLiteral("Месяц в графиках: %1 %2")
                    .arg(Months.value(Figures.month - 1))
                    .arg(Figures.year);
    if (Kind == reports::ProductKind::Finished) t += QStringLiteral(" (готовая продукция)");
    if (Kind == reports::ProductKind::Blanks) t += QStringLiteral(" (заготовки)");
    return t;
}

void TForm34::Read() {
    ui::BusyCursor busy;
    // The month and year come from the boxes, the kind from Kind. The busy cursor stays until the
    // charts and label are done.
    Figures = reports::readMonth(DataModule6->ADO_DB, SpinEdit1->value(),
                                 ComboBox1->currentIndex() + 1, Kind);
    setChart(DayPieces, dayChart(Figures, false));
    setChart(DayMoney, dayChart(Figures, true));
    setChart(Workers, workersChart(Figures));
    // Refits the names to the view's present height, since workersChart was built with no row
    // height.
    fitOnScreen();
    // An empty worker list means the month has no records, so a notice replaces the totals.
    LabelTotals->setText(Figures.workers.isEmpty() ? QStringLiteral("За этот месяц записей нет.")
                                                   : totalsText(Figures));
}

// The rows of the view's height less the title and the value axis, as on the page.
void TForm34::fitOnScreen() {
    // With no workers the divisor is 1, so the whole height counts as one row and the font stays
    // at its cap. Example: a 600-pixel view with 17 workers gives (600 − 90) / 17 = 30 pixels a
    // row.
    if (Workers->chart())
        fitWorkerRows(Workers->chart(), (Workers->height() - 90.0) /
                                            std::max<qsizetype>(1, Figures.workers.size()));
}

bool TForm34::eventFilter(QObject* watched, QEvent* event) {
    // the workers' view laid out anew: its rows have another height
    if (watched == Workers && event->type() == QEvent::Resize) fitOnScreen();
    // Every event is still passed on to the base filter, resizes included.
    return ui::Form::eventFilter(watched, event);
}

report::Document TForm34::document() const {
    report::Document doc;
    doc.title = title();
    doc.page.orientation = QPageLayout::Landscape;
    // Fonts are referred to by index: 0 is the bold 12-point heading, 1 the 9-point totals line.
    report::Font font;
    font.size = 12;
    font.bold = true;
    doc.fonts.push_back(font);
    report::Font small;
    small.size = 9;
    doc.fonts.push_back(small);

    // the charts laid out afresh on a scene of the page's proportions, drawn as a picture of
    // 200 dots an inch: texts and columns keep their proportions on any printer
    const double width = PageWidth - 2 * Margin, height = PageHeight - 2 * Margin - TitleHeight;
    // Example: the chart area is 277 × 178 mm. The scene is then about 1047 × 673 units and the
    // image 2181 × 1401 pixels.
    constexpr double SceneDpi = 96, ImageDpi = 200;
    const QSizeF scene(width / 25.4 * SceneDpi, height / 25.4 * SceneDpi);
    // The scene owns the charts added to it and deletes them when document returns.
    QGraphicsScene graphics;
    QChart* pieces = dayChart(Figures, false);
    QChart* money = dayChart(Figures, true);
    // the rows of the page's height less the title and the value axis
    QChart* workers = workersChart(Figures, (scene.height() - 90) /
                                                std::max<qsizetype>(1, Figures.workers.size()));
    for (QChart* c : {pieces, money, workers})
        graphics.addItem(c);
    // The left 60% holds the two day charts, one above the other, and the right 40% holds the
    // workers.
    const double left = scene.width() * 0.6;
    pieces->setGeometry(QRectF(0, 0, left, scene.height() / 2));
    money->setGeometry(QRectF(0, scene.height() / 2, left, scene.height() / 2));
    workers->setGeometry(QRectF(left, 0, scene.width() - left, scene.height()));
    // render maps the whole scene onto the whole image, scaling it by 200/96.
    QImage image(QSize(int(width / 25.4 * ImageDpi), int(height / 25.4 * ImageDpi)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped so that it has finished before the image is stored.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        graphics.render(&p, QRectF(QPointF(0, 0), image.size()), QRectF(QPointF(0, 0), scene));
    }
    doc.images.push_back(image);

    report::Page page;
    report::Element heading;
    heading.kind = report::Element::Kind::Text;
    heading.font = 0;
    heading.color = Qt::black;
    // The heading takes 7 mm and the totals line the 5 mm below it, together the 12 mm of
    // TitleHeight.
    heading.rect = QRectF(Margin, Margin, PageWidth - 2 * Margin, 7);
    heading.text = title();
    page.elements.push_back(heading);
    report::Element totals = heading;
    totals.font = 1;
    totals.rect = QRectF(Margin, Margin + 7, PageWidth - 2 * Margin, 5);
    // Taken from the on-screen label, so the page shows the same totals or no-records notice.
    totals.text = LabelTotals->text();
    page.elements.push_back(totals);
    report::Element charts;
    charts.kind = report::Element::Kind::Image;
    charts.font = 0;
    // The image element covers the 277 × 178 mm the image was made for, so its proportions are
    // kept.
    charts.rect = QRectF(Margin, Margin + TitleHeight, PageWidth - 2 * Margin,
                         PageHeight - 2 * Margin - TitleHeight);
    page.elements.push_back(charts);
    page.bands.push_back({QStringLiteral("title"), Margin, TitleHeight, 0, 2});
    page.bands.push_back(
        {QStringLiteral("charts"), Margin + TitleHeight, charts.rect.height(), 2, 3});
    doc.pages.push_back(std::move(page));
    return doc;
}

QImage TForm34::pageImage(double pxPerMm) const {
    QImage image(int(PageWidth * pxPerMm), int(PageHeight * pxPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Example: 150 dpi is 150/25.4 ≈ 5.906 px/mm. That gives a 1753 × 1240 image with 5906 dots a
    // metre, so viewers read it as 150 dpi.
    image.setDotsPerMeterX(int(std::lround(pxPerMm * 1000)));
    image.setDotsPerMeterY(int(std::lround(pxPerMm * 1000)));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Page 0, the document's only page.
    report::paintPage(p, document(), 0, pxPerMm);
    return image;
}

bool TForm34::savePng(const QString& path) const {
    ui::BusyCursor busy;
    // 150 dots an inch: sharp on paper, small enough to mail
    if (pageImage(150 / 25.4).save(path, "PNG")) return true;
    ui::error(QStringLiteral("Не удалось записать файл \"%1\".").arg(path));
    return false;
}

void TForm34::Button1Click() {
    // The preview opens fitted to the whole page.
    report::preview(document(), report::Preview::ZoomMode::WholePage);
}

void TForm34::Button2Click() {
    QString name = title();
    // The title is suggested as the file name, with its colon removed.
    name.replace(QLatin1Char(':'), QString());
    PngDialog->selectFile(name + QStringLiteral(".png"));
    // Reset first, so that a result left from an earlier save cannot pass for acceptance.
    PngDialog->setResult(QDialog::Rejected);
    ui::showModal(PngDialog);
    if (PngDialog->result() != QDialog::Accepted) return;
    const QString path = PngDialog->selectedFiles().value(0);
    // Only the first selected file is used, and an empty path writes nothing.
    if (!path.isEmpty()) savePng(path);
}

void TForm34::Button3Click() {
    closeForm();
}
