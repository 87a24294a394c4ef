/*
 * Adds or changes one household or average-pay entry. The user picks a worker and a product class
 * through entryPicks, a kind of work whose norm price comes from type_work, the hours and the
 * night flag, and ShowPrice shows the hour's price and the sum as they would be saved. Edit fills
 * the window from an EntryRequest, opens type_work (together with a new entry's key when none is
 * kept), shows the window modally, then closes type_work and returns written_, which Button1Click
 * fills. Tag, IdP, IdNom, EntryId and Seen carry the request's state from Edit to the save.
 */
#include "timesheet/household_entry.h"

#include "data/data_module.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "timesheet/household_writes.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/input_check.h"
#include "ui/lookup_combo.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

TForm24* Form24 = nullptr;

namespace {

// The typed hours; an empty box is 0, digits beyond any count of hours are the largest number.
qint64 typedHours(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    // "12" gives 12 and "-3" parses as -3. An empty or non-numeric box fails both tests and gives
    // 0. A digit string too long for qint64 fails the parse but matches the pattern, so it gives
    // the largest value.
    const qint64 n = t.toLongLong(&ok);
    if (ok) return n;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(t).hasMatch() ? std::numeric_limits<qint64>::max() : 0;
}

// The factors of the price of an hour beside the kind's norm price, as hourPrice applies them.
QString factorsText(bool holiday, bool night) {
    // Both flags give "× 2 (выходной) × 1,2 (ночные)", and neither gives an empty text.
    QStringList parts;
    if (holiday) parts << QStringLiteral("× 2 (выходной)");
    if (night) parts << QStringLiteral("× 1,2 (ночные)");
    return parts.join(u' ');
}

} // namespace

TForm24::TForm24(QWidget* parent) : ui::Form(parent) {
    Form24 = this;
    ui::markEditor(this);
    setWindowTitle(QStringLiteral("Хоз. работы/среднесдельная (24)"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    type_work = std::make_unique<data::Query>(DataModule6->ADO_DB);
    // Only kinds 7777 and 7778 are listed, each with its norm price. summ scales by the parameter
    // cnt, which is bound to 0 here and again in Edit.
    type_work->setSql(QStringLiteral(
        "select vo.id, vo.vid, n.price, (n.price*:cnt) as summ from accounts_dep.vid_oper vo,"
        "accounts_dep.norm n, accounts_dep.oper o  where n.o_id =o.id and o.vid=vo.id and "
        "(vo.id = 7777 or vo.id = 7778)"));
    type_work->setParam("cnt", 0);

    GroupBox1 = new QGroupBox(QStringLiteral("Закрыто мастером"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Button3 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    Button4 = new QPushButton(QStringLiteral("..."), GroupBox1);
    cb_type_work = new ui::DBLookupComboBox(GroupBox1);
    cb_type_work->setListSource(type_work.get(), QStringLiteral("id"), QStringLiteral("vid"));
    cb_type_work->setMinimumWidth(130);
    // The hours box starts at "0" and takes at most four characters.
    Edit6 = new QLineEdit(QStringLiteral("0"), GroupBox1);
    ui::wholeNumberBox(Edit6);
    Edit6->setMaxLength(4);
    Edit6->setFixedWidth(50);
    DBEdit1 = new QLineEdit(GroupBox1);
    DBEdit2 = new QLineEdit(GroupBox1);
    // The price and sum boxes are disabled because they only show what ShowPrice computes.
    for (QLineEdit* e : {DBEdit1, DBEdit2}) {
        e->setEnabled(false);
        e->setFixedWidth(80);
        e->setAlignment(Qt::AlignRight);
    }
    lb_factors = new QLabel(GroupBox1);
    lb_factors->setTextFormat(Qt::PlainText);
    // room for both factors from the start: the window keeps its size when they change
    lb_factors->setMinimumWidth(
        lb_factors->fontMetrics().horizontalAdvance(factorsText(true, true)) + 4);
    CBox1 = new QCheckBox(QStringLiteral("Ночные"), GroupBox1);
    Button1 = new QPushButton(QStringLiteral("Записать"), this);
    Button6 = new QPushButton(QStringLiteral("Выход"), this);

    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus); // Tab goes to the "..." buttons
        e->setMinimumWidth(300);
    }
    for (QPushButton* b : {Button3, Button4}) {
        b->setFixedWidth(32);
        b->setAutoDefault(false);
    }
    Button3->setToolTip(QStringLiteral("Выбор работника"));
    Button4->setToolTip(QStringLiteral("Выбор номенклатуры"));

    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, GroupBox1);
        l->setBuddy(buddy);
        return l;
    };
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(cb_type_work, 1);
    kindRow->addWidget(Edit6);
    kindRow->addWidget(label(QStringLiteral("ч.    Цена"), Edit6));
    kindRow->addWidget(DBEdit1);
    kindRow->addWidget(lb_factors);
    kindRow->addWidget(new QLabel(QStringLiteral("р.    Сумма"), GroupBox1));
    kindRow->addWidget(DBEdit2);
    auto* g = new QGridLayout(GroupBox1);
    g->addWidget(label(QStringLiteral("ФИО"), Button3), 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(Button3, 0, 2);
    g->addWidget(label(QStringLiteral("Номенклатура"), Button4), 1, 0);
    g->addWidget(Edit2, 1, 1);
    g->addWidget(Button4, 1, 2);
    g->addLayout(kindRow, 2, 0, 1, 3);
    g->addWidget(CBox1, 3, 0, 1, 3);
    layOutWithButtons(GroupBox1, {Button1, Button6});
    // With a fixed-size layout the window takes its layout's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(Button3, Button4);
    setTabOrder(Button4, cb_type_work);
    setTabOrder(cb_type_work, Edit6);
    setTabOrder(Edit6, CBox1);
    setTabOrder(CBox1, Button1);
    setTabOrder(Button1, Button6);

    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, ui::guard([this] { Button4Click(); }));
    connect(Button6, &QPushButton::clicked, this, ui::guard([this] { Button6Click(); }));
    connect(cb_type_work, &QComboBox::currentIndexChanged, this,
            ui::guard([this] { cb_type_workChange(); }));
    connect(Edit6, &QLineEdit::textChanged, this, ui::guard([this] { ShowPrice(); }));
    connect(CBox1, &QCheckBox::toggled, this, ui::guard([this] { ShowPrice(); }));
}

