// "Месяц в графиках" over the demo department's busiest month: the per-day and per-worker
// figures agree with "Отчет по рабочим" and the piece-work timesheet, the days off follow the
// production calendar, and the charts print through the preview, as PDF and as PNG.
#include "data/data_module.h"
#include "report_engine/preview.h"
#include "report_engine/render.h"
#include "reports/month_charts.h"
#include "reports/reports_window.h"
#include "testdb.h"
#include "timesheet/piece_timesheet.h"
#include "timesheet/production_calendar.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

qint64 kopecks(double roubles) {
    return std::llround(roubles * 100);
}

// What "Отчет по рабочим" of the period adds up per worker, in kopecks.
QMap<QString, qint64> workersReport(const reports::Period& period, reports::ProductKind kind) {
    data::Query& q = Form18->WorkersReport->query;
    data::ClosedOnExit closer{q};
    reports::openForPeriod(q, period, kind);
    QMap<QString, qint64> out;
    for (q.first(); !q.eof(); q.next())
        out[q.asText("fio").trimmed()] += kopecks(q.asFloat("summa"));
    return out;
}

// The values of a chart's one bar set.
QList<double> bars(QChartView* view) {
    QList<double> out;
    const auto series = view->chart()->series();
    if (series.size() != 1) return out;
    auto* bars = qobject_cast<QAbstractBarSeries*>(series.first());
    if (!bars || bars->count() != 1) return out;
    const QBarSet* set = bars->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

} // namespace

class MonthChartsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void agreesWithTheReports_data();
    void agreesWithTheReports();
    void agreesWithThePieceTimesheet();
    void daysOffFromTheCalendar();
    void windowPrintsAndSaves();
    void emptyMonth();

private:
    QDate month_; // the first day of the busiest month
};

void MonthChartsTest::initTestCase() {
    fixture::createDatabase();
    fixture::execFile("sql/demo.sql");
    QCOMPARE(fixture::startProgram(), QStringList());
    month_ = QDate::fromString(
        fixture::scalar("select to_char(date_trunc('month', data), 'YYYY-MM-DD') from "
                        "accounts_dep.smena group by 1 order by count(*) desc, 1 limit 1"),
        Qt::ISODate);
    QVERIFY(month_.isValid());
    // a public holiday on a weekday of the month: shaded as the calendar says, not by weekday
    QDate holiday = month_.addDays(9);
    while (holiday.dayOfWeek() >= 6)
        holiday = holiday.addDays(1);
    fixture::exec(QString("insert into accounts_dep.production_calendar (d_day, b_holiday) "
                          "values ('%1', true) on conflict (d_day) do update set b_holiday=true")
                      .arg(holiday.toString(Qt::ISODate)));
}

void MonthChartsTest::cleanupTestCase() {
    fixture::endProgram();
}

void MonthChartsTest::agreesWithTheReports_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("all") << int(reports::ProductKind::All);
    QTest::newRow("finished products") << int(reports::ProductKind::Finished);
    QTest::newRow("blanks") << int(reports::ProductKind::Blanks);
}

// Per worker, what "Отчет по рабочим" of the month adds up, the most first; per day, what it
// adds up for that day alone, pieces and money.
void MonthChartsTest::agreesWithTheReports() {
    QFETCH(int, kind);
    const auto k = reports::ProductKind(kind);
    const reports::MonthFigures m =
        reports::readMonth(DataModule6->ADO_DB, month_.year(), month_.month(), k);
    QCOMPARE(m.days.size(), month_.daysInMonth());

    const QMap<QString, qint64> report = workersReport({month_, month_.addMonths(1)}, k);
    QMap<QString, qint64> charted;
    for (const reports::WorkerFigures& w : m.workers)
        charted[w.name] = w.kopecks;
    QCOMPARE(charted, report);
    QVERIFY(report.size() > 10);
    for (qsizetype i = 1; i < m.workers.size(); ++i)
        QVERIFY(m.workers[i - 1].kopecks >= m.workers[i].kopecks);

    data::Query& q = Form18->WorkersReport->query;
    for (const reports::DayFigures& d : m.days) {
        data::ClosedOnExit closer{q};
        reports::openForPeriod(q, {d.day, d.day.addDays(1)}, k);
        double pieces = 0;
        qint64 money = 0;
        for (q.first(); !q.eof(); q.next()) {
            pieces += q.asFloat("kolvo");
            money += kopecks(q.asFloat("summa"));
        }
        QCOMPARE(d.pieces, pieces);
        QCOMPARE(d.kopecks, money);
    }
    QCOMPARE(m.kopecks(), std::accumulate(report.begin(), report.end(), qint64(0)));
}

