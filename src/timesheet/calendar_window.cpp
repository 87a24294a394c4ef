/*
 * Shows one year of the production calendar as a grid of twelve months by 31 days, marked and
 * coloured from the days off read for that year, and lets a user with full rights set the facts of
 * the chosen day or load a whole year from a CSV file. A change of year, or FormActivate, runs
 * readYear, which reloads daysOff_ from DataModule6->Calendar, repaints every cell and the norm
 * label, then calls showDay. Moving the current cell also runs showDay, which fills the day label
 * and the four check boxes from daysOff_. present_, set in FormActivate, gates both writing and
 * loading, and each write is followed by readYear so the grid shows what was stored.
 */
#include "timesheet/calendar_window.h"

#include "data/data_module.h"
#include "data/rights.h"
#include "timesheet/calendar_file.h"
#include "timesheet/closed_months.h"
#include "timesheet/timesheet_month.h"
#include "ui/busy_cursor.h"
#include "ui/dialogs.h"
#include "ui/file_dialog.h"
#include "ui/guard.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

TForm29* Form29 = nullptr;

namespace {
// The holiday fill is darker than a plain day off, moved working days are green, and NoDayFill
// greys the cells of dates a month lacks.
const QColor OffFill(255, 215, 215);
const QColor HolidayFill(255, 160, 160);
const QColor MovedWorkFill(210, 240, 210);
const QColor NoDayFill(200, 200, 200);
const QColor OffText(200, 0, 0);
} // namespace

