/*
 * TForm25 lists one day's rows of accounts_dep.fatigue, joined with the worker, the product class
 * and the kind of work (operations from 7777 up). From that list the user adds, changes and
 * deletes entries, sees an entry's history and reprices the month's average piece-rate entries.
 * Reopen reads the list, the month's closed state, the production calendar and the month's
 * average-entry count in one exchange; showMonthState then enables or disables the write buttons.
 * Add and change go through timesheet::editEntry with a request built from the picker's day, the
 * shift and "Выходной", and afterEntry follows up on the result. Every write is passed shownLists,
 * so the list comes back with it, and a ChangeFollower re-reads the day when other copies change
 * it.
 */
#include "timesheet/household_list.h"

#include "data/change_history.h"
#include "data/data_module.h"
#include "data/rights.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "timesheet/closed_months.h"
#include "timesheet/entry_request.h"
#include "timesheet/household_writes.h"
#include "timesheet/production_calendar.h"
#include "timesheet/timesheet_locks.h"
#include "timesheet/timesheet_month.h"
#include "ui/busy_cursor.h"
#include "ui/change_follower.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/history_window.h"
#include "ui/lookup_combo.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

// Set to the newest window by the constructor.
TForm25* Form25 = nullptr;

TForm25::TForm25(QWidget* parent) : ui::Form(parent) {
    Form25 = this;
    setWindowTitle(QStringLiteral("Хоз. работы (25)"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // Both queries use the data module's connection ADO_DB.
    fatigue = std::make_unique<data::Query>(DataModule6->ADO_DB);
    averages = std::make_unique<data::Query>(DataModule6->ADO_DB);
    // the distinct rows ordered outside, where the name's sort keys can be computed
    fatigue->setSql(
        QStringLiteral(
            "select * from (select distinct vo.vid, p.fio, i.s_caption, (f.cnt*f.price) as summ,  "
            "f.*, case when f.i_holiday=0 then '' else '+' end as s_holiday, case when "
            "f.i_night=0 then '' else '+' end as s_night from accounts_dep.fatigue f, "
            "cmn_classifier.item i, accounts_dep.person p,accounts_dep.vid_oper vo, "
            "accounts_dep.oper o  where f.id_nom =i.id and p.id=f.id_p and vo.id = f.id_o and "
            "o.i_id >=7777 and o.vid >=7777 and f.d_date = :d_date) e order by ") +
        data::sql::byName(QStringLiteral("e.fio")) + QStringLiteral(", e.id"));
    // The grid reads fatigue through DataSource1, so closing or moving fatigue shows in the grid
    // at once.
    DataSource1.dataSet = fatigue.get();

    DBGrid1 = new ui::DBGrid(this);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    DBGrid1->addColumn("fio", QStringLiteral("ФИО"), 300);
    DBGrid1->addColumn("s_caption", QStringLiteral("Номенклатура"), 267);
    DBGrid1->addColumn("vid", QStringLiteral("Работа"), 156);
    DBGrid1->addColumn("price", QStringLiteral("Цена"), 80, right);
    DBGrid1->addColumn("cnt", QStringLiteral("Кол-во"), 64, right);
    DBGrid1->addColumn("summ", QStringLiteral("Итого"), 80, right);
    // Column indices follow the addColumn order: 3 is "price" and 5 is "summ"; a column added
    // before them would move these formats.
    DBGrid1->column(3).format = QStringLiteral("#0.00##"); // an hour's price keeps its 4 places
    DBGrid1->column(5).format = QStringLiteral("#0.00");   // what is paid: roubles, kopecks
    DBGrid1->addColumn("s_holiday", QStringLiteral("Вых."), 33, Qt::AlignCenter);
    DBGrid1->addColumn("s_night", QStringLiteral("Ноч."), 33, Qt::AlignCenter);
    DBGrid1->setDataSource(&DataSource1);

    Button5 = new QPushButton(QStringLiteral("Добавить"), this);
    Button6 = new QPushButton(QStringLiteral("Изменить"), this);
    Button7 = new QPushButton(QStringLiteral("Удалить"), this);
    Button1 = new QPushButton(QStringLiteral("Расчитать ср.сд."), this);
    HistoryButton = new QPushButton(QStringLiteral("История"), this);
    History = new ui::HistoryWindow(this);
    DTPcker1 = new QDateEdit(QDate::currentDate(), this);
    DTPcker1->setCalendarPopup(true);
    DTPcker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DTPcker1->setMinimumWidth(120);
    CBox1 = new QCheckBox(QStringLiteral("Выходной"), this);
    CBox1->setAutoFillBackground(true);
    CBox1->setBackgroundRole(QPalette::Window); // a check box fills with Button otherwise
    Button8 = new QPushButton(QStringLiteral("Выход"), this);
    // Enter belongs to the grid (change) and the date box; no button takes it
    for (QPushButton* b : {Button5, Button6, Button7, Button1, HistoryButton, Button8})
        b->setAutoDefault(false);
    setCancelButton(Button8);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);

    auto* bottom = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{Button5, Button6, Button7, Button1, HistoryButton, DTPcker1,
                                        CBox1})
        bottom->addWidget(w);
    bottom->addStretch();
    bottom->addWidget(Button8);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
    layout->addWidget(StatusBar1);
    setFixedSize(1080, 540);

    setTabOrder(DBGrid1, Button5);
    setTabOrder(Button5, Button6);
    setTabOrder(Button6, Button7);
    setTabOrder(Button7, Button1);
    setTabOrder(Button1, HistoryButton);
    setTabOrder(HistoryButton, DTPcker1);
    setTabOrder(DTPcker1, CBox1);
    setTabOrder(CBox1, Button8);

    // Enter, Insert and Delete on the grid become change, add and delete in eventFilter.
    DBGrid1->installEventFilter(this);
    // A double-click changes only while Button6 is enabled, that is on an open month and a role
    // that may change pay.
    connect(DBGrid1, &ui::DBGrid::dblClick, this, ui::guard([this] {
                if (Button6->isEnabled()) Button6Click();
            }));
    connect(Button5, &QPushButton::clicked, this, ui::guard([this] { Button5Click(); }));
    connect(Button6, &QPushButton::clicked, this, ui::guard([this] { Button6Click(); }));
    connect(Button7, &QPushButton::clicked, this, ui::guard([this] { Button7Click(); }));
    connect(HistoryButton, &QPushButton::clicked, this,
            ui::guard([this] { HistoryButtonClick(); }));
    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    // "Выход" runs Button4Click, which closes the form.
    connect(Button8, &QPushButton::clicked, this, ui::guard([this] { Button4Click(); }));
    connect(DTPcker1, &QDateEdit::dateChanged, this, ui::guard([this] { DTPcker1Change(); }));
    connect(CBox1, &QCheckBox::toggled, this, ui::guard([this] { CBox1Click(); }));
    // Run once by hand because toggled fires only on a change: the box starts with the colours and
    // font of its unticked state.
    CBox1Click();
    // Only a change that touches fatigue or the calendar table on the shown day counts; others
    // never re-read the list.
    OtherCopies = new ui::ChangeFollower(
        this, DataModule6->Changes,
        [this](const data::Change& c) {
            return c.touches(QStringLiteral("fatigue"), shown_) ||
                   c.touches(QString::fromLatin1(timesheet::CalendarTable), shown_);
        },
        [this](const QList<data::Change>& changes) {
            // Kept before the re-read, so the calendar's new verdict on the day can be compared
            // with the old one.
            const bool wasOff = shownOff_;
            // the calendar is read with the list
            ui::reopenKeeping(*fatigue, QStringLiteral("id"), DBGrid1, [this] { Reopen(); });
            // the day made a day off or a working day: "Выходной" follows; the user's own
            // tick on a day whose calendar did not change stays
            const bool calendar =
                std::any_of(changes.begin(), changes.end(), [&](const data::Change& c) {
                    return c.touches(QString::fromLatin1(timesheet::CalendarTable), shown_);
                });
            // Example: the calendar makes a shown Saturday a working day, shownOff_ goes from true
            // to false and "Выходной" unticks; a change to fatigue alone leaves the user's own
            // tick as it was.
            if (calendar && shownOff_ != wasOff) CBox1->setChecked(shownOff_);
        });
}

