/*
 * Edits one operation's price entry. The product and the operation kind come from two pick
 * windows, the stage from a list, and for a new operation a price as well. Tag chooses between the
 * two paths, and ProductId, KindId, OperId and Seen are read here but set elsewhere. Button1Click
 * checks the fields and refuses a kind, stage and product combination that another operation
 * already has. It then either inserts the operation together with its first norm row in one write,
 * or updates the existing row against the values the list showed. After a successful write it
 * re-reads the shared operations query and closes.
 */
#include "refdata/operation_editor.h"

#include "data/data_module.h"
#include "data/db_error.h"
#include "data/sql_text.h"
#include "refdata/kinds_list.h"
#include "refdata/products_list.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/input_check.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <limits>

TForm10* Form10 = nullptr;

namespace {
// The first norm row of a new operation, whose key the part "made" returns.
const QString NormColumns = QStringLiteral("o_id, price");
// Yields the norm row's values starting with made.id. With " from made" appended at the call, the
// new norm row takes the key that the operation insert named "made" returns.
QString normValues(double price) {
    return QStringLiteral("made.id, ") + data::sql::general(price);
}
} // namespace

TForm10::TForm10(QWidget* parent) : refdata::EditorWindow(parent) {
    Form10 = this;

    GroupBox1 = new QGroupBox(QStringLiteral("Цена операции"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setMinimumWidth(280);
    Button3 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setReadOnly(true);
    Edit2->setFocusPolicy(Qt::NoFocus);
    Button4 = new QPushButton(QStringLiteral("..."), GroupBox1);
    // Both pick buttons get a fixed width: the text "...." plus 16 pixels. Neither becomes the
    // default button on Enter.
    for (QPushButton* b : {Button3, Button4}) {
        b->setAutoDefault(false);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    }
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->addItems({QStringLiteral("Готовая продукция"), QStringLiteral("Заготовки")});
    Label4 = new QLabel(QStringLiteral("Цена"), GroupBox1);
    Edit3 = new QLineEdit(GroupBox1);
    // Accepts only digits with at most one point or comma, so no sign. An empty text also passes
    // the validator, which is why Button1Click checks for emptiness itself.
    Edit3->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), Edit3));
    Label4->setBuddy(Edit3);

    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("Марка изделия"), GroupBox1), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Button3, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Операция"), GroupBox1), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Button4, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Вид"), GroupBox1), 2, 0);
    grid->addWidget(ComboBox1, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Edit3, 3, 1);
    addButtons();
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, ComboBox1);
    setTabOrder(ComboBox1, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);

    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, ui::guard([this] { Button4Click(); }));
}

TForm10::~TForm10() = default;

void TForm10::FormActivate() {
    // a new operation gets its first norm row with the price typed here
    Label4->setVisible(Tag == ui::NewRow);
    Edit3->setVisible(Tag == ui::NewRow);
    // Focus starts on the product's pick button because both text boxes are read-only and take no
    // focus.
    Button3->setFocus();
}

void TForm10::Button3Click() {
    Form3->ShowPick();
}

void TForm10::Button4Click() {
    Form8->ShowPick();
}