TForm29::TForm29(QWidget* parent) : ui::Form(parent) {
    // Form29 is pointed at this window as it is built.
    Form29 = this;
    setWindowTitle(QStringLiteral("Производственный календарь (29)"));
    resize(1000, 520);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    SpinEdit1 = new QSpinBox(content);
    SpinEdit1->setRange(2000, 2100);
    // The spin box clamps the current year into 2000–2100.
    SpinEdit1->setValue(QDate::currentDate().year());
    auto* yearLabel = new QLabel(QStringLiteral("&Год:"), content);
    yearLabel->setBuddy(SpinEdit1);
    Label1 = new QLabel(content);
    top->addWidget(yearLabel);
    top->addWidget(SpinEdit1);
    top->addSpacing(20);
    top->addWidget(Label1, 1);
    layout->addLayout(top);

    // Row m is month m+1 and column d is day d+1; cells with no date, such as 31 April, are greyed
    // and disabled in readYear rather than removed.
    Grid1 = new QTableWidget(12, 31, content);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setVerticalHeaderLabels(timesheet::monthNames());
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    Grid1->setHorizontalHeaderLabels(days);
    Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grid1->horizontalHeader()->setMinimumSectionSize(22);
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int m = 0; m < 12; ++m)
        for (int d = 0; d < 31; ++d) {
            // Each cell item is made once here. readYear only changes the text, colours, font and
            // flags of these items, so Grid1->item always finds one.
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            Grid1->setItem(m, d, cell);
        }
    layout->addWidget(Grid1, 1);

    auto* legend = new QLabel(QStringLiteral("П — нерабочий праздничный день, В — выходной, Р — "
                                             "рабочий день, перенесенный с выходного, 7 — "
                                             "сокращенный день (7 часов)"),
                              content);
    legend->setWordWrap(true);
    layout->addWidget(legend);

    auto* day = new QGridLayout;
    Label2 = new QLabel(content);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    CheckBox1 = new QCheckBox(QStringLiteral("&Нерабочий праздничный день"), content);
    CheckBox2 = new QCheckBox(QStringLiteral("&Выходной, перенесенный с другой даты"), content);
    CheckBox3 = new QCheckBox(QStringLiteral("&Рабочий день, перенесенный с выходного"), content);
    CheckBox4 =
        new QCheckBox(QStringLiteral("&Сокращенный предпраздничный день (на 1 час)"), content);
    day->addWidget(Label2, 0, 0, 1, 2);
    day->addWidget(CheckBox1, 1, 0);
    day->addWidget(CheckBox2, 2, 0);
    day->addWidget(CheckBox3, 1, 1);
    day->addWidget(CheckBox4, 2, 1);
    layout->addLayout(day);

    Button1 = new QPushButton(QStringLiteral("&Записать"), this);
    Button2 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button3 = new QPushButton(QStringLiteral("З&агрузить год…"), this);
    Button3->setAutoDefault(false);
    Button3->setToolTip(QStringLiteral("Загрузить календарь года из файла CSV (дата;вид дня)"));
    layOutWithButtons(content, {Button1, Button3, Button2});
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Календарь года из файла"));
    ui::useRussianFileDialog(OpenDialog1);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters(
        {QStringLiteral("Календарь CSV (*.csv)"), QStringLiteral("Все файлы (*)")});
    setTabOrder(SpinEdit1, Grid1);
    setTabOrder(Grid1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, CheckBox4);
    setTabOrder(CheckBox4, Button1);
    setTabOrder(Button1, Button3);
    setTabOrder(Button3, Button2);

    connect(SpinEdit1, &QSpinBox::valueChanged, this, ui::guard([this] { SpinEdit1Change(); }));
    connect(Grid1, &QTableWidget::currentCellChanged, this, ui::guard([this] { Grid1Change(); }));
    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guard([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
}

void TForm29::ShowOn(const QDate& day) {
    {
        // With signals blocked, the change of year reads nothing here. chooseDay then finds the
        // year already equal and only moves the current cell before the window is shown modally.
        const QSignalBlocker quiet(SpinEdit1);
        SpinEdit1->setValue(day.year());
    }
    chooseDay(day);
    ui::showModal(this);
}

void TForm29::FormActivate() {
    // Whether the calendar table exists is checked on each activation, and it decides the norm
    // label and whether anything may be written.
    present_ = timesheet::hasCalendar(DataModule6->Control);
    readYear();
    Grid1->setFocus();
}

QDate TForm29::chosenDay() const {
    // Without a current cell the row or column is -1, giving a null date. Row 1 with column 29
    // asks for 30 February, and QDate makes that invalid, so callers test isValid.
    const int m = Grid1->currentRow(), d = Grid1->currentColumn();
    if (m < 0 || d < 0) return {};
    return QDate(SpinEdit1->value(), m + 1, d + 1);
}

void TForm29::chooseDay(const QDate& day) {
    if (day.year() != SpinEdit1->value()) {
        // setValue signals SpinEdit1Change, which rereads the grid only while the window is
        // visible.
        SpinEdit1->setValue(day.year()); // reads the year when shown
    }
    Grid1->setCurrentCell(day.month() - 1, day.day() - 1);
    // showDay is called directly because setting the cell that is already current emits no
    // currentCellChanged.
    showDay();
}

void TForm29::SpinEdit1Change() {
    if (isVisible()) readYear();
}

void TForm29::readYear() {
    ui::BusyCursor busy;
    const int year = SpinEdit1->value();
    const QDate first(year, 1, 1), last(year, 12, 31);
    // The whole year is read in one call, and the cells and the norm below are all taken from this
    // copy.
    daysOff_ = timesheet::readDaysOff(DataModule6->Calendar, first, last);
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d) {
            QTableWidgetItem* cell = Grid1->item(m - 1, d - 1);
            const QDate date(year, m, d);
            QString text;
            QColor fill, ink;
            // A date the month lacks, as 2026-02-30, gets the grey fill, no text and no flags, so
            // it cannot be chosen.
            if (!date.isValid()) {
                fill = NoDayFill;
            } else {
                const timesheet::CalendarDay f = daysOff_.facts(date);
                const bool off = daysOff_.isOff(date);
                // Holiday wins over day off, which wins over moved work. For example, a Saturday
                // worked and shortened (movedWork and shortened, not off) shows "Р7" on green,
                // while a shortened plain weekday shows "7" with no fill.
                if (f.holiday) {
                    text = QStringLiteral("П");
                    fill = HolidayFill;
                } else if (off) {
                    text = QStringLiteral("В");
                    fill = OffFill;
                } else if (f.movedWork) {
                    text = f.shortened ? QStringLiteral("Р7") : QStringLiteral("Р");
                    fill = MovedWorkFill;
                } else if (f.shortened) {
                    text = QStringLiteral("7");
                }
                // Every day off, holidays included, gets red ink on top of its fill.
                if (off) ink = OffText;
                QFont font = Grid1->font();
                font.setBold(f.movedOff || f.movedWork); // moved days stand out
                cell->setFont(font);
            }
            cell->setText(text);
            // Cells are reused across years, so an invalid colour sets the default brush and
            // clears what the previous year painted.
            cell->setBackground(fill.isValid() ? QBrush(fill) : QBrush());
            cell->setForeground(ink.isValid() ? QBrush(ink) : QBrush());
            cell->setFlags(date.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                          : Qt::NoItemFlags);
        }
    // The norm counts the working days and hours of 1 January to 31 December as daysOff_ has them.
    const timesheet::DaysOff::Norm norm = daysOff_.norm(first, last);
    Label1->setText(present_ ? QStringLiteral("Рабочих дней: %1, часов при 40-часовой неделе: %2")
                                   .arg(norm.days)
                                   .arg(norm.hours)
                             : timesheet::noCalendarText());
    // Wrapping is turned on only for the longer no-calendar text.
    Label1->setWordWrap(!present_);
    // The chosen cell's facts may differ in the new year or after a write, so the day panel is
    // refilled.
    showDay();
}

void TForm29::Grid1Change() {
    showDay();
}