TForm24::~TForm24() = default;

void TForm24::showEvent(QShowEvent* event) {
    // Only a show asked for by the program centres the window and focuses the worker button; a
    // spontaneous show, as a restore from the window system, leaves it alone.
    if (!event->spontaneous()) {
        ui::centreOnScreen(this);
        Button3->setFocus();
    }
    ui::Form::showEvent(event);
}

void TForm24::FormActivate() {
    cb_type_workChange();
}

void TForm24::cb_type_workChange() {
    // the list's row follows the chosen kind, as its price does
    const QVariant kind = cb_type_work->keyValue();
    // Locating moves type_work's current row to the chosen kind, so ShowPrice and the save read
    // that kind's price.
    if (type_work->active() && !kind.isNull()) type_work->locate(QStringLiteral("id"), kind);
    ShowPrice();
}

void TForm24::ShowPrice() {
    // Without an open, non-empty list and a chosen kind, all three price fields are cleared rather
    // than left showing a previous kind.
    const bool chosen =
        type_work->active() && !type_work->isEmpty() && !cb_type_work->keyValue().isNull();
    if (!chosen) {
        DBEdit1->clear();
        lb_factors->clear();
        DBEdit2->clear();
        return;
    }
    const bool holiday = request_.holiday;
    const bool night = CBox1->isChecked();
    const double norm = type_work->asFloat(QStringLiteral("price"));
    // The hours shown are capped at 9999, so a typed overflow that typedHours turns into the
    // maximum still gives a finite sum.
    const qint64 hours = qMin<qint64>(typedHours(Edit6->text()), 9999);
    // The norm price is shown rounded to four places.
    DBEdit1->setText(data::sql::general(data::sql::round4(norm)));
    lb_factors->setText(factorsText(holiday, night));
    // the same price and the same product the list shows once the entry is saved
    DBEdit2->setText(data::text::masked(double(hours) * timesheet::hourPrice(norm, holiday, night),
                                        QStringLiteral("#0.00")));
}

timesheet::EntryPicks& timesheet::entryPicks() {
    // One instance is kept for the whole program and built on the first call.
    static EntryPicks picks;
    return picks;
}

void TForm24::Button3Click() {
    // Without an installed picker the button does nothing, and a picker that returns no worker
    // leaves the current choice in place.
    if (!timesheet::entryPicks().worker) return;
    if (const auto worker = timesheet::entryPicks().worker()) {
        Edit1->setText(worker->caption);
        IdP = worker->id;
        Button4->setFocus();
    }
}

void TForm24::Button4Click() {
    if (!timesheet::entryPicks().productClass) return;
    if (const auto picked = timesheet::entryPicks().productClass()) {
        IdNom = picked->id;
        Edit2->setText(picked->caption);
        cb_type_work->setFocus();
    }
}

void TForm24::Button6Click() {
    closeForm();
}

