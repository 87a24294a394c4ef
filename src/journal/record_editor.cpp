/*
 * Runs the dialog that adds, changes or repeats one journal record of a shift. openForNew,
 * openForChange and openForRepeat fill its boxes and hidden ids, then show it modally. The user
 * picks a worker in Edit1 and an operation in Edit2 by Enter, Tab, F4 or a click, and showSum and
 * Recompute keep the prices and the sum in step with what is typed. Save checks the input through
 * readInput, then writes through journal::addRecord or journal::changeRecord on DataModule6's
 * Control query and puts the result into the shift's shown query. Button1 then closes the window;
 * Button5 keeps the worker for the next record.
 */
#include "journal/record_editor.h"

#include "data/data_module.h"
#include "data/sql_text.h"
#include "timesheet/timesheet_table.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/input_check.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <cmath>

// Set by the constructor, so it points at the most recently built editor.
TForm11* Form11 = nullptr;

using data::sql::general;
using data::sql::integer;
using data::sql::round4;

TForm11::TForm11(QWidget* parent) : ui::Form(parent) {
    Form11 = this;
    ui::markEditor(this);
    setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
    GroupBox1 = new QGroupBox(QStringLiteral("Закрыто мастером"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Button3 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    Button4 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Edit3 = new QLineEdit(GroupBox1);
    Edit6 = new QLineEdit(QStringLiteral("0"), GroupBox1);
    Label6 = new QLabel(QStringLiteral("Цвет"), GroupBox1);
    Edit5 = new QLineEdit(GroupBox1);
    DTimeP = new QDateEdit(QDate::currentDate(), GroupBox1);
    Edit4 = new QLineEdit(QStringLiteral("0"), GroupBox1);
    Edit8 = new QLineEdit(GroupBox1);
    Edit7 = new QLineEdit(GroupBox1);
    Edit9 = new QLineEdit(GroupBox1);
    Button1 = new QPushButton(QStringLiteral("Запись"), this);
    Button5 = new QPushButton(QStringLiteral("Записать и следующую"), this);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button5->setToolTip(QStringLiteral("Записать и завести следующую запись этого работника "
                                       "(Ctrl+Enter)"));

    // The final price, the base price and the sum are computed, never typed.
    for (QLineEdit* e : {Edit7, Edit8, Edit9})
        e->setReadOnly(true);
    Edit1->setMinimumWidth(260);
    Edit1->setCursor(Qt::PointingHandCursor);
    Edit2->setCursor(Qt::PointingHandCursor);
    // a number and Enter pick without the list; F4 (or a click) opens it
    Edit1->setToolTip(QStringLiteral("Табельный номер или начало фамилии и Enter; F4 — список "
                                     "работников"));
    Edit2->setToolTip(QStringLiteral("Код операции или часть марки изделия и Enter; F4 — список "
                                     "операций"));
    for (QPushButton* b : {Button3, Button4}) {
        b->setFixedWidth(32);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus); // the boxes beside them open the lists from the keyboard
    }
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6})
        ui::wholeNumberBox(e);
    DTimeP->setCalendarPopup(true);
    DTimeP->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));

    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, GroupBox1);
        l->setBuddy(buddy);
        return l;
    };
    auto* g = new QGridLayout(GroupBox1);
    g->addWidget(label(QStringLiteral("ФИО"), Edit1), 0, 0);
    g->addWidget(Edit1, 0, 1, 1, 4);
    g->addWidget(Button3, 0, 5);
    g->addWidget(label(QStringLiteral("Операция"), Edit2), 1, 0);
    g->addWidget(Edit2, 1, 1, 1, 4);
    g->addWidget(Button4, 1, 5);
    // what every record needs first, the rejects (seldom any) last
    g->addWidget(label(QStringLiteral("Кол-во"), Edit3), 2, 0);
    g->addWidget(Edit3, 2, 1);
    g->addWidget(label(QStringLiteral("Время"), Edit6), 2, 2);
    g->addWidget(Edit6, 2, 3);
    Label6->setBuddy(Edit5);
    g->addWidget(Label6, 3, 0);
    g->addWidget(Edit5, 3, 1);
    g->addWidget(label(QStringLiteral("Брак"), Edit4), 3, 2);
    g->addWidget(Edit4, 3, 3);
    g->addWidget(label(QStringLiteral("Дата"), DTimeP), 4, 0);
    g->addWidget(DTimeP, 4, 1);
    g->addWidget(label(QStringLiteral("Цена база"), Edit8), 5, 0);
    g->addWidget(Edit8, 5, 1);
    g->addWidget(label(QStringLiteral("Цена итог"), Edit7), 5, 2);
    g->addWidget(Edit7, 5, 3);
    g->addWidget(label(QStringLiteral("Сумма"), Edit9), 6, 2);
    g->addWidget(Edit9, 6, 3);

    layOutWithButtons(GroupBox1, {Button1, Button5, Button2});

    // The tab order reads the grid left to right, row by row: quantity, hours, colour, rejects,
    // then the date and the buttons.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit6);
    setTabOrder(Edit6, Edit5);
    setTabOrder(Edit5, Edit4);
    setTabOrder(Edit4, DTimeP);
    setTabOrder(DTimeP, Button1);
    setTabOrder(Button1, Button5);
    setTabOrder(Button5, Button2);
    // Computed boxes take focus only from a click, so Tab passes over them.
    for (QLineEdit* e : {Edit7, Edit8, Edit9})
        e->setFocusPolicy(Qt::ClickFocus);
    // what the user types over a picked worker or operation is a number to look up, until
    // Enter picks it
    connect(Edit1, &QLineEdit::textEdited, this, [this] { workerTyped_ = true; });
    connect(Edit2, &QLineEdit::textEdited, this, [this] { operTyped_ = true; });

    // Edit1 and Edit2 are filtered for keys and clicks; Edit3 and Edit6 are filtered for losing
    // focus, which runs Recompute.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                       static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit6)})
        w->installEventFilter(this);
    // the sum follows the quantity and the rejects as they are typed
    for (QLineEdit* e : {Edit3, Edit4})
        connect(e, &QLineEdit::textChanged, this, ui::guard([this] { showSum(); }));
    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guard([this] { Button2Click(); }));
    connect(Button5, &QPushButton::clicked, this, ui::guard([this] { Button5Click(); }));
    // Ctrl+Enter, on the main keyboard or the keypad
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))})
        connect(new QShortcut(key, this), &QShortcut::activated, Button5, [this] {
            // The shortcut acts only where a click on Button5 could, so it does nothing while the
            // button is hidden or disabled.
            if (Button5->isVisible() && Button5->isEnabled()) Button5->click();
        });
    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, ui::guard([this] { Button4Click(); }));
    // Edit2 is still empty, so the colour box starts disabled and cleared.
    updateColourBox();
}

