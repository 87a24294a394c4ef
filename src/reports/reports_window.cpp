/*
 * Reports dialog. The user picks a product kind and a date range, and each button runs one action
 * on them. Four buttons print reports built in the constructor on one connection, one exports
 * through a prepared query with progress shown on its button, and one opens the month charts for
 * the month of the start date. Every print and export first checks that the start is not after the
 * end. ShowFor opens the dialog modally, preset to the range reports::previousMonth gives.
 */
#include "reports/reports_window.h"

#include "data/data_module.h"
#include "data/texts.h"
#include "reports/layouts.h"
#include "reports/month_charts.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/progress_caption.h"
#include "ui/radio_group.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Set by the constructor to the form it builds.
TForm18* Form18 = nullptr;

namespace {

// The pickers start at today, with a popup calendar and day.month.year display.
QDateEdit* datePicker(QWidget* parent) {
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker->setMinimumWidth(120);
    return picker;
}

} // namespace

TForm18::TForm18(QWidget* parent) : ui::Form(parent) {
    Form18 = this;
    setWindowTitle(QStringLiteral("Отчеты (8)"));
    // a dialog's border: neither minimised nor maximised
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    RadioGroup1 = new ui::RadioGroup(
        QStringLiteral("Вид продукции"),
        {QStringLiteral("Все"), QStringLiteral("Готовая продукция"), QStringLiteral("Заготовки")},
        this);
    // Item 0, which productKind maps to all products.
    RadioGroup1->setItemIndex(0);

    GroupBox1 = new QGroupBox(QStringLiteral("Период отбора"), this);
    Label1 = new QLabel(QStringLiteral("с"), GroupBox1);
    DTPicker1 = datePicker(GroupBox1);
    Label2 = new QLabel(QStringLiteral("по"), GroupBox1);
    DTPicker2 = datePicker(GroupBox1);
    DTPicker2->setToolTip(QStringLiteral("Этот день в отчет не входит"));
    Label1->setBuddy(DTPicker1);
    Label2->setBuddy(DTPicker2);
    auto* dates = new QGridLayout(GroupBox1);
    dates->addWidget(Label1, 0, 0);
    dates->addWidget(DTPicker1, 0, 1);
    dates->addWidget(Label2, 1, 0);
    dates->addWidget(DTPicker2, 1, 1);
    dates->setColumnStretch(1, 1);

    Button4 = new QPushButton(QStringLiteral("Отчет по рабочим"), this);
    Button2 = new QPushButton(QStringLiteral("Отчет по продукции"), this);
    Button1 = new QPushButton(QStringLiteral("Детальный отчет по рабочим"), this);
    Button3 = new QPushButton(QStringLiteral("Детальный отчет по продукции"), this);
    Button6 = new QPushButton(QStringLiteral("Excel"), this);
    Button7 = new QPushButton(QStringLiteral("Месяц в графиках"), this);
    Button7->setToolTip(QStringLiteral("Месяц даты «с»: штуки и суммы по дням, суммы по рабочим"));
    Button5 = new QPushButton(QStringLiteral("Выход"), this);
    setCancelButton(Button5);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(GroupBox1);
    // Buttons appear in this order, not by their numbers: Button4 comes first.
    for (QPushButton* b : {Button4, Button2, Button1, Button3, Button6, Button7})
        layout->addWidget(b);
    layout->addSpacing(8);
    layout->addWidget(Button5);
    // Fixed to the layout's size hint, at least 300 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    data::Connection& db = DataModule6->ADO_DB;
    // Each printed report is built on the same connection from its statement and layout.
    auto printed = [&db](const QString& sql, report::Layout layout) {
        return std::make_unique<reports::PrintedReport>(db, sql, std::move(layout));
    };
    WorkersReport = printed(reports::WorkersStatement, reports::workersReportLayout());
    ProductsReport = printed(reports::ProductsStatement, reports::productsReportLayout());
    WorkersDetail = printed(reports::WorkersDetailStatement, reports::workersDetailLayout());
    ProductsDetail = printed(reports::ProductsDetailStatement, reports::productsDetailLayout());
    // The export query is prepared once and reused for every export.
    XLS_Rep = std::make_unique<data::Query>(db);
    XLS_Rep->setSql(reports::ProductsExportStatement);

    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guard([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, ui::guard([this] { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, ui::guard([this] { Button4Click(); }));
    connect(Button5, &QPushButton::clicked, this, ui::guard([this] { Button5Click(); }));
    connect(Button6, &QPushButton::clicked, this, ui::guard([this] { Button6Click(); }));
    connect(Button7, &QPushButton::clicked, this, ui::guard([this] { Button7Click(); }));
}

TForm18::~TForm18() = default;

void TForm18::ShowFor(const QDate& today) {
    // Both pickers are preset before the dialog is centred and shown.
    const reports::Period p = reports::previousMonth(today);
    DTPicker1->setDate(p.from);
    DTPicker2->setDate(p.to);
    ui::centre(this);
    ui::showModal(this);
}

reports::Period TForm18::period() const {
    // Returned as picked. Callers that need an ordered period call periodInOrder first.
    return {DTPicker1->date(), DTPicker2->date()};
}

reports::ProductKind TForm18::productKind() const {
    // Index 1 gives finished products, 2 blanks, and any other index all kinds.
    switch (RadioGroup1->ItemIndex()) {
    case 1:
        return reports::ProductKind::Finished;
    case 2:
        return reports::ProductKind::Blanks;
    default:
        return reports::ProductKind::All;
    }
}

// Button1 is the detailed workers' report, not the first button on screen.
void TForm18::Button1Click() {
    if (!periodInOrder()) return;
    reports::printReport(*WorkersDetail, period(), productKind());
}

void TForm18::Button2Click() {
    if (!periodInOrder()) return;
    reports::printReport(*ProductsReport, period(), productKind());
}

void TForm18::Button3Click() {
    if (!periodInOrder()) return;
    reports::printReport(*ProductsDetail, period(), productKind());
}

void TForm18::Button4Click() {
    if (!periodInOrder()) return;
    reports::printReport(*WorkersReport, period(), productKind());
}

void TForm18::Button5Click() {
    closeForm();
}

void TForm18::Button6Click() {
    if (!periodInOrder()) return;
    // The caption lives on Button6 until the export returns and is updated from the export's
    // written and total counts.
    ui::ProgressCaption caption(Button6);
    reports::exportProducts(*XLS_Rep, period(), productKind(),
                            [&](int written, int total) { caption.show(written, total); });
}

void TForm18::Button7Click() {
    // the month the period begins in, whatever its end
    Form34->ShowMonth(period().from, productKind());
}

bool TForm18::periodInOrder() {
    const reports::Period p = period();
    // Equal dates pass. Otherwise the error names both dates and focus returns to the start
    // picker.
    if (p.from <= p.to) return true;
    ui::error(QStringLiteral("Период задан наоборот: дата «с» (%1) позже даты «по» (%2). "
                             "Поменяйте даты местами.")
                  .arg(data::text::date(p.from), data::text::date(p.to)));
    DTPicker1->setFocus();
    return false;
}
