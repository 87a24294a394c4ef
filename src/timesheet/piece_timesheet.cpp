/*
 * Shows a month of the piece-work timesheet: a grid of each worker's day hours with hour, money
 * and hourly totals, four money totals below it, a closed-month mark, and print, Excel export and
 * heading commands. CurTabel points at the query the grid shows; it starts at the piece-work
 * query, and the parameter setting, sheet name and exported columns adapt to whichever of the four
 * timesheet queries it is. readMonth sets the month bounds on every query and opens them, with the
 * closed-state and calendar queries, in one exchange. A change follower re-reads the grid when
 * another copy touches the shown month.
 */
#include "timesheet/piece_timesheet.h"

#include "data/data_module.h"
#include "data/rights.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "report_engine/preview.h"
#include "report_engine/rows.h"
#include "reports/heading_window.h"
#include "timesheet/closed_months.h"
#include "timesheet/day_columns.h"
#include "timesheet/timesheet_table.h"
#include "ui/change_follower.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/lookup_combo.h"
#include "ui/progress_caption.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Set by the constructor, so it refers to the last window built.
TForm27* Form27 = nullptr;

namespace {

const QString Money = QString::fromLatin1(data::text::MoneyMask); // roubles and kopecks
// Workers as Russian readers order them.
const QString ByName = data::sql::byName(QStringLiteral("p.s_caption"));
// What the month's records pay: each record's sum in kopecks, as the journal shows it.
const QString RecordSums = "sum(" + data::sql::recordSum(QStringLiteral("s")) + ")";

// "sum(coalesce(h.d1,0)) d1, … sum(coalesce(h.d31,0)) d31": a cell never written is 0.
QString daySums() {
    return timesheet::dayList(QStringLiteral("sum(coalesce(h.d%1,0)) d%1"));
}

// Three correlated subqueries per worker give hours, money and hourly average from the month's
// smena records, each with its own pair of bounds (d_date1..6). Only timesheet rows of i_type 0
// are read.
QString pieceStatement() {
    return QStringLiteral("select p.s_caption fio, p.id,h.i_type, (select sum(s.time) from "
                          "accounts_dep.smena s where s.data<:d_date1 and s.data>=:d_date2 and "
                          "s.w_id=p.id) i_time, (select ") +
           RecordSums +
           QStringLiteral(
               "::numeric(10,2)from "
               "accounts_dep.smena s where s.data<:d_date3 and s.data>=:d_date4 and "
               "s.w_id=p.id) f_price, (select case when coalesce(sum(s.time),0)::numeric(10,2)=0 "
               "then 0 else coalesce(sum((s.kol_vo-s.brak)*s.cena)/sum(time),0)::numeric(10,2) "
               "end from accounts_dep.smena s where s.data<:d_date5 and s.data>=:d_date6 and "
               "s.w_id=p.id) average_price,") +
           daySums() +
           QStringLiteral(" from  cmn_contractor.person p, accounts_dep.h_tabel h where "
                          "h.year=:i_year and h.month=:i_month and h.w_id=p.id and i_type=0 "
                          "group by p.id, p.s_caption, h.i_type order by ") +
           ByName;
}

// Household works (7777) or average piece rate (7778), a row per worker and day/night.
QString entryStatement(int kind) {
    // Grouping by i_night too gives each worker a day row and a night row, and each subquery sums
    // only entries with the same night flag. The average is money over hours, 0 with no hours: 3
    // hours at 100 and 5 at 120 give 900/8 = 112.50.
    return QStringLiteral(
               "select p.s_caption fio, p.id,h.i_type, case when h.i_night=0 then 'дн.' else "
               "'ноч.' end as s_night, h.i_night, (select sum(f.cnt) from accounts_dep.fatigue "
               "f where f.d_date<:d_date1 and f.d_date>=:d_date2 and f.id_p=p.id and "
               "f.id_o=%1 and f.i_night=h.i_night) i_time, (select "
               "sum(f.cnt*f.price)::numeric(10,2) from accounts_dep.fatigue f where "
               "f.d_date<:d_date3 and f.d_date>=:d_date4 and f.id_p=p.id and f.id_o=%1 and "
               "f.i_night=h.i_night) f_price, (select case when "
               "coalesce(sum(f.cnt),0)::numeric(10,2)=0 then 0 else "
               "coalesce(sum((f.cnt*f.price))/sum(f.cnt),0)::numeric(10,2) end  from "
               "accounts_dep.fatigue f where f.d_date<:d_date5 and f.d_date>=:d_date6 and "
               "f.id_p=p.id and f.id_o=%1 and f.i_night=h.i_night) average_price,")
               .arg(kind) +
           daySums() +
           QStringLiteral(" from  cmn_contractor.person p, accounts_dep.h_tabel h where "
                          "h.year=:i_year and h.month=:i_month and h.w_id=p.id and i_type=%1  "
                          "group by p.id, p.s_caption, h.i_type, h.i_night order by ")
               .arg(kind) +
           ByName;
}

// Record and entry totals are added with coalesce so a worker with only one kind is still counted;
// with d_date7/8 this statement has four bound pairs, which readMonth sets accordingly.
QString generalStatement() {
    return QStringLiteral(
               "select p.s_caption fio, p.id, coalesce((select sum(s.time) from "
               "accounts_dep.smena s where s.data<:d_date1 and s.data>=:d_date2 and "
               "s.w_id=p.id),0)+ coalesce((select sum(f.cnt) from accounts_dep.fatigue f where "
               "f.d_date<:d_date7 and f.d_date>=:d_date8 and f.id_p=p.id),0) i_time, "
               "coalesce((select ") +
           RecordSums +
           QStringLiteral(
               "::numeric(10,2)from "
               "accounts_dep.smena s where s.data<:d_date3 and s.data>=:d_date4 and "
               "s.w_id=p.id),0)+  coalesce((select sum(f.cnt*f.price)::numeric(10,2)from "
               "accounts_dep.fatigue f where f.d_date<:d_date5 and f.d_date>=:d_date6 and "
               "f.id_p=p.id),0) f_price,") +
           daySums() +
           QStringLiteral(" from  cmn_contractor.person p, accounts_dep.h_tabel h where "
                          "h.year=:i_year and h.month=:i_month and h.w_id=p.id group by p.id, "
                          "p.s_caption order by ") +
           ByName;
}

QString entryMoneyStatement(int kind) {
    // Only entries with positive hours and price count toward the money total.
    return QStringLiteral("select sum(f.cnt*f.price)::numeric(100,2) as price from "
                          "accounts_dep.fatigue f where f.d_date<:d_date1 and f.d_date>=:d_date2 "
                          "and f.cnt>0 and f.price>0 and f.id_o=%1")
        .arg(kind);
}

// The month's bounds into every pair of period parameters a query has.
void setPeriod(data::Query& q, const timesheet::MonthPeriod& period, int pairs) {
    // Each pair i sets d_date(2i-1) to the next month's first day, used with <, and d_date(2i) to
    // the month's first day, used with >=; pairs = 3 sets d_date1 to d_date6.
    for (int i = 1; i <= pairs; ++i) {
        q.setParam(QStringLiteral("d_date%1").arg(2 * i - 1), period.next);
        q.setParam(QStringLiteral("d_date%1").arg(2 * i), period.first);
    }
}

ui::GridColumn column(const char* field, const QString& title, int width,
                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.width = width;
    c.alignment = alignment;
    return c;
}

} // namespace

