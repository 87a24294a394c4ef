/*
 * Shows a month's worked hours per worker in one grid per shift plus an overtime tab, with
 * rebuild, print, Excel and T-13 commands. Picking a month or year runs ComboBox1Change: it resets
 * every shift query and opens them in one exchange with the month's closed state and calendar, and
 * the DayColumns of each grid then mark the days by that calendar. A ChangeFollower re-reads the
 * grids when other copies change the shown month. Print and Excel reopen H_Tabel for the chosen
 * month each time and close it afterwards.
 */
#include "timesheet/timesheet_by_time.h"

#include "data/data_module.h"
#include "data/rights.h"
#include "report_engine/preview.h"
#include "report_engine/rows.h"
#include "reports/excel.h"
#include "reports/heading_window.h"
#include "reports/layouts.h"
#include "timesheet/closed_months.h"
#include "timesheet/day_columns.h"
#include "timesheet/month_rebuild.h"
#include "timesheet/production_calendar.h"
#include "timesheet/t13_export.h"
#include "timesheet/timesheet_table.h"
#include "ui/busy_cursor.h"
#include "ui/change_follower.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/progress_caption.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

// Points to the window, set by the constructor.
TForm19* Form19 = nullptr;

namespace {

const QColor Silver(192, 192, 192);
const QColor Overtime(192, 220, 192); // a day above 8 hours

constexpr int NameColumnWidth = 208;

} // namespace

// H_Tabel gets its statement once here; print and Excel only set its month and year before opening
// it.
TForm19::TForm19(QWidget* parent) : ui::Form(parent), H_Tabel(DataModule6->ADO_DB) {
    Form19 = this;
    H_Tabel.setSql(timesheet::workerDaySumsStatement());
    build();
    // the month shown, re-read when other copies change it
    new ui::ChangeFollower(
        this, DataModule6->Changes,
        [](const data::Change& c) {
            // The month is read from shift 1's query, since ComboBox1Change gives every shift
            // query the same parameters; while that query is closed no change matches.
            const data::Query& q = DataModule6->timesheetQuery(1);
            return q.active() && c.touchesMonth(q.param("yea").toInt(), q.param("mnth").toInt());
        },
        [this](const QList<data::Change>&) {
            for (int shift = 1; shift <= Shifts; ++shift)
                ui::reopenKeeping(DataModule6->timesheetQuery(shift), QStringLiteral("w_id"),
                                  grid(shift));
        });
}

TForm19::~TForm19() = default;

// Each call adds one DayColumns to days_, so days_ holds one entry per grid in build order.
ui::DBGrid* TForm19::makeGrid(QWidget* tab) {
    auto* grid = new ui::DBGrid(tab);
    grid->addColumn("fio", QStringLiteral("Фамилия И. О."), NameColumnWidth);
    days_.emplace_back(grid, timesheet::MissingDays::Greyed);
    ui::GridColumn total;
    total.field = QStringLiteral("summ");
    total.title = QStringLiteral("Итого");
    total.width = 47;
    total.alignment = Qt::AlignCenter;
    total.fill = timesheet::TotalFill;
    grid->addColumn(total);
    // Zero hours are grey (red on a weekend), eight bold, more than eight bold on green; the
    // days the month lacks show nothing.
    grid->onDrawCell = [this, grid](int row, const ui::GridColumn& column, ui::CellStyle& style) {
        // A column that is not a day, such as the name or total, gives 0 and keeps its default
        // style.
        const int day = timesheet::DayColumns::dayOf(column);
        if (day == 0) return;
        const int hours = grid->cellText(row, column.field).toInt(); // null reads as 0
        // Weekend columns are recognised by the colour DayColumns gave them, and their text colour
        // is left as set.
        const bool red = column.color == timesheet::WeekendColour;
        if (hours == 0) {
            if (!red) style.text = Silver;
            // The month's length comes from the first grid's DayColumns, since every grid shows
            // the same month. Day 31 in April is drawn in the base colour, so it vanishes.
            if (day > days_.front().days()) style.text = grid->palette().color(QPalette::Base);
        } else if (hours == 8) {
            style.bold = true;
            if (!red) style.text = grid->palette().color(QPalette::Text);
        } else if (hours > 8) {
            style.bold = true;
            style.fill = Overtime;
        }
    };
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid, 1);
    return grid;
}