TForm25::~TForm25() = default;

void TForm25::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as a restore; only a show by the
    // program centres the window and focuses the grid.
    if (!event->spontaneous()) {
        ui::centreOnScreen(this);
        DBGrid1->setFocus();
    }
    ui::Form::showEvent(event);
}

bool TForm25::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain or keypad keys; with Ctrl, Shift or Alt the key goes on to the grid.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The key returns true even when the button is off, so the grid never gets Enter,
                // Insert or Delete.
                if (Button6->isEnabled()) ui::run([this] { Button6Click(); });
                return true;
            case Qt::Key_Insert:
                if (Button5->isEnabled()) ui::run([this] { Button5Click(); });
                return true;
            case Qt::Key_Delete:
                if (Button7->isEnabled()) ui::run([this] { Button7Click(); });
                return true;
            default:
                break;
            }
        }
    }
    return ui::Form::eventFilter(watched, event);
}

void TForm25::ShowOnDay(const QDate& day) {
    {
        // The blocker keeps dateChanged from running DTPcker1Change: the date moves without a
        // re-read here and without ticking "Выходной" from the calendar.
        const QSignalBlocker quiet(DTPcker1);
        DTPcker1->setDate(day);
    }
    ui::showModal(this);
}

void TForm25::Reopen() {
    // The row number is taken before close so the re-read list can return to it.
    const int rec = fatigue->recNo();
    fatigue->close();
    // shown_ is set first because the date parameter and all three statements below are built from
    // it.
    shown_ = DTPcker1->date();
    fatigue->setParam("d_date", QDateTime(shown_, QTime(0, 0)));
    // the day's entries, the month's state and whether the day is off in one exchange
    data::Query& control = DataModule6->Control;
    control.setSql(timesheet::closedStatement(shown_.year(), shown_.month()));
    data::Query& calendar = DataModule6->Calendar;
    calendar.setSql(timesheet::calendarStatement(shown_, shown_));
    averages->setSql(timesheet::averageEntriesStatement(shown_.year(), shown_.month()));
    // All four queries open in one exchange, so the list, the month's state, the calendar and the
    // count agree with each other.
    data::openTogether({fatigue.get(), &control, &calendar, averages.get()});
    data::ClosedOnExit closing{control};
    // Only the shown day is asked about, since the calendar statement was built for shown_ to
    // shown_.
    shownOff_ = timesheet::takeDaysOff(calendar).isOff(shown_);
    // after a deletion at the end the list stays at its end
    if (rec > 0 && !fatigue->isEmpty()) fatigue->setRecNo(qMin(rec, fatigue->recordCount()));
    showMonthState(timesheet::closedIn(control));
    // OtherCopies is still null until the constructor assigns it.
    if (OtherCopies) OtherCopies->done();
}