TForm11::~TForm11() = default;

// Upper-casing first makes the match ignore case, so "краска синяя" counts as painting.
bool TForm11::isPainting(const QString& text) {
    return text.toUpper().contains(QStringLiteral("КРАСКА"));
}

// StartBox is set by whichever opener ran: Edit1 for a new or changed record, Edit3 for a repeat,
// Edit2 after prepareNext. Edit1 is used when none is set.
void TForm11::FormActivate() {
    (StartBox ? StartBox : Edit1)->setFocus();
}

// Routes keys and clicks in the worker and operation boxes to picking, and leaving quantity or
// hours to Recompute; every other event goes on to ui::Form.
bool TForm11::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Edit2)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool worker = watched == Edit1;
        const bool typed = worker ? workerTyped_ : operTyped_;
        // Dropping the keypad flag lets keypad Enter count as Enter.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           mods == Qt::NoModifier;
        // Tab over a typed number picks it too, so that it is never left unpicked
        const bool tab = key->key() == Qt::Key_Tab && mods == Qt::NoModifier && typed &&
                         !static_cast<QLineEdit*>(watched)->text().trimmed().isEmpty();
        // F4 or Alt+Down opens the full list with an empty filter, whatever has been typed.
        const bool list = (key->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
                          (key->key() == Qt::Key_Down && mods == Qt::AltModifier);
        if (enter || tab || list) {
            ui::run([&] {
                if (list)
                    worker ? pickWorker(QString()) : pickOperation(QString());
                else
                    worker ? takeWorker() : takeOperation();
            });
            // The key is consumed, so Enter or Tab goes no further than the pick.
            return true;
        }
    }
    // A click anywhere in either box opens its list, the same as its "..." button, and the release
    // is consumed.
    if (event->type() == QEvent::MouseButtonRelease && (watched == Edit1 || watched == Edit2)) {
        if (watched == Edit1)
            ui::run([this] { Button3Click(); });
        else
            ui::run([this] { Button4Click(); });
        return true;
    }
    // Leaving quantity or hours is not consumed; Recompute runs and focus still moves on.
    if (event->type() == QEvent::FocusOut && (watched == Edit3 || watched == Edit6))
        ui::run([this] { Recompute(); });
    return ui::Form::eventFilter(watched, event);
}