// Four tabs, each with a grid bound to one of DataModule6's H_Tabel_1..4 queries; the rebuild,
// progress and export controls sit under the first tab's grid.
void TForm19::build() {
    setWindowTitle(QStringLiteral("Табель по сменам"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    PageControl1 = new QTabWidget(this);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    TabSheet4 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Смена №1"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Смена №2"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Смена №3"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Переработка"));
    DBGrid1 = makeGrid(TabSheet1);
    DBGrid2 = makeGrid(TabSheet2);
    DBGrid3 = makeGrid(TabSheet3);
    DBGrid4 = makeGrid(TabSheet4);
    DBGrid1->setDataSet(&DataModule6->H_Tabel_1);
    DBGrid2->setDataSet(&DataModule6->H_Tabel_2);
    DBGrid3->setDataSet(&DataModule6->H_Tabel_3);
    DBGrid4->setDataSet(&DataModule6->H_Tabel_4);

    Button1 = new QPushButton(QStringLiteral("Перестроить"), TabSheet1);
    PB = new QProgressBar(TabSheet1);
    // The range starts at 1, the first rebuild step; Button1Click sets the maximum.
    PB->setMinimum(1);
    PB->setValue(1);
    PB->setVisible(false);
    Button2 = new QPushButton(QStringLiteral("Excel"), TabSheet1);
    Button2->setMinimumWidth(120); // room for "Excel (r из N)"
    Button3 = new QPushButton(QStringLiteral("Т-13"), TabSheet1);
    Button3->setMinimumWidth(120);
    Button7 = new QPushButton(QStringLiteral("Т-13 PDF"), TabSheet1);
    auto* tools = new QHBoxLayout;
    tools->addWidget(Button1);
    tools->addWidget(PB, 1);
    tools->addStretch();
    tools->addWidget(Button2);
    tools->addWidget(Button3);
    tools->addWidget(Button7);
    // TabSheet1's layout is the QVBoxLayout that makeGrid created, so this cast needs makeGrid to
    // have run first.
    static_cast<QVBoxLayout*>(TabSheet1->layout())->addLayout(tools);

    Button6 = new QPushButton(QStringLiteral("Печать"), this);
    Button8 = new QPushButton(QStringLiteral("Реквизиты…"), this);
    Button8->setToolTip(QStringLiteral("Организация и подразделение в заголовке табелей"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems(timesheet::monthNames());
    ComboBox1->setMaxVisibleItems(12);
    ComboBox2 = new QComboBox(this);
    // Years run from FirstYear through next year, so index = year - FirstYear, which selectYear
    // relies on.
    for (int y = FirstYear; y <= QDate::currentDate().year() + 1; ++y)
        ComboBox2->addItem(QString::number(y));
    ComboBox2->setMaxVisibleItems(20);
    Label1 = new QLabel(QStringLiteral("закрыт"), this);
    Label1->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold"));
    Label1->setVisible(false);
    Button5 = new QPushButton(QStringLiteral("Обновить"), this);
    Button4 = new QPushButton(QStringLiteral("Выход"), this);
    setCancelButton(Button4);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button6);
    bottom->addWidget(Button8);
    bottom->addSpacing(16);
    bottom->addWidget(ComboBox1);
    bottom->addWidget(ComboBox2);
    bottom->addWidget(Label1);
    bottom->addWidget(Button5);
    bottom->addStretch();
    bottom->addWidget(Button4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    resize(940, 620);

    setTabOrder(PageControl1, DBGrid1);
    setTabOrder(DBGrid1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button7);
    setTabOrder(Button7, Button6);
    setTabOrder(Button6, Button8);
    setTabOrder(Button8, ComboBox1);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Button5);
    setTabOrder(Button5, Button4);

    // the lists change the period when the user picks, not when a command sets them
    connect(ComboBox1, &QComboBox::activated, this, ui::guard([this] { ComboBox1Change(); }));
    connect(ComboBox2, &QComboBox::activated, this, ui::guard([this] { ComboBox1Change(); }));
    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guard([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
    connect(Button7, &QPushButton::clicked, this, ui::guard([this] { Button7Click(); }));
    connect(Button5, &QPushButton::clicked, this, ui::guard([this] { Button5Click(); }));
    connect(Button6, &QPushButton::clicked, this, ui::guard([this] { Button6Click(); }));
    connect(Button8, &QPushButton::clicked, this, ui::guard([this] { Button8Click(); }));
    connect(Button4, &QPushButton::clicked, this, ui::guard([this] { Button4Click(); }));
}

// Any shift other than 2, 3 or 4 falls back to the first grid.
ui::DBGrid* TForm19::grid(int shift) const {
    return shift == 2 ? DBGrid2 : shift == 3 ? DBGrid3 : shift == 4 ? DBGrid4 : DBGrid1;
}

QList<data::Query*> TForm19::gridQueries() const {
    QList<data::Query*> queries;
    for (int shift = 1; shift <= Shifts; ++shift)
        queries << &DataModule6->timesheetQuery(shift);
    return queries;
}

int TForm19::month() const {
    // Index 0 is January, so the list must hold the months in calendar order.
    return ComboBox1->currentIndex() + 1;
}

int TForm19::year() const {
    return ComboBox2->currentText().toInt();
}

void TForm19::selectYear(int year) {
    // An out-of-range year is clamped: a year before FirstYear selects FirstYear, one past the
    // list selects its last entry.
    ComboBox2->setCurrentIndex(qBound(0, year - FirstYear, ComboBox2->count() - 1));
}

void TForm19::FormActivate() {
    // Only the Full role may edit the heading used in the titles.
    Button8->setEnabled(data::role() == data::Role::Full);
}

void TForm19::ComboBox1Change() {
    const int m = month(), y = year();
    // The period is half-open: the shift queries take first up to, but not including, next, and
    // the calendar is asked up to the day before next, the month's last day.
    const timesheet::MonthPeriod period = timesheet::monthPeriod(y, m);
    QList<data::Query*> reads;
    for (int shift = 1; shift <= Shifts; ++shift) {
        data::Query& q = DataModule6->timesheetQuery(shift);
        q.close();
        q.setParam("mnth", m);
        q.setParam("yea", y);
        q.setParam("date1", period.first);
        q.setParam("date2", period.next);
        reads << &q;
    }
    // the three grids, the month's state and its calendar in one exchange with the server
    data::Query& control = DataModule6->Control;
    control.setSql(timesheet::closedStatement(y, m));
    data::Query& calendar = DataModule6->Calendar;
    calendar.setSql(timesheet::calendarStatement(period.first, period.next.addDays(-1)));
    reads << &control << &calendar;
    // Only control is closed on return; takeDaysOff closes the calendar, and the grid queries stay
    // open for display.
    data::openTogether(reads);
    data::ClosedOnExit closing{control};
    const timesheet::DaysOff daysOff = timesheet::takeDaysOff(calendar);
    for (timesheet::DayColumns& days : days_)
        days.showMonth(period, daysOff);
    // a closed month is shown, printed and exported, not rebuilt
    const bool closed = timesheet::closedIn(control);
    Label1->setVisible(closed);
    Button1->setEnabled(!closed);
}

void TForm19::openGrids() {
    data::openTogether(gridQueries());
}

void TForm19::Button5Click() {
    // Closes and reopens every shift query with the parameters they already hold.
    for (data::Query* q : gridQueries())
        q->close();
    openGrids();
}

void TForm19::Button1Click() {
    // The grids are closed before the rebuild, which gets them in its list and reads them again.
    for (data::Query* q : gridQueries())
        q->close();
    PB->setMaximum(timesheet::RebuildSteps);
    PB->setValue(1);
    PB->setVisible(true);
    std::exception_ptr failure;
    timesheet::RebuildRefusal refused;
    try {
        ui::BusyCursor busy;
        // the grids are read with the rebuild, as it leaves the month
        refused = timesheet::rebuildMonth(
            year(), month(),
            [this](int step) {
                PB->setValue(step);
                // Repaints the bar while user input stays blocked, so the period cannot be changed
                // mid-rebuild.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            gridQueries());
    } catch (...) {
        // Kept so the bar is hidden before the error goes on.
        failure = std::current_exception();
    }
    PB->setVisible(false);
    if (failure) {
        // the month is as it was before the rebuild
        try {
            // A failed reopen is swallowed, so the rebuild's own error is the one rethrown.
            openGrids();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    // Nothing is said after a rebuild that went through; only a found refusal is shown.
    if (refused.found()) ui::error(timesheet::rebuildRefusalText(refused));
}

reports::SheetTitle TForm19::sheetTitle() {
    // The heading is read through the control query; the period reads as the month name, the year
    // and " г.".
    return {reports::readHeading(DataModule6->Control), windowTitle(),
            ComboBox1->currentText() + u' ' + ComboBox2->currentText() + QStringLiteral(" г.")};
}

void TForm19::Button6Click() {
    const reports::SheetTitle title = sheetTitle();
    // Reopened with the chosen month each time and closed on return from this method.
    H_Tabel.close();
    H_Tabel.setParam("mnth", month());
    H_Tabel.setParam("yea", year());
    H_Tabel.open();
    data::ClosedOnExit closing{H_Tabel};
    report::Layout layout = reports::timesheetLayout(title);
    layout.setText(QStringLiteral("QRLabel33"), title.period);
    report::preview(layout, H_Tabel, report::Preview::ZoomMode::WholePage); // a whole page at once
}

void TForm19::Button2Click() {
    const reports::SheetTitle title = sheetTitle();
    H_Tabel.close();
    H_Tabel.setParam("mnth", month());
    H_Tabel.setParam("yea", year());
    H_Tabel.open();
    data::ClosedOnExit closing{H_Tabel};
    // the days the month has, and the row's hours after them
    QList<reports::SheetColumn> columns{
        {QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), reports::SheetColumn::Kind::Text}};
    // Only days the month has get a column: a non-leap February gives 28, leaving out sd29..sd31.
    const int days = QDate(year(), month(), 1).daysInMonth();
    for (int d = 1; d <= days; ++d)
        columns << reports::SheetColumn{QStringLiteral("sd%1").arg(d), QString::number(d),
                                        reports::SheetColumn::Kind::Hours};
    columns << reports::SheetColumn{QString(), QStringLiteral("Итого"),
                                    reports::SheetColumn::Kind::RowHours};
    // The caption shows progress on the Excel button while the sheet is written; that is why the
    // button has its minimum width.
    ui::ProgressCaption caption(Button2);
    reports::exportSheet(title, columns, report::QueryRows(H_Tabel),
                         reports::monthFileName(title.title, year(), month()),
                         [&](int written, int total) { caption.show(written, total); });
}

void TForm19::Button8Click() {
    Form32->ShowHeading();
}

void TForm19::Button3Click() {
    // Both T-13 commands go by the lists' month and year over the connection, not by the grids.
    timesheet::t13::exportMonth(DataModule6->ADO_DB, year(), month(), Button3);
}

void TForm19::Button7Click() {
    timesheet::t13::previewMonth(DataModule6->ADO_DB, year(), month());
}

void TForm19::Button4Click() {
    closeForm();
}