QList<data::Query*> TForm25::shownLists() {
    // The statement is set for shown_'s month so a write's re-read counts the month the list
    // shows.
    averages->setSql(timesheet::averageEntriesStatement(shown_.year(), shown_.month()));
    return {fatigue.get(), averages.get()};
}

void TForm25::showMonthState(bool closed) {
    // Only the four write buttons depend on the month; HistoryButton stays enabled on a closed
    // month.
    for (QPushButton* b : {Button5, Button6, Button7, Button1})
        b->setEnabled(!closed && data::mayChangePay()); // as the role allows on an open month
    if (closed)
        StatusBar1->showMessage(QStringLiteral("%1 закрыт: хоз. работы этого месяца не "
                                               "изменяются.")
                                    .arg(timesheet::monthTitle(shown_.year(), shown_.month())));
    else
        StatusBar1->clearMessage();
}

void TForm25::FormActivate() {
    // back from the entry window the list keeps its row; another day starts at the top
    if (shown_ != DTPcker1->date()) fatigue->close();
    Reopen();
    // Each activation starts again from shift 1.
    EntrySmena = 1;
}

void TForm25::DTPcker1Change() {
    // Closed first so the old day's row is not carried to the new day.
    fatigue->close();
    Reopen();
    // a holiday ticks it as a weekend does; the user may still untick it
    CBox1->setChecked(shownOff_);
}

// Ticked, the box turns red and bold; unticked, it takes the form's Button colour back.
void TForm25::CBox1Click() {
    const bool on = CBox1->isChecked();
    QPalette p = CBox1->palette();
    p.setColor(QPalette::Window, on ? QColor(255, 0, 0) : palette().color(QPalette::Button));
    CBox1->setPalette(p);
    QFont f = CBox1->font();
    f.setBold(on);
    CBox1->setFont(f);
}

timesheet::EntryRequest TForm25::entryRequest() {
    // No entry means a new one; Button6Click fills entry with the current row.
    return {.day = DTPcker1->date(),
            .shift = EntrySmena,
            .holiday = CBox1->isChecked(),
            .entry = std::nullopt,
            .shown = shownLists()};
}

void TForm25::afterEntry(const timesheet::EntryWritten& written) {
    // When no answer came back from the server, the list is read again rather than trusted.
    if (written.answerLost) Reopen();
    // the changed entry may have moved in the list's order
    if (written.changed()) fatigue->locate(QStringLiteral("id"), written.id);
}

void TForm25::Button5Click() {
    if (!data::mayChangePay()) return; // its keys and the double-click too
    afterEntry(timesheet::editEntry(entryRequest()));
}