// Every query runs on the same database connection of DataModule6, which lets readMonth open them
// together.
TForm27::TForm27(QWidget* parent)
    : ui::Form(parent), H_Tabel0(DataModule6->ADO_DB), H_Tabel7777(DataModule6->ADO_DB),
      H_Tabel7778(DataModule6->ADO_DB), H_Tabel_all(DataModule6->ADO_DB),
      q_year(DataModule6->ADO_DB), price(DataModule6->ADO_DB), price7(DataModule6->ADO_DB),
      price8(DataModule6->ADO_DB), all_price(DataModule6->ADO_DB), CurTabel(&H_Tabel0) {
    Form27 = this;
    H_Tabel0.setSql(pieceStatement());
    H_Tabel7777.setSql(entryStatement(7777));
    H_Tabel7778.setSql(entryStatement(7778));
    H_Tabel_all.setSql(generalStatement());
    q_year.setSql(timesheet::yearsStatement());
    price.setSql(
        QStringLiteral("select ") + RecordSums +
        QStringLiteral("::numeric(100,2) as price from accounts_dep.smena s "
                       "where s.data<:d_date1 and s.data>=:d_date2 and s.cena>0 and s.kol_vo>0"));
    price7.setSql(entryMoneyStatement(7777));
    price8.setSql(entryMoneyStatement(7778));
    // each part counts as 0 when the month has no records of its kind
    all_price.setSql(
        QStringLiteral("select (coalesce((select ") + RecordSums +
        QStringLiteral(
            " from accounts_dep.smena s where "
            "s.data<:d_date1 and s.data>=:d_date2 and s.cena>0 and s.kol_vo>0),0)+coalesce((select "
            "sum(f.cnt*f.price) from accounts_dep.fatigue f where f.d_date<:d_date3 and "
            "f.d_date>=:d_date4 and f.cnt>0 and f.price>0),0))::numeric(20,2) as price"));
    build();
    // the month shown, re-read when other copies change it
    new ui::ChangeFollower(
        this, DataModule6->Changes,
        [this](const data::Change& c) {
            // Only changes to the month in the shown query's own parameters trigger a re-read, and
            // only while it is open.
            return CurTabel->active() && c.touchesMonth(CurTabel->param("i_year").toInt(),
                                                        CurTabel->param("i_month").toInt());
        },
        [this](const QList<data::Change>&) {
            // After reopening, ComboBox1Change reads the month again, so the money totals and
            // closed mark follow the changed data as well.
            ui::reopenKeeping(*CurTabel, QString(), DBGrid, [this] { ComboBox1Change(); });
        });
}

