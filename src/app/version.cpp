#include "app/version.h"

#include "app/app.h"
#include "app/database_setup.h"
#include "app/login_window.h"
#include "data/data_module.h"
#include "data/query.h"
#include "data/write_engine.h"
#include "journal/journal_window.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace app {

namespace {
QString buildDate = QStringLiteral(__DATE__);
QString buildTime = QStringLiteral(__TIME__);

int digit(const QString& s, int i) {
    if (i >= s.size() || !s[i].isDigit()) return 0; // a blank counts as 0
    return s[i].digitValue();
}

// Writes this build's stamp over an older one (or as the first row of an empty table) and
// reads the stamp again in the same exchange. Copies starting at once write one after the
// other, and a stamp never goes back to an older build, whichever copy writes last. False
// when the answer was lost: the next check tries again.
bool writeStamp(data::Query& control, data::Table& ver, int d, int t) {
    control.setParam(QStringLiteral("v_d"), d);
    control.setParam(QStringLiteral("v_t"), t);
    const QString older = QStringLiteral("(coalesce(d, 0), coalesce(t, 0)) < (:v_d, :v_t)");
    data::WritePlan plan(data::Landed([&] {
        return data::lookupIn(control,
                              QStringLiteral("select count(*) as cnt from accounts_dep.ver where "
                                             "not ") +
                                  older,
                              QStringLiteral("cnt"))
                   .toLongLong() > 0;
    }));
    plan.rowLocks << QStringLiteral("accounts_dep.ver");
    plan.parts = {
        data::WritePart::update(QStringLiteral("accounts_dep.ver"),
                                QStringLiteral("d=:v_d, t=:v_t"), older),
        data::WritePart::insert(QStringLiteral("accounts_dep.ver"), QStringLiteral("d, t"),
                                QStringLiteral("(:v_d)::int, (:v_t)::int"),
                                QStringLiteral("not exists (select 1 from accounts_dep.ver)"))};
    plan.alsoRead = {&ver};
    return data::write(control, plan).written();
}
} // namespace

void setBuildStamp(const QString& date, const QString& time) {
    buildDate = date;
    buildTime = time;
}

int stampDate(const QString& compilerDate) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (compilerDate.startsWith(QLatin1String(months[i]))) month = i + 1;
    const int day = digit(compilerDate, 4) * 10 + digit(compilerDate, 5);
    const QString year = compilerDate.mid(7, 4);
    return (year + QStringLiteral("%1%2")
                       .arg(month, 2, 10, QLatin1Char('0'))
                       .arg(day, 2, 10, QLatin1Char('0')))
        .toInt();
}

int stampTime(const QString& t) {
    return digit(t, 0) * 36000 + digit(t, 1) * 3600 + digit(t, 3) * 600 + digit(t, 4) * 60 +
           digit(t, 6) * 10 + digit(t, 7);
}

QString versionNumber() {
    return QStringLiteral("%1.%2").arg(stampDate(buildDate)).arg(stampTime(buildTime));
}