// A colour is kept only for a painting operation; otherwise it is cleared so no earlier colour
// stays behind, and readInput then treats the colour as not required.
void TForm11::updateColourBox() {
    const bool painting = isPainting(Edit2->text());
    if (!painting) Edit5->clear();
    Edit5->setEnabled(painting);
    Label6->setEnabled(painting);
}

// Empty quantity and hours become 0, and both prices are shown rounded by round4.
void TForm11::Recompute() {
    if (Edit6->text().isEmpty()) Edit6->setText(QStringLiteral("0"));
    if (Edit3->text().isEmpty()) Edit3->setText(QStringLiteral("0"));
    Edit7->setText(general(round4(Price)));
    Edit8->setText(general(round4(BasePrice)));
    showSum();
}

void TForm11::showSum() {
    // what the record pays, as the journal and the reports show it: good pieces at the price
    // written
    if (Edit3->text().trimmed().isEmpty()) {
        Edit9->clear();
        return;
    }
    const double good = Edit3->text().trimmed().toDouble() - Edit4->text().trimmed().toDouble();
    Edit9->setText(data::text::money(good * round4(Price)));
}

void TForm11::Button2Click() {
    close();
}

void TForm11::openForNew(const QDate& day, int shift, bool dayOff) {
    DTimeP->setDate(day);
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit5, Edit7, Edit8, Edit9})
        box->clear();
    Edit4->setText(QStringLiteral("0"));
    Edit6->setText(QStringLiteral("0"));
    // nothing of the last record stays behind the emptied boxes
    WorkerId = 0;
    OperId = 0;
    ProductId = 0;
    Stage = 0;
    Price = 0;
    BasePrice = 0;
    RecordId = 0;
    Seen = {};
    Shift = shift;
    DayOff = dayOff;
    updateColourBox();
    setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
    // NewRow makes Save add a record rather than change one.
    Tag = ui::NewRow;
    workerTyped_ = false;
    operTyped_ = false;
    StartBox = Edit1;
    ui::showModal(this);
}