void TForm25::Button6Click() {
    if (!data::mayChangePay()) return; // its keys and the double-click too
    timesheet::EntryRequest request = entryRequest();
    timesheet::ShownEntry& e = request.entry.emplace();
    // The fields come from the current row before the window opens, so the window starts from what
    // the user saw; seen lets the save detect another user's change since then.
    if (fatigue->active() && !fatigue->isEmpty()) {
        e.id = fatigue->asInt("id");
        e.worker = fatigue->asInt("id_p");
        e.workerName = fatigue->asText("fio").trimmed();
        e.productClass = fatigue->asInt("id_nom");
        e.className = fatigue->asText("s_caption");
        e.kind = fatigue->asInt("id_o");
        e.hours = fatigue->asText("cnt");
        e.night = fatigue->asInt("i_night") != 0;
        e.seen = timesheet::seenEntry(*fatigue);
    }
    afterEntry(timesheet::editEntry(request));
}

void TForm25::Button7Click() {
    if (!data::mayChangePay()) return; // its keys and the double-click too
    if (!fatigue->active() || fatigue->isEmpty()) return;
    // what the user decides on: an entry another user changed meanwhile is left alone
    const data::SeenRow seen = timesheet::seenEntry(*fatigue);
    const qint64 id = fatigue->asInt("id");
    if (!ui::askYesNo(timesheet::entryDeletionQuestion(*fatigue), QStringLiteral("Удаление"),
                      QMessageBox::No))
        return;
    // deleteEntry fills closed, which savedText uses for the error text.
    timesheet::ClosedMonth closed;
    const int rec = fatigue->recNo();
    // the list comes back with the deletion
    const timesheet::Saved done =
        timesheet::deleteEntry(DataModule6->Control, id, seen, &closed, shownLists());
    // with the server away the list is read again once it is back (data/lost_writes.h)
    if (timesheet::isAnswerLost(done) && done != timesheet::Saved::LostUnknown) Reopen();
    // after a deletion at the end the list stays at its end
    if (rec > 0 && !fatigue->isEmpty()) fatigue->setRecNo(qMin(rec, fatigue->recordCount()));
    // Any result but Written is reported, the lost-answer cases included.
    if (done != timesheet::Saved::Written) ui::error(timesheet::savedText(done, closed));
}

void TForm25::Button1Click() {
    if (!data::mayChangePay()) return; // its keys and the double-click too
    const QDate day = DTPcker1->date();
    const QString caption = QStringLiteral("Расчет ср.сд.");
    // as read with the list; the pricing says what it priced
    const int entries = averages->active() && shown_ == day
                            ? int(averages->asInt(QStringLiteral("cnt")))
                            : timesheet::averageEntries(DataModule6->Control, day.year(),
                                                        day.month());
    // Nothing to price: the user is told so and no question is asked.
    if (entries == 0) {
        ui::message(QStringLiteral("В этом месяце нет записей среднесдельной работы."), caption,
                    QMessageBox::Information);
        return;
    }
    // every entry of the month gets a new price: the user says so first
    if (!ui::askYesNo(QStringLiteral("Пересчитать цены %1 ср.сд. за %2?")
                          .arg(data::text::counted(entries, {"записи", "записей", "записей"}),
                               timesheet::monthTitle(day.year(), day.month()).toLower()),
                      caption))
        return;
    timesheet::AveragePricing pricing;
    // Stays Written unless the pricing refuses; the pricing writes into it.
    timesheet::Saved refused = timesheet::Saved::Written;
    {
        // The busy cursor lasts only while the month is being priced, not while the result is
        // shown.
        ui::BusyCursor busy;
        // the list comes back with the prices
        pricing = timesheet::priceAverageEntries(DataModule6->Control, day.year(), day.month(),
                                                 &refused, shownLists());
    }
    if (refused != timesheet::Saved::Written)
        ui::error(timesheet::savedText(refused, {day.year(), day.month()}));
    else if (pricing.priced == 0) // deleted by another user meanwhile
        ui::message(QStringLiteral("В этом месяце нет записей среднесдельной работы."), caption,
                    QMessageBox::Information);
    else
        ui::message(timesheet::averagePricingText(pricing, day.year(), day.month()), caption,
                    QMessageBox::Information);
}

void TForm25::Button4Click() {
    closeForm();
}

void TForm25::HistoryButtonClick() {
    // Nothing is shown when the list is closed or empty.
    if (!fatigue->active() || fatigue->isEmpty()) return;
    data::Query history(DataModule6->ADO_DB);
    // The history is read for the current row's id in the fatigue table; the window's title names
    // the worker and the shown day.
    data::setRowHistory(history, QStringLiteral("fatigue"), fatigue->asInt("id"));
    history.open();
    History->showEntries(QStringLiteral("История записи: %1, %2")
                            .arg(fatigue->asText("fio").trimmed(),
                                 data::text::date(shown_)),
                        data::historyEntries(history));
}