void TForm29::showDay() {
    const QDate day = chosenDay();
    const timesheet::CalendarDay f = daysOff_.facts(day);
    // Writing the day needs the table, a real date and the full role. Button3 below needs only the
    // first and last, since a load does not depend on the chosen cell.
    const bool writable = present_ && day.isValid() && data::role() == data::Role::Full;
    Label2->setText(
        day.isValid()
            ? QLocale(QLocale::Russian).toString(day, QStringLiteral("dddd, d MMMM yyyy")) +
                  (daysOff_.isOff(day)
                       ? QStringLiteral(": выходной")
                       : QStringLiteral(": рабочий, %1 ч.").arg(daysOff_.hours(day)))
            : QString());
    const std::pair<QCheckBox*, bool> boxes[] = {{CheckBox1, f.holiday},
                                                 {CheckBox2, f.movedOff},
                                                 {CheckBox3, f.movedWork},
                                                 {CheckBox4, f.shortened}};
    // Every box takes the day's fact and the same writable state, so nothing stays enabled for a
    // non-date cell.
    for (const auto& [box, on] : boxes) {
        box->setChecked(on);
        box->setEnabled(writable);
    }
    Button1->setEnabled(writable);
    Button3->setEnabled(present_ && data::role() == data::Role::Full);
}

void TForm29::Button1Click() {
    const QDate day = chosenDay();
    if (!day.isValid()) return;
    // The day is built only from the four boxes, so what is written is exactly what they show.
    timesheet::CalendarDay f;
    f.day = day;
    f.holiday = CheckBox1->isChecked();
    f.movedOff = CheckBox2->isChecked();
    f.movedWork = CheckBox3->isChecked();
    f.shortened = CheckBox4->isChecked();
    const timesheet::CalendarWrite done = timesheet::setCalendarDay(DataModule6->Control, f);
    // The year is reread before the message, so the grid shows the stored state whether the write
    // went through or was refused.
    readYear();
    if (!done.written)
        ui::message(done.refusal, QStringLiteral("Производственный календарь"),
                    QMessageBox::Warning);
    Grid1->setFocus();
}

void TForm29::Button2Click() {
    closeForm();
}

void TForm29::Button3Click() {
    const QString caption = QStringLiteral("Производственный календарь");
    // The result is reset first so that an acceptance left from an earlier showing does not pass
    // as one now.
    OpenDialog1->setResult(QDialog::Rejected);
    ui::showModal(OpenDialog1);
    if (OpenDialog1->result() != QDialog::Accepted) return;
    // value(0) gives an empty path when nothing was selected, which ends the load quietly.
    const QString path = OpenDialog1->selectedFiles().value(0);
    if (path.isEmpty()) return;
    QString error;
    const std::optional<timesheet::CalendarFile> file = timesheet::readCalendarFile(path, &error);
    if (!file) {
        ui::message(QStringLiteral("Файл не загружен, календарь не изменен.\n") + error, caption,
                    QMessageBox::Warning);
        return;
    }
    timesheet::CalendarLoad load;
    {
        ui::BusyCursor busy;
        // The year compared is the file's year, not the one in the spin box, so a file for another
        // year is planned against its own dates.
        const timesheet::DaysOff now = timesheet::readDaysOff(
            DataModule6->Calendar, QDate(file->year, 1, 1), QDate(file->year, 12, 31));
        // Changes falling in closed months go to load.skipped instead of load.changes.
        load =
            timesheet::planCalendarLoad(*file, now, timesheet::closedMonths(DataModule6->Control));
    }
    // With nothing to change, any skipped days are still reported so the user sees why the file
    // made no difference.
    if (load.changes.isEmpty()) {
        QString text = QStringLiteral("Календарь на %1 год уже такой, как в файле: изменений нет.")
                           .arg(load.year);
        if (!load.skipped.isEmpty()) text += QStringLiteral("\n\n") + timesheet::skippedText(load);
        ui::message(text, caption, QMessageBox::Information);
        return;
    }
    // Nothing is written unless the user accepts the listed changes.
    if (!ui::askYesNo(timesheet::loadQuestion(load), caption)) return;
    timesheet::CalendarWrite done;
    {
        ui::BusyCursor busy;
        done = timesheet::writeCalendarLoad(DataModule6->Control, load);
    }
    {
        const QSignalBlocker quiet(SpinEdit1);
        // The grid moves to the loaded year with signals blocked, so readYear below runs once.
        SpinEdit1->setValue(load.year);
    }
    // The reread happens before either message, whether the load was written or refused.
    readYear();
    if (!done.written) {
        ui::message(done.refusal, caption, QMessageBox::Warning);
        return;
    }
    QString text = QStringLiteral("Календарь на %1 год загружен: изменено дней — %2.")
                       .arg(load.year)
                       .arg(load.changes.size());
    if (!load.skipped.isEmpty()) text += QStringLiteral("\n\n") + timesheet::skippedText(load);
    ui::message(text, caption, QMessageBox::Information);
}