// Fills the ids, names and prices from a shown record; RecordId, Seen, Shift and the date are left
// to the caller.
void TForm11::showRecord(const journal::ShiftRecord& r) {
    workerTyped_ = false;
    operTyped_ = false;
    WorkerId = r.worker;
    ProductId = r.product;
    OperId = r.operation;
    Stage = r.stage;
    Price = r.price;
    Edit1->setText(r.workerName.trimmed());
    // The operation box reads "mark; kind; stage", and isPainting later tests that whole text, the
    // kind included.
    Edit2->setText(
        r.mark.trimmed() + "; " + r.kind.trimmed() + "; " +
        (r.stage == 0 ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки")));
    // "Цена база" shows the record's operation, its lowest norm price
    BasePrice = DataModule6
                    ->lookup("select min(price) as cena from accounts_dep.norm where o_id=" +
                                 integer(OperId),
                             "cena")
                    .toDouble();
    // Price comes from the record, while BasePrice is looked up again from the norms.
    Edit7->setText(general(round4(Price)));
    Edit8->setText(general(round4(BasePrice)));
    const bool painting = isPainting(r.kind);
    Edit5->setText(painting ? r.colour : QString());
    Edit5->setEnabled(painting);
    Label6->setEnabled(painting);
}

void TForm11::openForChange(const journal::ShiftRecord& r, bool dayOff) {
    setWindowTitle(QStringLiteral("Изменение данных о позиции (11)"));
    Tag = ui::ChangeRow;
    RecordId = r.id;
    // Seen is the record as it was read; changeRecord is given it to tell whether someone else
    // changed the record since.
    Seen = r.seen;
    Shift = r.shift;
    DayOff = dayOff;
    DTimeP->setDate(r.day);
    showRecord(r);
    Edit3->setText(r.quantity.trimmed());
    Edit4->setText(r.rejects.trimmed());
    Edit6->setText(integer(r.hours));
    showSum();
    StartBox = Edit1;
    ui::showModal(this);
}

// Takes the worker, operation, shift and hours of an existing record onto the given day; quantity
// and rejects are left empty to be typed.
void TForm11::openForRepeat(const journal::ShiftRecord& r, const QDate& day, bool dayOff) {
    setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
    Tag = ui::NewRow;
    RecordId = 0;
    Seen = {};
    Shift = r.shift;
    DayOff = dayOff;
    DTimeP->setDate(day);
    showRecord(r);
    // the colour too is typed afresh: the same one on the same day would be the same record
    Edit5->clear();
    Edit3->clear();
    // An emptied "Брак" is filled with 0 by readInput, so only the quantity has to be typed.
    Edit4->clear();
    Edit6->setText(integer(r.hours));
    showSum();
    StartBox = Edit3;
    ui::showModal(this);
}

// After a save, keeps the worker, its typed flag, the shift and the date, and resets everything
// about the operation, so the same worker's next record starts at the operation box.
void TForm11::prepareNext() {
    // the focus leaves the numbers first: leaving them fills empty ones with 0
    StartBox = Edit2;
    Edit2->setFocus();
    setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
    Tag = ui::NewRow;
    RecordId = 0;
    Seen = {};
    OperId = 0;
    ProductId = 0;
    Stage = 0;
    Price = 0;
    BasePrice = 0;
    for (QLineEdit* box : {Edit2, Edit3, Edit5, Edit7, Edit8, Edit9})
        box->clear();
    operTyped_ = false;
    Edit4->setText(QStringLiteral("0"));
    Edit6->setText(QStringLiteral("0"));
    updateColourBox();
}

namespace {

// Only ASCII 0–9 pass; an empty view, a sign, a space or any other digit script fails.
bool digitsOnly(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A whole number of plain digits 0..max, or none.
std::optional<qint64> wholeNumber(const QString& text, qint64 max) {
    // Texts longer than 18 digits are refused before conversion, so toLongLong cannot overflow
    // qint64; "0000000000000000001" is refused although it is 1.
    if (!digitsOnly(text) || text.size() > 18) return std::nullopt;
    const qint64 v = text.toLongLong();
    if (v > max) return std::nullopt;
    return v;
}

// Digits with an optional fractional part after a point, as a stored quantity reads.
std::optional<double> quantity(const QString& text, double max) {
    // With no point, indexOf gives -1 and left(-1) is the whole text, so all of it must be digits.
    // With a point, both sides must be non-empty digits: "12.5" passes, while ".5", "12." and
    // "12,5" fail.
    const qsizetype point = text.indexOf(u'.');
    if (!digitsOnly(QStringView(text).left(point)) ||
        (point >= 0 && !digitsOnly(QStringView(text).mid(point + 1))))
        return std::nullopt;
    bool ok = false;
    // The C locale reads the point the same whatever the user's locale is.
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || v > max) return std::nullopt;
    return v;
}

constexpr qint64 IntegerMax = 2147483647; // integer columns
constexpr qint64 SmallintMax = 32767;     // smallint columns

} // namespace

std::optional<journal::RecordInput> TForm11::readInput() {
    const bool painting = isPainting(Edit2->text());
    // an empty "Брак" is no rejects
    if (Edit4->text().trimmed().isEmpty()) Edit4->setText(QStringLiteral("0"));
    // the empty boxes by their labels, in the order of the window
    QStringList empty;
    // Listed in the window's order so that the message names the empty fields as they appear.
    const std::pair<QLineEdit*, const char*> boxes[] = {{Edit1, "ФИО"},    {Edit2, "Операция"},
                                                        {Edit3, "Кол-во"}, {Edit4, "Брак"},
                                                        {Edit6, "Время"},  {Edit5, "Цвет"}};
    // The colour counts as empty only when the operation is painting.
    for (const auto& [box, label] : boxes)
        if (box->text().trimmed().isEmpty() && (box != Edit5 || painting))
            empty << QString::fromUtf8(label);
    if (!empty.isEmpty()) {
        ui::error(QStringLiteral("Все поля должны быть заполнены! Не заполнено: %1.")
                      .arg(empty.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    // a number typed and never picked names nobody yet: the record would go to whoever was
    // picked before
    if (workerTyped_) {
        ui::error(QStringLiteral("Работник «%1» не выбран: введите табельный номер или начало "
                                 "фамилии и нажмите Enter.")
                      .arg(Edit1->text().trimmed()));
        Edit1->setFocus();
        return std::nullopt;
    }
    if (operTyped_) {
        ui::error(QStringLiteral("Операция «%1» не выбрана: введите код операции или часть марки "
                                 "изделия и нажмите Enter.")
                      .arg(Edit2->text().trimmed()));
        Edit2->setFocus();
        return std::nullopt;
    }
    // The ids come from the last pick or from the opened record, not from the box texts; the
    // typed-flag checks above keep them in step.
    journal::RecordInput r;
    r.worker = WorkerId;
    r.product = ProductId;
    r.operation = OperId;
    r.shift = Shift;
    r.day = DTimeP->date();
    r.price = Price;
    // The lambda returns std::nullopt, which becomes an empty std::optional<RecordInput> at each
    // return.
    const auto refuse = [](const QString& field, const QString& rule) {
        ui::error(QStringLiteral("Поле «%1»: %2.").arg(field, rule));
        return std::nullopt;
    };
    const auto qty = quantity(Edit3->text().trimmed(), IntegerMax);
    if (!qty) return refuse("Кол-во", QStringLiteral("нужно число от 0 до %1").arg(IntegerMax));
    r.quantity = *qty;
    const auto rejects = wholeNumber(Edit4->text().trimmed(), SmallintMax);
    if (!rejects)
        return refuse("Брак", QStringLiteral("нужно целое число от 0 до %1").arg(SmallintMax));
    // The cast keeps the value, since it is at most SmallintMax.
    r.rejects = int(*rejects);
    // The comparison is made against the fractional quantity, so quantity 2.5 with rejects 3 is
    // refused.
    if (r.rejects > r.quantity) {
        ui::error(journal::rejectsAboveQuantityText(r.quantity, r.rejects));
        Edit4->setFocus();
        return std::nullopt;
    }
    // Hours are whole numbers from 0 to timesheet::MaxDayHours.
    const auto hours = wholeNumber(Edit6->text().trimmed(), timesheet::MaxDayHours);
    if (!hours) {
        ui::error(timesheet::hoursRangeText(QStringLiteral("Время"), 0));
        return std::nullopt;
    }
    r.hours = int(*hours);
    const QString colour = Edit5->text().trimmed();
    // No colour is stored as 0, which is the case for every operation that is not painting.
    const auto colourNumber =
        colour.isEmpty() ? std::optional<qint64>(0) : wholeNumber(colour, IntegerMax);
    if (!colourNumber)
        return refuse("Цвет", QStringLiteral("нужен номер от 0 до %1").arg(IntegerMax));
    r.colour = *colourNumber;
    // a norm price the database holds as infinity or NaN has no text a statement takes
    if (!std::isfinite(round4(Price)))
        return refuse("Цена итог", QStringLiteral("цена операции не число, проверьте её нормы"));
    return r;
}

// The boxes are emptied after a successful save, so the next opening starts blank; a failed save
// leaves the window open with its input.
void TForm11::Button1Click() {
    if (!Save()) return;
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->clear();
    close();
}

// The window stays open for the same worker's next record only when the save succeeds.
void TForm11::Button5Click() {
    if (Save()) prepareNext();
}

// Returns true only when the record was written, and false after every refusal, each with its
// message shown.
bool TForm11::Save() {
    const std::optional<journal::RecordInput> input = readInput();
    if (!input) return false;
    if (!ui::confirmFarDate(input->day)) return false; // the input stays for the date to be mended
    data::Query& control = DataModule6->Control;
    timesheet::ClosedMonth closed;
    // closed and dayHours go to the write and then on to refusalText, which uses them to word the
    // refusal.
    int dayHours = -1;
    // the record comes back with the write, as the journal shows it, and takes its place
    journal::ShownRecord shown(DataModule6->smenaQuery(Shift), Shift);
    // Tag picks the write: ChangeRow changes RecordId, guarded by Seen; anything else adds.
    const journal::WriteResult result =
        Tag == ui::ChangeRow
            ? journal::changeRecord(control, RecordId, *input, Seen, &closed, &dayHours,
                                    shown.of(RecordId))
            : journal::addRecord(control, *input, &closed, &dayHours, shown.ofNew(*input));
    // The shown row is updated for every result, refusals included, before the result is judged.
    shown.put(result);
    if (!journal::isWritten(result)) {
        // the input stays for the user to mend; a record gone is gone from the list too
        // the next "Запись" saves over the other user's change on purpose
        if (result == journal::WriteResult::RecordChanged)
            Seen = journal::currentRecord(control, RecordId);
        ui::error(journal::refusalText(result, closed, dayHours));
        return false;
    }
    // saved, though the answer was lost with the connection: the user hears which it was
    if (result != journal::WriteResult::Written) ui::error(journal::refusalText(result));
    // These three queries are closed only after a write has gone through.
    DataModule6->H_Tabel_1.close();
    DataModule6->H_Tabel_2.close();
    DataModule6->H_Tabel_3.close();
    return true;
}