void TForm24::Button1Click() {
    const QVariant kind = cb_type_work->keyValue();
    // The locate also makes sure the price read below belongs to the chosen kind.
    if (IdNom == 0 || IdP == 0 || kind.isNull() || !type_work->active() ||
        !type_work->locate(QStringLiteral("id"), kind)) {
        ui::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    timesheet::HouseholdEntry entry;
    entry.worker = IdP;
    entry.productClass = IdNom;
    entry.kind = kind.toInt();
    // The hours here are not capped as in ShowPrice; checkEntry judges them.
    entry.hours = typedHours(Edit6->text());
    entry.holiday = request_.holiday;
    entry.night = CBox1->isChecked();
    // The saved price already includes the holiday and night factors shown beside the norm.
    entry.price = timesheet::hourPrice(type_work->asFloat(QStringLiteral("price")), entry.holiday,
                                       entry.night);
    if (const QString problem = timesheet::checkEntry(entry); !problem.isEmpty()) {
        ui::error(problem);
        return;
    }
    // a change keeps the entry's day, which was asked about when it was added
    if (Tag == ui::NewRow && !ui::confirmFarDate(request_.day)) return;

    data::Query& control = DataModule6->Control;
    timesheet::ClosedMonth closed;
    int dayHours = -1;
    // the list comes back with the write, as it is after it
    const QList<data::Query*>& shown = request_.shown;
    const timesheet::Saved saved =
        Tag == ui::NewRow
            ? timesheet::addEntry(control, entry, request_.day, request_.shift, &closed, &dayHours,
                                  shown)
            : timesheet::changeEntry(control, EntryId, entry, Seen, &closed, &dayHours, shown);
    // Every result is recorded, including refusals, so the list learns the last save's outcome.
    written_.saved = saved;
    // with the server away the list is read again once it is back (data/lost_writes.h): a
    // failed reading now would only hide what the user is told of the write
    if (timesheet::isAnswerLost(saved) && saved != timesheet::Saved::LostUnknown)
        written_.answerLost = true;
    // After an error the window stays open, except when the entry is gone or the save still counts
    // as written; in those cases it closes.
    if (saved != timesheet::Saved::Written) {
        ui::error(timesheet::savedText(saved, closed, dayHours));
        if (saved == timesheet::Saved::EntryChanged) {
            // the list shows the other user's change; the next "Записать" saves over it
            Seen = timesheet::currentEntry(control, EntryId);
            return;
        }
        // an entry deleted meanwhile cannot be saved; the rest can be chosen anew
        if (saved != timesheet::Saved::EntryGone && !timesheet::isWritten(saved)) return;
    }
    closeForm();
}

timesheet::EntryWritten TForm24::Edit(const timesheet::EntryRequest& request) {
    request_ = request;
    // The result of a previous use is cleared, so a window opened and left without saving returns
    // nothing saved.
    written_ = {};
    const timesheet::ShownEntry none;
    // A new entry is filled from a default ShownEntry: empty names, ids of 0 and no night flag.
    const timesheet::ShownEntry& e = request.entry ? *request.entry : none;
    Tag = request.entry ? ui::ChangeRow : ui::NewRow;
    Edit1->setText(e.workerName);
    Edit2->setText(e.className);
    Edit6->setText(request.entry ? e.hours : QStringLiteral("0"));
    IdP = e.worker;
    IdNom = e.productClass;
    EntryId = e.id;
    written_.id = e.id;
    Seen = e.seen;
    // A new entry starts on the Household kind, and a changed one keeps its own kind.
    cb_type_work->setKeyValue(request.entry ? e.kind : QVariant(int(timesheet::Household)));
    // a changed entry's flag decides its timesheet row and stays
    CBox1->setChecked(e.night);
    // The night flag can be set only on a new entry.
    CBox1->setEnabled(!request.entry);
    type_work->setParam("cnt", 0);
    // a new entry's key comes with the kinds of work, so that its save is one exchange
    data::Query& key = DataModule6->Control;
    {
        // ClosedOnExit closes the key query when this block ends, after any key has been kept.
        data::ClosedOnExit closing{key};
        // When no key is kept, the key statement and the kinds of work are opened together, and
        // the key is then kept for the save.
        if (Tag == ui::NewRow && !timesheet::entryKeyKept(DataModule6->ADO_DB)) {
            timesheet::setEntryKeyStatement(key);
            data::openTogether({type_work.get(), &key});
            timesheet::keepEntryKey(key);
        } else {
            type_work->open();
        }
    }
    ShowPrice();
    ui::showModal(this);
    // type_work is open only while the window is shown.
    type_work->close();
    return written_;
}

timesheet::EntryWritten timesheet::editEntry(const EntryRequest& request) {
    // The window used is the one Form24 points at, the last TForm24 built.
    return Form24->Edit(request);
}