// The month's money by days adds up to the piece-work timesheet's: its workers' "Итого (р.)"
// and its "Сделка:" below the grid.
void MonthChartsTest::agreesWithThePieceTimesheet() {
    const reports::MonthFigures m = reports::readMonth(DataModule6->ADO_DB, month_.year(),
                                                       month_.month(), reports::ProductKind::All);
    ui::Script s;
    qint64 rows = 0, deal = -1;
    QMap<QString, qint64> perWorker;
    s.onModal(Form27, [&] {
        data::Query& t = *Form27->CurTabel;
        for (t.first(); !t.eof(); t.next()) {
            rows += kopecks(t.asFloat("f_price"));
            perWorker[t.asText("fio").trimmed()] += kopecks(t.asFloat("f_price"));
        }
        deal = kopecks(Form27->price.asFloat("price"));
    });
    Form27->CurTabel = &Form27->H_Tabel0;
    Form27->setWindowTitle("Табель сделка (27)");
    Form27->ShowMonth(month_);
    QVERIFY(m.kopecks() > 0);
    QCOMPARE(rows, m.kopecks());
    QCOMPARE(deal, m.kopecks());
    for (const reports::WorkerFigures& w : m.workers)
        QCOMPARE(w.kopecks, perWorker.value(w.name));
}

void MonthChartsTest::daysOffFromTheCalendar() {
    const reports::MonthFigures m = reports::readMonth(DataModule6->ADO_DB, month_.year(),
                                                       month_.month(), reports::ProductKind::All);
    data::Query q(DataModule6->ADO_DB);
    const timesheet::DaysOff off =
        timesheet::readDaysOff(q, month_, month_.addMonths(1).addDays(-1));
    int holidays = 0;
    for (const reports::DayFigures& d : m.days) {
        QCOMPARE(d.off, off.isOff(d.day));
        if (d.off && d.day.dayOfWeek() < 6) ++holidays;
    }
    QVERIFY(holidays >= 1);
}

// From the reports window: the month of "с", its charts as read; "Печать…" shows one
// landscape page in the preview, which writes it as PDF; "PNG…" writes the picture.
void MonthChartsTest::windowPrintsAndSaves() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("month.pdf"), png = dir.filePath("month.png");
    ui::Script s;
    QList<double> pieces, money, workers;
    QString totals;
    int pages = 0, pictures = 0;
    QString pageText;
    bool landscape = false;
    s.onModal(Form18, [&] {
        Form18->DTPicker1->setDate(month_.addDays(14));
        Form18->DTPicker2->setDate(month_.addMonths(1));
        Form18->RadioGroup1->setItemIndex(0);
        s.onModal(Form34, [&] {
            pieces = bars(Form34->DayPieces);
            money = bars(Form34->DayMoney);
            workers = bars(Form34->Workers);
            totals = Form34->LabelTotals->text();
            s.onModal(report::previewWindow(), [&] {
                const report::Document& doc = report::previewWindow()->document();
                pages = doc.pageCount();
                pictures = int(doc.images.size());
                pageText = doc.texts(0).join(" | ");
                landscape = doc.page.orientation == QPageLayout::Landscape;
                report::Preview* w = report::previewWindow();
                s.onModal(w->pdfDialog(), [&] {
                    w->pdfDialog()->selectFile(pdf);
                    QMetaObject::invokeMethod(w->pdfDialog(), "accept");
                });
                w->PdfButton->click();
                w->hide();
            });
            Form34->Button1->click();
            s.onModal(Form34->PngDialog, [&] {
                Form34->PngDialog->selectFile(png);
                QMetaObject::invokeMethod(Form34->PngDialog, "accept");
            });
            Form34->Button2->click();
            Form34->Button3->click();
        });
        Form18->Button7->click();
    });
    Form18->ShowFor(QDate::currentDate());
    QCOMPARE(s.texts(), QStringList());

    const reports::MonthFigures m = reports::readMonth(DataModule6->ADO_DB, month_.year(),
                                                       month_.month(), reports::ProductKind::All);
    QCOMPARE(pieces.size(), month_.daysInMonth());
    for (int i = 0; i < m.days.size(); ++i) {
        QCOMPARE(pieces[i], m.days[i].pieces);
        QCOMPARE(kopecks(money[i]), m.days[i].kopecks);
    }
    // the bars upwards: the least money at the bottom, the most at the top
    QCOMPARE(workers.size(), m.workers.size());
    QCOMPARE(kopecks(workers.last()), m.workers.first().kopecks);
    QVERIFY(std::is_sorted(workers.begin(), workers.end()));
    QVERIFY2(totals.contains(reports::moneyText(m.kopecks()) + " р."), qPrintable(totals));

    QCOMPARE(pages, 1);
    QCOMPARE(pictures, 1);
    QVERIFY(landscape);
    QVERIFY2(pageText.startsWith(Form34->title()), qPrintable(pageText));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    QVERIFY(file.size() > 10000);
    const QImage image(png);
    QCOMPARE(image.size(), QSize(1753, 1240)); // A4 landscape at 150 dots an inch
    // not a blank page: the columns' blue is there
    int blue = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixelColor(x, y) == QColor(52, 101, 164)) ++blue;
    QVERIFY(blue > 1000);
}

void MonthChartsTest::emptyMonth() {
    ui::Script s;
    QString totals;
    QList<double> workers;
    s.onModal(Form34, [&] {
        totals = Form34->LabelTotals->text();
        workers = bars(Form34->Workers);
        Form34->Button3->click();
    });
    Form34->ShowMonth(QDate(2001, 2, 1), reports::ProductKind::All);
    QCOMPARE(totals, QString("За этот месяц записей нет."));
    QCOMPARE(workers, QList<double>());
    QCOMPARE(Form34->Figures.days.size(), 28);
}

QTEST_MAIN(MonthChartsTest)
#include "tst_month_charts.moc"