TForm27::~TForm27() = default;

void TForm27::build() {
    setWindowTitle(QStringLiteral("Табель сделка (27)"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    DBGrid = new ui::DBGrid(this);
    const Qt::Alignment centre = Qt::AlignCenter;
    DBGrid->addColumn(column("fio", QStringLiteral("Фамилия И. О."), 208));
    DBGrid->addColumn(column("s_night", QStringLiteral(" "), 30));
    // Day columns the month lacks are hidden, not shown empty.
    days_ = std::make_unique<timesheet::DayColumns>(DBGrid, timesheet::MissingDays::Hidden);
    for (ui::GridColumn c : {column("f_price", QStringLiteral("Итого (р.)"), 94),
                             column("i_time", QStringLiteral("Итого (ч.)"), 66, centre),
                             column("average_price", QStringLiteral("Час (р.)"), 66, centre)}) {
        c.fill = timesheet::TotalFill;
        // Hours keep the plain format; money and hourly price use the money mask.
        if (c.field != QLatin1String("i_time")) c.format = Money;
        // wide enough for the bold title in any font
        QFont bold = DBGrid->font();
        bold.setBold(true);
        // For example, a title that measures 80 pixels in bold widens a 66-pixel column to 92.
        c.width = qMax(c.width, QFontMetrics(bold).horizontalAdvance(c.title) + 12);
        DBGrid->addColumn(c);
    }
    // Only the three total columns have a fill, so only they draw bold.
    DBGrid->onDrawCell = [](int, const ui::GridColumn& c, ui::CellStyle& style) {
        if (c.fill.isValid()) style.bold = true; // the three totals
    };

    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems(timesheet::monthNames());
    ComboBox1->setMaxVisibleItems(12);
    cb_year = new ui::DBLookupComboBox(this);
    // The year list reads the years from q_year, which readMonth opens only when asked to.
    cb_year->setListSource(&q_year, QStringLiteral("year"), QStringLiteral("year"));
    cb_year->setMinimumWidth(80);

    auto bold = [this](QLabel* label) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    DBText1 = bold(new QLabel(this));
    DBText2 = bold(new QLabel(this));
    DBText3 = bold(new QLabel(this));
    DBText4 = bold(new QLabel(this));
    for (QLabel* l : {DBText1, DBText2, DBText3, DBText4}) {
        l->setMinimumWidth(90);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    Label1 = bold(new QLabel(QStringLiteral("закрыт"), this));
    Label1->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
    Label1->setVisible(false);

    auto* totals = new QHBoxLayout;
    totals->addWidget(ComboBox1);
    totals->addWidget(cb_year);
    totals->addWidget(Label1);
    totals->addSpacing(24);
    // Each label pairs with a query in readMonth: DBText4 with price8 (7778), DBText3 with price7
    // (7777), DBText2 with the piece records, DBText1 with the sum of both.
    const std::pair<const char*, QLabel*> money[] = {{"Ср. сдел.:", DBText4},
                                                     {"Хоз. работы:", DBText3},
                                                     {"Сделка:", DBText2},
                                                     {"Итого:", DBText1}};
    for (const auto& [caption, value] : money) {
        totals->addWidget(bold(new QLabel(QString::fromUtf8(caption), this)));
        totals->addWidget(value);
    }
    totals->addStretch();

    Button2 = new QPushButton(QStringLiteral("Печать"), this);
    Button3 = new QPushButton(QStringLiteral("Excel"), this);
    // The Excel button's caption grows while exporting, so it starts wide enough.
    Button3->setMinimumWidth(120); // room for "Excel (r из N)"
    Button4 = new QPushButton(QStringLiteral("Реквизиты…"), this);
    Button4->setToolTip(QStringLiteral("Организация и подразделение в заголовке табелей"));
    Button1 = new QPushButton(QStringLiteral("Выход"), this);
    setCancelButton(Button1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    buttons->addStretch();
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(totals);
    layout->addLayout(buttons);
    setFixedSize(1150, 640);

    setTabOrder(DBGrid, ComboBox1);
    setTabOrder(ComboBox1, cb_year);
    setTabOrder(cb_year, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button1);

    // the lists change the period when the user picks, not when a command sets them
    connect(ComboBox1, &QComboBox::activated, this, ui::guard([this] { ComboBox1Change(); }));
    connect(cb_year, &QComboBox::activated, this, ui::guard([this] { ComboBox1Change(); }));
    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button8Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guard([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, ui::guard([this] { Button4Click(); }));
}

// The width is kept so readMonth can hand it to the day columns, which widen column 0 by the room
// of missing days.
void TForm27::setNameWidth(int width) {
    nameWidth_ = width;
    DBGrid->column(0).width = width;
    DBGrid->applyColumns();
}

// Opening from a command also reads the year list, since the chosen year must be there for the
// lookup box to show it.
void TForm27::ShowMonth(const QDate& day) {
    ComboBox1->setCurrentIndex(day.month() - 1);
    cb_year->setKeyValue(day.year());
    readMonth(true);
    ui::centreOnScreen(this);
    ui::showModal(this);
}

// The grid is bound on activation to whichever query CurTabel points at; the heading command is
// open only to the Full role.
void TForm27::FormActivate() {
    DataSource1.dataSet = CurTabel;
    DBGrid->setDataSource(&DataSource1);
    Button4->setEnabled(data::role() == data::Role::Full);
}

void TForm27::ComboBox1Change() {
    readMonth(false);
}

void TForm27::readMonth(bool years) {
    const int m = ComboBox1->currentIndex() + 1;
    // a year no timesheet row has is still the year the command chose
    const QVariant key = cb_year->keyValue();
    // With no year chosen in the list, the current year is used.
    const int y = key.isNull() ? QDate::currentDate().year() : key.toInt();
    const timesheet::MonthPeriod period = timesheet::monthPeriod(y, m);
    CurTabel->setParam("i_month", m);
    CurTabel->setParam("i_year", y);
    // The general statement has four pairs of bounds, the others three.
    setPeriod(*CurTabel, period, CurTabel == &H_Tabel_all ? 4 : 3);
    const std::pair<data::Query*, QLabel*> totals[] = {
        {&all_price, DBText1}, {&price, DBText2}, {&price7, DBText3}, {&price8, DBText4}};
    for (const auto& [q, label] : totals)
        setPeriod(*q, period, q == &all_price ? 2 : 1);
    data::Query& control = DataModule6->Control;
    control.setSql(timesheet::closedStatement(y, m));
    data::Query& calendar = DataModule6->Calendar;
    calendar.setSql(timesheet::calendarStatement(period.first, period.next.addDays(-1)));

    // the grid, the money below it, the month's state and its calendar in one exchange
    QList<data::Query*> reads;
    if (years) reads << &q_year;
    reads << CurTabel << &all_price << &price << &price7 << &price8 << &control << &calendar;
    // The grid, the money totals, the month's state and its calendar are opened in one exchange,
    // and the year list with them when asked.
    data::openTogether(reads);
    data::ClosedOnExit closing{control};
    const timesheet::DaysOff daysOff = timesheet::takeDaysOff(calendar);
    for (const auto& [q, label] : totals)
        label->setText(q->isEmpty() || q->isNull("price")
                           ? QString()
                           : data::text::masked(q->asFloat("price"), Money));
    // The closed mark follows the closed-state query read in the same exchange.
    Label1->setVisible(timesheet::closedIn(control));

    // column 0 takes the room of the days the month lacks
    days_->showMonth(period, daysOff, 0, nameWidth_);
}

void TForm27::Button8Click() {
    closeForm();
}

int TForm27::shownMonth() const {
    // The month and year come from the shown query's parameters, so they match the data on screen
    // even if the lists were changed without reading.
    return int(CurTabel->param("i_month").toInt());
}

int TForm27::shownYear() const {
    return int(CurTabel->param("i_year").toInt());
}

QString TForm27::sheetName() const {
    if (CurTabel == &H_Tabel7777) return QStringLiteral("Табель хоз. работ");
    if (CurTabel == &H_Tabel7778) return QStringLiteral("Табель ср. сдельная");
    if (CurTabel == &H_Tabel_all) return QStringLiteral("Общий табель");
    return QStringLiteral("Табель сделка");
}

QList<reports::SheetColumn> TForm27::sheetColumns() const {
    using K = reports::SheetColumn::Kind;
    // Columns hidden in the grid are left out of the sheet.
    const auto shown = [this](const char* field) {
        return DBGrid->column(DBGrid->columnOf(QString::fromLatin1(field))).visible;
    };
    QList<reports::SheetColumn> columns{
        {QStringLiteral("fio"), QStringLiteral("Фамилия И. О."), K::Text}};
    if (shown("s_night"))
        columns << reports::SheetColumn{QStringLiteral("s_night"), QString(), K::Text, 9};
    // The sheet gets as many day columns as the shown month has days: 29 for February 2024.
    const int days = QDate(shownYear(), shownMonth(), 1).daysInMonth();
    for (int d = 1; d <= days; ++d)
        columns << reports::SheetColumn{QStringLiteral("d%1").arg(d), QString::number(d), K::Hours,
                                        5.4};
    columns << reports::SheetColumn{QStringLiteral("i_time"), QStringLiteral("Итого (ч.)"),
                                    K::Count, 16}
            << reports::SheetColumn{QStringLiteral("f_price"), QStringLiteral("Итого (р.)"),
                                    K::Money, 21};
    // The general statement has no average_price column, so it is left out for that sheet.
    if (CurTabel != &H_Tabel_all && shown("average_price"))
        columns << reports::SheetColumn{QStringLiteral("average_price"), QStringLiteral("Час (р.)"),
                                        K::Price, 15};
    return columns;
}

reports::SheetTitle TForm27::sheetTitle() const {
    return {reports::readHeading(DataModule6->Control), sheetName(),
            timesheet::monthNames().value(shownMonth() - 1) + u' ' + QString::number(shownYear()) +
                QStringLiteral(" г.")};
}

void TForm27::Button2Click() {
    const reports::SheetTitle title = sheetTitle();
    // The print preview takes the rows straight from the query the grid shows.
    report::preview(reports::sheetLayout(title, sheetColumns()), *CurTabel,
                    report::Preview::ZoomMode::WholePage);
}

void TForm27::Button3Click() {
    const reports::SheetTitle title = sheetTitle();
    ui::ProgressCaption caption(Button3);
    // The export reports each written row, so the button shows how far it has gone.
    reports::exportSheet(title, sheetColumns(), report::QueryRows(*CurTabel),
                         reports::monthFileName(title.title, shownYear(), shownMonth()),
                         [&](int written, int total) { caption.show(written, total); });
}

void TForm27::Button4Click() {
    Form32->ShowHeading();
}
