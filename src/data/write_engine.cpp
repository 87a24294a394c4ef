/*
 * Turns a WritePlan into one transaction that checks and writes together. The transaction runs
 * session labels set with set_config, then FOR UPDATE row locks, then advisory locks, and finally
 * one WITH statement. In that statement "checked" computes every check column and a single refusal
 * code, and "passed" holds a row only when the code is 0. Every write part's WHERE ends with a
 * gate on passed, so a refused plan writes nothing. decided reads the one result row back into a
 * WriteOutcome. A lost commit is instead settled by the plan's Landed.
 */
#include "data/write_engine.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "data/query.h"
#include "data/rights.h"
#include "data/sql_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <stdexcept>

// The threshold is warnings, so statement texts are logged only when debug output is enabled for
// this category.
Q_LOGGING_CATEGORY(writeStatements, "tabel.writes", QtWarningMsg)

namespace data {

using sql::integer;

namespace {

// The engine's own refusals, below the writers' codes (which count from 1 in the statement).
enum : int { RowGone = -1, RowChanged = -2, MonthShut = -3 };

// Every write part's condition ends with this. It is false when checked gave a non-zero refusal.
const QString Gate = QStringLiteral("exists (select 1 from passed)");

// The column a listed part's rows come back in, as one JSON array.
QString listedColumn(const QString& part) {
    // The space forces double quotes in SQL, which checkedStatement adds. engineName refuses any
    // plan name starting with "rows of".
    return QStringLiteral("rows of ") + part;
}

// Each key is a 64-bit hash of a text naming the table, so the locks cannot meet the advisory
// locks other programs of the shared database take. The server evaluates a select list from
// left to right, so the locks are taken in the order listed.
QString lockStatement(const WritePlan& plan) {
    // Each call's alias is numbered by the count so far: l0, l1, and so on.
    QStringList calls;
    auto lock = [&](const QString& key, bool shared) {
        calls << QStringLiteral("%1(hashtextextended(%2, 0)) is null as l%3")
                     .arg(shared ? QStringLiteral("pg_advisory_xact_lock_shared")
                                 : QStringLiteral("pg_advisory_xact_lock"),
                          sql::quoted(key))
                     .arg(calls.size());
    };
    for (const auto& [year, month] : plan.months)
        lock(monthLockKey(year, month), !plan.exclusiveMonths);
    QStringList rows = plan.rowLocks;
    // Sorting gives every writer the same lock order, so two writers needing the same keys cannot
    // deadlock by taking them in opposite order. Removing duplicates locks each key only once.
    rows.sort();
    rows.removeDuplicates();
    for (const QString& key : rows)
        lock(key, false);
    return calls.isEmpty() ? QString() : QStringLiteral("select ") + calls.join(QStringLiteral(", "));
}

QString partStatement(const WritePart& p) {
    // For example, "id=5" becomes "(id=5) and exists (select 1 from passed)". The parentheses keep
    // an "or" in the plan's condition from escaping the gate.
    const QString condition = p.where.isEmpty() ? Gate : u'(' + p.where + QStringLiteral(") and ") + Gate;
    QString text = p.head;
    // For an insert the rows come from this select, so the WHERE filters the selected rows.
    // Without a select, the WHERE follows the head directly.
    if (!p.select.isEmpty()) text += QStringLiteral(" select ") + p.select;
    text += QStringLiteral(" where ") + condition;
    if (!p.tail.isEmpty()) text += u' ' + p.tail;
    if (!p.returning.isEmpty()) text += QStringLiteral(" returning ") + p.returning;
    return text;
}

QString checkedStatement(const WritePlan& plan, Query& binds) {
    QStringList columns;
    QStringList cases;
    if (plan.row) {
        const SeenTarget& r = *plan.row;
        const QString where = QStringLiteral(" where id=") + integer(r.id);
        columns << QStringLiteral("(select count(*) from ") + r.table + where +
                       QStringLiteral(") as found");
        // Case branches are tried in order. A gone row therefore reports RowGone before the
        // same-check (which also counts 0 for it), the closed month and the plan's refusals.
        cases << QStringLiteral("when found=0 then ") + integer(RowGone);
        if (!r.seen.isEmpty()) {
            // When columns is given it is the select list, and it must yield columns named as
            // seen.fields, since the outer condition names those fields.
            const QString fields = r.columns.isEmpty() ? r.seen.fields.join(u',') : r.columns;
            columns << QStringLiteral("(select count(*) from (select ") + fields +
                           QStringLiteral(" from ") + r.table + where + QStringLiteral(") r where ") +
                           sameAsSeen(r.seen, binds) + QStringLiteral(") as same");
            cases << QStringLiteral("when same=0 then ") + integer(RowChanged);
        }
    }
    // Holds the earliest closed month among the plan's months, or null.
    columns << closedMonthExpression(plan.months) + QStringLiteral(" as closed");
    // With intoClosedMonth the closed month is still reported in "closed", but the write is not
    // refused.
    if (!plan.intoClosedMonth)
        cases << QStringLiteral("when closed is not null then ") + integer(MonthShut);
    // The plan's checks sit in the same select, so the refusal conditions can name them.
    columns << plan.columns;
    // Plan refusal i gets code i+1, which stays clear of 0 and the negative engine codes. For
    // example, the second refusal gives 2, which decided maps back to refusals[1].code.
    for (size_t i = 0; i < plan.refusals.size(); ++i)
        cases << QStringLiteral("when ") + plan.refusals[i].condition + QStringLiteral(" then ") +
                     integer(qint64(i) + 1);

    // The plan's read-only parts come first, so the checks and write parts can read them.
    QStringList parts = plan.with;
    parts << QStringLiteral("checked as (select *, case ") + cases.join(u' ') +
                 QStringLiteral(" else 0 end as refusal from (select ") +
                 columns.join(QStringLiteral(", ")) + QStringLiteral(") c)")
          << QStringLiteral("passed as (select 1 from checked where refusal=0)");
    for (size_t i = 0; i < plan.parts.size(); ++i) {
        const WritePart& p = plan.parts[i];
        // Unnamed parts get w0, w1 and so on by position. requireOwnNames refuses plan names of
        // that form so they cannot clash.
        parts << (p.name.isEmpty() ? QStringLiteral("w") + integer(qint64(i)) : p.name) +
                     QStringLiteral(" as (") + partStatement(p) + u')';
    }
    QStringList told;
    for (qsizetype i = 0; i < plan.announcements.size(); ++i)
        told << QStringLiteral("(select count(*) from (") + plan.announcements[i] +
                    QStringLiteral(") a") + integer(i) + u')';
    QString counts;
    for (const QString& part : plan.counted)
        counts += QStringLiteral("(select count(*) from ") + part + QStringLiteral(") as ") + part +
                  QStringLiteral(", ");
    for (const ListedPart& l : plan.listed)
        counts += QStringLiteral("(select coalesce(json_agg(r") +
                  (l.order.isEmpty() ? QString() : QStringLiteral(" order by ") + l.order) +
                  QStringLiteral("), '[]')::text from ") + l.part + QStringLiteral(" r) as \"") +
                  listedColumn(l.part) + QStringLiteral("\", ");
    // counts always ends with ", ", so a column must follow it. When there are no announcements,
    // "0" fills that place.
    return QStringLiteral("with ") + parts.join(QStringLiteral(", ")) +
           QStringLiteral(" select checked.*, ") + counts +
           (told.isEmpty() ? QStringLiteral("0") : told.join(QStringLiteral(" + "))) +
           QStringLiteral(" as told from checked");
}

// The names the engine gives its own columns and parts in the statement: a plan's check,
// read-only part or write part of one of these names would read or hide the engine's.
bool engineName(const QString& name) {
    static const QStringList own{QStringLiteral("found"),  QStringLiteral("same"),
                                 QStringLiteral("closed"), QStringLiteral("refusal"),
                                 QStringLiteral("told"),   QStringLiteral("checked"),
                                 QStringLiteral("passed")};
    static const QRegularExpression generated(QStringLiteral("^w[0-9]+$"));
    // Compared trimmed and in lower case, so "Found" or " passed" are refused too.
    const QString n = name.trimmed().toLower();
    return own.contains(n) || generated.match(n).hasMatch() || n.startsWith(u"rows of ");
}

// The name a check column ("<expression> as <name>") or a read-only part ("<name> as (…)")
// is given.
QString columnName(const QString& column) {
    // Takes the text after the last " as ". For example, "sum(x) AS \"Total\"" gives Total; text
    // with no " as " is used whole.
    const qsizetype as = column.lastIndexOf(QStringLiteral(" as "), -1, Qt::CaseInsensitive);
    return as < 0 ? column.trimmed() : column.mid(as + 4).trimmed().remove(u'"');
}
QString withName(const QString& with) {
    // Takes the text before the first " as ". For example, "prices as (select …)" gives prices.
    return with.section(QStringLiteral(" as "), 0, 0, QString::SectionCaseInsensitiveSeps)
        .trimmed()
        .remove(u'"');
}

// Refuses, before anything is sent, a plan that names a check or part as the engine names
// its own.
void requireOwnNames(const WritePlan& plan) {
    auto refuse = [](const QString& what, const QString& name) {
        throw std::invalid_argument(
            QStringLiteral("write plan: %1 \"%2\" is named as the engine's own")
                .arg(what, name)
                .toStdString());
    };
    for (const QString& c : plan.columns)
        if (engineName(columnName(c))) refuse(QStringLiteral("check"), columnName(c));
    for (const QString& w : plan.with)
        if (engineName(withName(w))) refuse(QStringLiteral("read-only part"), withName(w));
    // Unnamed parts are given w<i> by the engine itself, so only named parts are checked.
    for (const WritePart& p : plan.parts)
        if (!p.name.isEmpty() && engineName(p.name)) refuse(QStringLiteral("part"), p.name);
}

WriteOutcome decided(const Query& checked, const WritePlan& plan) {
    WriteOutcome out;
    for (const QString& f : checked.fieldNames())
        out.values.insert(f, checked.value(f));
    for (const ListedPart& l : plan.listed) {
        const QString column = listedColumn(l.part);
        const QJsonArray array =
            QJsonDocument::fromJson(out.values.take(column).toString().toUtf8()).array();
        // operator[] creates the entry, so a listed part with no rows still has an empty list.
        QList<QVariantMap>& rows = out.rows[l.part];
        for (const QJsonValue& row : array)
            rows << row.toObject().toVariantMap();
    }
    out.closed = closedMonthOf(checked.asInt(QStringLiteral("closed")));
    const qint64 code = checked.asInt(QStringLiteral("refusal"));
    using S = WriteOutcome::Status;
    if (code == 0)
        out.status = S::Written;
    else if (code == RowGone)
        out.status = S::Gone;
    else if (code == RowChanged)
        out.status = S::Changed;
    else if (code == MonthShut)
        out.status = S::MonthClosed;
    else if (code >= 1 && size_t(code) <= plan.refusals.size()) {
        out.status = S::Refused;
        out.refusal = plan.refusals[size_t(code) - 1].code;
    } else
        throw DbError(QStringLiteral("Непонятный ответ сервера на запись: %1").arg(code));
    return out;
}

} // namespace

WritePart WritePart::insert(const QString& table, const QString& columns, const QString& select,
                            const QString& where, const QString& returning) {
    WritePart p;
    // For example, table t and columns "a, b" give "insert into t(a, b)". partStatement then adds
    // " select …" and the gated WHERE.
    p.head = QStringLiteral("insert into ") + table + u'(' + columns + u')';
    p.select = select;
    p.where = where;
    p.returning = returning;
    return p;
}

WritePart WritePart::update(const QString& table, const QString& set, const QString& where,
                            const QString& returning) {
    WritePart p;
    p.head = QStringLiteral("update ") + table + QStringLiteral(" set ") + set;
    p.where = where;
    p.returning = returning;
    return p;
}

WritePart WritePart::remove(const QString& table, const QString& where,
                            const QString& returning) {
    WritePart p;
    p.head = QStringLiteral("delete from ") + table;
    p.where = where;
    p.returning = returning;
    return p;
}

WritePart WritePart::take(const QString& name, const QString& list) {
    WritePart p;
    p.name = name;
    // With no FROM, this gives "select list where exists (select 1 from passed)", so the part
    // yields its row only when the checks passed.
    p.head = QStringLiteral("select ") + list;
    return p;
}

std::optional<LostCommit> lostCommitOf(const WriteOutcome& out) {
    using S = WriteOutcome::Status;
    switch (out.status) {
    case S::LostSaved:
        return LostCommit::Saved;
    case S::LostNotSaved:
        return LostCommit::NotSaved;
    case S::LostUnknown:
        return LostCommit::Unknown;
    default:
        // Only the three Lost statuses map to a LostCommit.
        return std::nullopt;
    }
}

void requireWritten(const WriteOutcome& out) {
    if (out.status == WriteOutcome::Status::Written) return;
    const std::optional<LostCommit> lost = lostCommitOf(out);
    // Saved counts as written. NotSaved and Unknown throw with lostCommitText, and Gone, Changed,
    // MonthClosed or Refused throw the general message.
    if (lost == LostCommit::Saved) return;
    throw DbError(lost ? lostCommitText(*lost)
                       : QStringLiteral("Запись не выполнена: данные изменились, пока шла запись. "
                                        "Повторите действие."));
}

QString monthLockKey(int year, int month) {
    // The month is not padded: 2024 and 3 give "accounts_dep.h_tabel/month/2024/3". Every writer
    // must build the same text to meet on the same lock.
    return QStringLiteral("accounts_dep.h_tabel/month/%1/%2").arg(year).arg(month);
}

QString workerLockKey(qint64 worker) {
    return QStringLiteral("accounts_dep.person/%1").arg(worker);
}

QString announceOnce(const QString& notify) {
    // Selecting from passed runs the notify once, and only when the checks passed.
    return QStringLiteral("select ") + notify + QStringLiteral(" from passed");
}

QString announceEach(const QString& notify, const QString& part) {
    // Runs the notify once for each row the part returns.
    return QStringLiteral("select ") + notify + QStringLiteral(" from ") + part;
}

QString closedMonthExpression(const std::set<std::pair<int, int>>& months) {
    if (months.empty()) return QStringLiteral("null::int");
    QStringList keys;
    for (const auto& [year, month] : months)
        keys << QStringLiteral("(%1, %2)").arg(year).arg(month);
    // Ordering by year and month with limit 1 picks the earliest. For example, 2024 and 3 come
    // back as 202403.
    return QStringLiteral("(select year * 100 + month from accounts_dep.closed_month where (year, "
                          "month) in (") +
           keys.join(QStringLiteral(", ")) + QStringLiteral(") order by year, month limit 1)");
}

ClosedMonth closedMonthOf(qint64 yearMonth) {
    // For example, 202403 gives year 2024 and month 3. Zero or a negative value gives an empty
    // ClosedMonth.
    if (yearMonth <= 0) return {};
    return {int(yearMonth / 100), int(yearMonth % 100)};
}

QString writerNames() {
    QString access;
    switch (role()) {
    case Role::Full:
        access = QStringLiteral("полный доступ");
        break;
    case Role::DataEntry:
        access = QStringLiteral("ввод данных");
        break;
    case Role::ReportOnly:
        access = QStringLiteral("отчёты");
        break;
    case Role::ReadOnly:
        access = QStringLiteral("просмотр");
        break;
    case Role::None:
        break;
    }
    QStringList names{access, QSysInfo::machineHostName(), computerUser()};
    // "|" separates the fields, so it is removed from each value. The access field is empty for
    // Role::None.
    for (QString& n : names) n.remove(u'|');
    return names.join(u'|');
}

QString computerUser() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    return user;
}