QString versionText() {
    const int d = stampDate(buildDate);
    const int t = stampTime(buildTime);
    return QStringLiteral("Табель %1 (сборка %2.%3.%4 %5:%6:%7)\n")
        .arg(versionNumber())
        .arg(d % 100, 2, 10, QLatin1Char('0'))
        .arg(d / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(d / 10000)
        .arg(t / 3600, 2, 10, QLatin1Char('0'))
        .arg(t / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}

QString missingTableText(const QString& table) {
    const bool log = table == QLatin1String("change_log");
    const Login& login = currentLogin();
    const bool builtIn = login.server.isEmpty();
    return QStringLiteral("В базе данных нет таблицы %1 (accounts_dep.%2), без которой программа "
                          "не может работать. Администратору нужно один раз выполнить "
                          "«%3», после этого программу можно запустить.")
        .arg(log ? QStringLiteral("истории изменений") : QStringLiteral("закрытых месяцев"),
             log ? QStringLiteral("change_log") : QStringLiteral("closed_month"),
             setupCommandFor(builtIn ? QStringLiteral("korvast") : login.database,
                             builtIn ? builtInServer() : login.server));
}

namespace {

// A newer build's stamp was found and said; the program ends once no editor is open.
bool told = false;

void endNow() {
    Form23->Timer1->start(); // ends the program even while a box is still open
    terminate();
}

// Ends the program when the last editor open at the newer stamp has been saved or cancelled.
class EditorsWatch : public QObject {
public:
    using QObject::QObject;
    void watch() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (ui::isEditor(w)) w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (told && event->type() == QEvent::Hide && !event->spontaneous() &&
            !terminationRequested() && !ui::editorOpen())
            endNow();
        return false;
    }
};

EditorsWatch& editorsWatch() {
    static EditorsWatch* w = new EditorsWatch(QCoreApplication::instance());
    return *w;
}

// Says once that the database holds a newer build's stamp. With no editor open the program
// ends as it did; otherwise it opens nothing new, lets the user finish every open editor
// (saved or cancelled), and ends when the last one closes, so that nothing typed is lost.
void endForNewerVersion() {
    if (told) {
        if (!ui::editorOpen() && !terminationRequested()) endNow();
        return;
    }
    told = true;
    const bool editing = ui::editorOpen();
    if (!editing) Form23->Timer1->start();
    // windows the open editors need (their pick lists) still open, nothing else does
    ui::setOpening([](QDialog*) { return ui::editorOpen(); });
    if (editing) editorsWatch().watch();
    ui::message(
        QStringLiteral("Версия программы не соответствует БД! Запустите программу через 5 мин."),
        QStringLiteral("Ошибка"), QMessageBox::Critical);
    // an editor may have closed while the box was up
    if (!ui::editorOpen() && !terminationRequested()) endNow();
}

} // namespace

void checkVersion() {
    Form1->BuildDate = stampDate(buildDate);
    Form1->BuildTime = stampTime(buildTime);
    const int bd = Form1->BuildDate;
    const int bt = Form1->BuildTime;

    // a person's login: checked once connected and in one of the program's groups
    if (!DataModule6->ADO_DB.connected() || (Form23 && Form23->waitingForLogin())) return;

    data::Table& ver = *Form1->ver;
    data::ClosedOnExit closer{ver};
    // the tables the program requires beside the stamp, asked in the same exchange
    data::Query& required = DataModule6->Control;
    data::ClosedOnExit closing{required};
    // and whether this login writes the stamp: only full access does, the others compare
    required.setSql(QStringLiteral(
        "select case when to_regclass('accounts_dep.closed_month') is null then 'closed_month' "
        "when to_regclass('accounts_dep.change_log') is null then 'change_log' else '' end as "
        "missing, has_table_privilege('accounts_dep.ver', 'UPDATE') and "
        "has_table_privilege('accounts_dep.ver', 'INSERT') as stamps"));
    data::openTogether({&ver, &required});
    if (const QString missing = required.asText(QStringLiteral("missing")); !missing.isEmpty()) {
        ui::message(missingTableText(missing), QStringLiteral("Ошибка"), QMessageBox::Critical);
        terminate();
        return;
    }
    const bool stamps = required.asText(QStringLiteral("stamps")) == QLatin1String("1") ||
                        required.value(QStringLiteral("stamps")).toBool();
    ver.first();
    qint64 d = ver.asInt("d");
    qint64 t = ver.asInt("t");
    if (stamps && (ver.isEmpty() || d < bd || (d == bd && t < bt))) {
        if (!writeStamp(required, ver, bd, bt)) return;
        ver.first();
    }
    d = ver.asInt("d");
    t = ver.asInt("t");
    if (d > bd || (d == bd && t > bt)) endForNewerVersion();
}

void resetVersionEnd() {
    told = false;
    ui::setOpening({});
}

} // namespace app