void TForm10::Button1Click() {
    const int stage = ComboBox1->currentIndex();
    const QString missing = QStringLiteral("Все поля должны быть заполнены!");
    if (Edit1->text().trimmed().isEmpty() || Edit2->text().trimmed().isEmpty()) {
        ui::error(missing);
        return;
    }
    // the operation keeps its product in an integer column; the goods' keys may be longer
    if (ProductId > std::numeric_limits<qint32>::max() || ProductId < 0) {
        ui::error(QStringLiteral("Изделие «%1» нельзя выбрать для операции: его ключ %2 "
                                 "не помещается в таблицу операций.")
                      .arg(Edit1->text().trimmed())
                      .arg(ProductId));
        return;
    }
    const QString kind = data::sql::integer(KindId);
    const QString product = data::sql::integer(ProductId);
    // For KindId 3, stage 0 and ProductId 12 this is " where vid=3 and naimen=0 and i_id=12". Both
    // duplicate checks use it, and with " where " cut off it also serves as a row condition.
    const QString same = QStringLiteral(" where vid=") + kind + QStringLiteral(" and naimen=") +
                         data::sql::integer(stage) + QStringLiteral(" and i_id=") + product;
    const QString duplicate = QStringLiteral("Операция с такими параметрами уже заведена!");
    if (Tag == ui::NewRow) {
        if (Edit3->text().trimmed().isEmpty()) {
            ui::error(missing);
            return;
        }
        const std::optional<double> price = ui::typedNumber(
            Edit3->text(), QStringLiteral("Цена"), QStringLiteral("Цена должна быть числом!"));
        if (!price) return;
        if (const QString problem = refdata::checkNormPrice(*price); !problem.isEmpty()) {
            ui::error(problem);
            return;
        }
        // The click ends when CheckDuplicate returns true. The count covers every operation with
        // the same kind, stage and product.
        if (DataModule6->CheckDuplicate(
                QStringLiteral("select count(ID) as cnt from accounts_dep.OPER") + same, duplicate))
            return;
        // the operation with its first norm row, so that the list shows it at once
        const refdata::RowWrite result = refdata::insertRows(
            DataModule6->Control,
            {data::WritePart::insert(QStringLiteral("accounts_dep.oper"),
                                     QStringLiteral("vid, naimen, i_id, cena_new"),
                                     kind + QStringLiteral(", ") + data::sql::integer(stage) +
                                         QStringLiteral(", ") + product + QStringLiteral(", 0"),
                                     {}, QStringLiteral("id"))
                 .named(QStringLiteral("made")),
             data::WritePart::insert(QStringLiteral("accounts_dep.norm"), NormColumns,
                                     normValues(*price) + QStringLiteral(" from made"))},
            refdata::onlyRowThere(DataModule6->Control, QStringLiteral("accounts_dep.oper"),
                                  same.mid(QStringLiteral(" where ").size())));
        // When settleInsert returns false, the window stays open with what was typed.
        if (!refdata::settleInsert(result, refdata::RowKind::Operation)) return;
    } else if (Tag == ui::ChangeRow) {
        // The operation's own row is left out of the count, so saving it unchanged is not taken
        // for a duplicate.
        if (DataModule6->CheckDuplicate(
                QStringLiteral("select count(*) as cnt from accounts_dep.OPER") + same +
                    QStringLiteral(" and id<>") + data::sql::integer(OperId),
                duplicate))
            return;
        const QString set = QStringLiteral("vid=") + kind + QStringLiteral(", naimen=") +
                            data::sql::integer(stage) + QStringLiteral(",  i_id=") + product;
        // The columns are read with vid aliased to oper_vid, so they carry the names Seen was
        // taken under from the list's fields. In the list, vid is the kind's name, not its key.
        refdata::SeenReference row{QStringLiteral("accounts_dep.oper"), OperId,
                                   QStringLiteral("vid as oper_vid, naimen, i_id"), Seen};
        const refdata::RowWrite result = refdata::updateRow(
            DataModule6->Control, row, set,
            QStringLiteral("vid=") + kind + QStringLiteral(" and naimen=") +
                data::sql::integer(stage) + QStringLiteral(" and i_id=") + product);
        const bool done = refdata::settleUpdate(result, refdata::RowKind::Operation,
                                                DataModule6->Oper, DataModule6->Control, row);
        // Seen is copied back from row before the failure return. Whatever row.seen holds after
        // settleUpdate therefore carries into the next attempt.
        Seen = row.seen;
        if (!done) return;
    } else {
        // Any other Tag writes nothing and leaves the window open.
        return;
    }
    // The shared list query is re-read so that the operations list shows the written row.
    data::Query& oper = DataModule6->Oper;
    oper.close();
    oper.open();
    closeForm();
}