QString writerStatement(Query& binds, const QString& action, const QString& copy) {
    QString who = writerNames();
    // The copy's id, when given, becomes a fourth field.
    if (!copy.isEmpty()) who += u'|' + QString(copy).remove(u'|');
    binds.setParam(QStringLiteral("tabel_who"), who);
    // With true, set_config is local to the transaction, so the labels vanish at commit or
    // rollback.
    QString s = QStringLiteral("select set_config('tabel.who', :tabel_who, true)");
    if (!action.isEmpty()) {
        binds.setParam(QStringLiteral("tabel_action"), action);
        s += QStringLiteral(", set_config('tabel.action', :tabel_action, true)");
    }
    return s;
}

WriteOutcome write(Query& control, const WritePlan& plan) {
    requireOwnNames(plan);
    QStringList statements{writerStatement(control, plan.action, control.connection().copyId())};
    if (plan.row)
        statements << QStringLiteral("select 1 from ") + plan.row->table +
                          QStringLiteral(" where id=") + integer(plan.row->id) +
                          QStringLiteral(" for update");
    for (const ChangedRows& r : plan.rows)
        statements << QStringLiteral("select 1 from ") + r.table + QStringLiteral(" where ") +
                          r.condition + QStringLiteral(" order by id for update");
    if (const QString locks = lockStatement(plan); !locks.isEmpty()) statements << locks;
    statements << checkedStatement(plan, control);
    QList<Statement> bound;
    for (const QString& s : statements)
        bound << control.bound(s);
    if (writeStatements().isDebugEnabled())
        for (const Statement& s : bound) {
            qCDebug(writeStatements).noquote() << s.text;
            if (!s.binds.isEmpty()) qCDebug(writeStatements) << s.binds;
        }
    ClosedOnExit closing{control};
    try {
        control.openWrite(bound, plan.alsoRead);
    } catch (const CommitLost&) {
        WriteOutcome out;
        const LostCommit lost = plan.landed.settle(control.connection());
        out.status = lost == LostCommit::Saved      ? WriteOutcome::Status::LostSaved
                     : lost == LostCommit::NotSaved ? WriteOutcome::Status::LostNotSaved
                                                    : WriteOutcome::Status::LostUnknown;
        // Only an unknown outcome with a lookLater is remembered for a later check.
        if (out.status == WriteOutcome::Status::LostUnknown && plan.lookLater)
            rememberLostWrite({&control.connection(), plan.lookLater});
        qCDebug(writeStatements) << "answer lost, settled as" << int(out.status);
        return out;
    }
    // decided reads control's current row, the single row the checked statement returns.
    WriteOutcome out = decided(control, plan);
    qCDebug(writeStatements) << "outcome" << int(out.status) << "refusal" << out.refusal;
    return out;
}

} // namespace data
