#include "data/changes.h"

#include "data/connection.h"
#include "data/sql_text.h"

#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <libpq-fe.h>
#include <algorithm>
#include <functional>
#include <utility>

namespace data {

namespace {
const QString Channel = QLatin1String(ChangesChannel);
// How the server lists the listening sessions, and those probes and readings go through.
const QLatin1String ListenerName("tabel_listener");
const QLatin1String PollerName("tabel_poller");
const QLatin1String ProbeWord("probe");
// The most changes remembered as passed on; beyond it the older half is forgotten.
constexpr qsizetype PassedCap = 100000;

using sql::quoted;

// The connection text of the program's connection with the session named as application
// (a later keyword overrides an earlier one).
QByteArray conninfoFor(const QString& connectionString, QLatin1String application) {
    return (connectionString + QStringLiteral(" application_name=") + application).toUtf8();
}

// How long the making of a connection may take before it is given up, ms.
constexpr int DialTimeout = 3000;

// Runs a statement of parameters as texts; its result, or null when it failed (the result
// is cleared then).
PGresult* run(PGconn* c, const QString& sql, const QStringList& params = {}) {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const QString& p : params)
        texts.push_back(p.toUtf8());
    for (const QByteArray& t : texts)
        values.push_back(t.constData());
    PGresult* r = PQexecParams(c, sql.toUtf8().constData(), int(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return r;
    PQclear(r);
    return nullptr;
}

// A time of the server as UTC text whose order is that of the times.
QString utcText(const QString& expression) {
    return QStringLiteral("to_char((") + expression +
           QStringLiteral(") at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')");
}

// The statement of a probe and, with poll, of a reading of the history since the time since
// (UTC text; empty: now): the server's time, the start of the overlap, and a row for each
// change of the followed tables another copy or program made since that start.
// Its values go into params, each a parameter of the statement.
QString exchangeStatement(const QString& copy, const QString& probe, bool poll,
                          const QString& since, QStringList& params) {
    auto arg = [&](const QString& value) {
        params << value;
        return QStringLiteral("$%1::text").arg(params.size());
    };
    const QString from = (since.isEmpty() ? QStringLiteral("now()")
                                          : arg(since) + QStringLiteral("::timestamptz")) +
                         QStringLiteral(" - interval '%1 seconds'").arg(ChangeListener::Overlap);
    QString s = QStringLiteral("select p.now, p.bound");
    if (poll)
        s += QStringLiteral(", c.id, c.at, c.table_name, c.copy, c.day, c.day_before, "
                            "c.shift, c.shift_before, c.updated");
    s += QStringLiteral(" from (select ") + utcText(QStringLiteral("now()")) +
         QStringLiteral(" as now, ") + utcText(from) + QStringLiteral(" as bound, ") + from +
         QStringLiteral(" as b");
    if (!probe.isEmpty())
        s += QStringLiteral(", pg_notify(") + quoted(Channel) + u',' + arg(probe) + QStringLiteral(") as probe");
    s += QStringLiteral(") p");
    if (poll)
        s += QStringLiteral(" left join lateral (select l.id::text as id, ") +
             utcText(QStringLiteral("l.at")) +
             QStringLiteral(
                 " as at, l.table_name, l.copy, to_char(l.day, 'YYYY-MM-DD') as day, "
                 "l.before ->> (case l.table_name when 'smena' then 'data' "
                 "when 'production_calendar' then 'd_day' else 'd_date' end) "
                 "as day_before, "
                 "l.after ->> (case l.table_name when 'smena' then 'smena' else 'i_smena' end) "
                 "as shift, "
                 "l.before ->> (case l.table_name when 'smena' then 'smena' else 'i_smena' end) "
                 "as shift_before, "
                 "(l.before is not null and l.after is not null) as updated "
                 "from accounts_dep.change_log l where l.at >= p.b and "
                 "l.table_name in ('smena', 'fatigue', 'h_tabel', 'production_calendar') and "
                 "l.copy is distinct from ") +
             arg(copy) + QStringLiteral(") c on true");
    return s;
}
} // namespace

// Makes a connection without waiting for it: libpq's next step of making it is taken when
// its socket is ready, and done is called once, with the open connection (then the
// caller's) or null. cancel() drops it without a call. It deletes itself afterwards.
class Dialer : public QObject {
public:
    Dialer(const QByteArray& conninfo, std::function<void(PGconn*)> done, QObject* parent)
        : QObject(parent), conn_(PQconnectStart(conninfo.constData())), done_(std::move(done)) {
        timeout_.setSingleShot(true);
        connect(&timeout_, &QTimer::timeout, this, [this] { finish(false); });
        timeout_.start(DialTimeout);
        // until the first step, the socket is waited on as for writing
        if (!conn_ || PQstatus(conn_) == CONNECTION_BAD || PQsocket(conn_) < 0)
            QTimer::singleShot(0, this, [this] { finish(false); });
        else
            wait(PGRES_POLLING_WRITING);
    }
    ~Dialer() override {
        if (conn_) PQfinish(conn_);
    }
    void cancel() {
        done_ = nullptr;
        finish(false);
    }

private:
    void wait(PostgresPollingStatusType status) {
        dropNotifier();
        notifier_ = new QSocketNotifier(PQsocket(conn_),
                                        status == PGRES_POLLING_READING ? QSocketNotifier::Read
                                                                        : QSocketNotifier::Write,
                                        this);
        connect(notifier_, &QSocketNotifier::activated, this, &Dialer::step);
    }
    void step() {
        if (!conn_) return;
        // the socket may be another after a step (the next address, or without SSL)
        switch (const PostgresPollingStatusType status = PQconnectPoll(conn_)) {
        case PGRES_POLLING_OK: finish(true); return;
        case PGRES_POLLING_READING:
        case PGRES_POLLING_WRITING: wait(status); return;
        default: finish(false); return;
        }
    }
    void dropNotifier() {
        // it may be the one whose signal runs now
        if (notifier_) {
            notifier_->setEnabled(false);
            notifier_->deleteLater();
            notifier_ = nullptr;
        }
    }
    void finish(bool ok) {
        timeout_.stop();
        dropNotifier();
        PGconn* c = std::exchange(conn_, nullptr);
        if (!ok && c) PQfinish(std::exchange(c, nullptr));
        deleteLater();
        if (auto done = std::exchange(done_, nullptr))
            done(c);
        else if (c)
            PQfinish(c);
    }

    PGconn* conn_;
    std::function<void(PGconn*)> done_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer timeout_;
};

bool Change::touches(const QString& t, const QDate& d, int s) const {
    if (isAnything()) return true;
    if (table != t) return false;
    if (wholeMonth) return day.year() == d.year() && day.month() == d.month();
    return day == d && (shift == 0 || s == 0 || shift == s);
}

bool Change::touchesMonth(int year, int month) const {
    return isAnything() || (day.year() == year && day.month() == month);
}

QString announcement(const Connection& from, const QString& table, const QString& day,
                     const QString& shift) {
    return QStringLiteral("pg_notify(") + quoted(Channel) + u',' +
           quoted(from.copyId() + u' ' + table + u' ') + QStringLiteral("||") + day +
           QStringLiteral("||' '||") + shift + u')';
}

QString announcement(const Connection& from, const QString& table, const QDate& day, int shift) {
    return announcement(from, table, quoted(day.toString(Qt::ISODate)),
                        quoted(QString::number(shift)));
}

QString monthAnnouncement(const Connection& from, const QString& table, int year, int month) {
    return announcement(from, table,
                        quoted(QDate(year, month, 1).toString(QStringLiteral("yyyy-MM"))),
                        quoted(QStringLiteral("0")));
}

std::optional<Change> parseChange(const QString& payload) {
    const QStringList parts = payload.split(u' ');
    if (parts.size() != 4) return std::nullopt;
    Change c;
    c.copy = parts[0];
    c.table = parts[1];
    c.wholeMonth = parts[2].size() == 7;
    c.day = c.wholeMonth ? QDate::fromString(parts[2] + QStringLiteral("-01"), Qt::ISODate)
                         : QDate::fromString(parts[2], Qt::ISODate);
    bool ok = false;
    c.shift = parts[3].toInt(&ok);
    if (!c.day.isValid() || !ok) return std::nullopt;
    return c;
}

QString probePayload(const QString& copy, quint64 number) {
    return ProbeWord + u' ' + copy + u' ' + QString::number(number);
}

std::optional<QString> probeCopy(const QString& payload) {
    const QStringList parts = payload.split(u' ');
    if (parts.size() != 3 || parts[0] != ProbeWord || parts[1].isEmpty()) return std::nullopt;
    bool ok = false;
    parts[2].toULongLong(&ok);
    if (!ok) return std::nullopt;
    return parts[1];
}

ChangeListener::ChangeListener(const Connection& own, QObject* parent)
    : QObject(parent), own_(own) {
    qRegisterMetaType<data::Change>();
    probeWait_.setSingleShot(true);
    probeWait_.setInterval(ProbeWait);
    connect(&probeWait_, &QTimer::timeout, this, &ChangeListener::becomeDeaf);
    pollTimer_.setInterval(PollInterval);
    connect(&pollTimer_, &QTimer::timeout, this, &ChangeListener::poll);
}

ChangeListener::~ChangeListener() {
    stop();
}

void ChangeListener::listen(const QString& connectionString) {
    stop();
    target_ = connectionString;
    wanted_ = true;
    heard_ = false;
    open();
    // from now on a connection made again may have missed announcements
    heard_ = true;
}

void ChangeListener::closeListener() {
    if (listenerDial_) listenerDial_->cancel();
    subscribing_ = false;
    delete std::exchange(readable_, nullptr);
    if (listener_) PQfinish(std::exchange(listener_, nullptr));
}

void ChangeListener::closePoller() {
    if (pollerDial_) pollerDial_->cancel();
    pendingExchange_.reset();
    if (poller_) PQfinish(std::exchange(poller_, nullptr));
}

void ChangeListener::stop() {
    wanted_ = false;
    probeWait_.stop();
    pollTimer_.stop();
    since_.clear();
    passed_.clear();
    pollerRefused_ = false;
    closeListener();
    closePoller();
    if (std::exchange(deaf_, false)) emit deafChanged(false);
}

bool ChangeListener::listening() const {
    return listener_ && !subscribing_ && PQstatus(listener_) == CONNECTION_OK;
}

bool ChangeListener::probing() const {
    return probeWait_.isActive() || listenerDial_ || subscribing_ ||
           (pollerDial_ && pendingExchange_);
}

void ChangeListener::keepListening() {
    if (!wanted_) return;
    pollerRefused_ = false;
    if (listenerDial_ || subscribing_) return; // on its way
    if (listening()) {
        // a session the server has ended is found out by a question
        if (PGresult* r = run(listener_, QStringLiteral("select 1"))) {
            PQclear(r);
            readNotifications();
            return;
        }
        closeListener();
    }
    open();
}

void ChangeListener::open() {
    closeListener();
    const bool again = heard_;
    listenerDial_ = new Dialer(
        conninfoFor(target_.isEmpty() ? own_.connectionString() : target_, ListenerName),
        [this, again](PGconn* c) { opened(c, again); }, this);
}

void ChangeListener::opened(PGconn* c, bool again) {
    listenerDial_.clear();
    listener_ = c;
    subscribing_ = c && PQsendQuery(c, (QStringLiteral("listen ") + Channel).toUtf8().constData());
    if (!subscribing_) {
        closeListener();
        // nothing can be heard: the history is read instead
        becomeDeaf();
        return;
    }
    subscribedAgain_ = again;
    readable_ = new QSocketNotifier(PQsocket(listener_), QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &ChangeListener::readNotifications);
}

void ChangeListener::subscribed(bool ok) {
    if (!ok) {
        closeListener();
        becomeDeaf();
        return;
    }
    if (subscribedAgain_ && !deaf_) emit changed(Change::anything());
    // whether it hears: while deaf the next reading carries the probe
    if (!deaf_) exchange(false);
}

bool ChangeListener::openPoller(bool poll) {
    if (poller_ && PQstatus(poller_) == CONNECTION_OK) return true;
    if (poller_) PQfinish(std::exchange(poller_, nullptr));
    if (pollerRefused_) return false;
    pendingExchange_ = pendingExchange_.value_or(false) || poll;
    if (!pollerDial_)
        // the way the program's writes reach the server, whatever the listener was given
        pollerDial_ = new Dialer(conninfoFor(own_.connectionString(), PollerName),
                                 [this](PGconn* c) { pollerOpened(c); }, this);
    return false;
}

void ChangeListener::pollerOpened(PGconn* c) {
    pollerDial_.clear();
    poller_ = c;
    const std::optional<bool> asked = std::exchange(pendingExchange_, std::nullopt);
    if (!c) {
        pollerRefused_ = true;
        return;
    }
    if (asked && wanted_) exchange(*asked);
}

void ChangeListener::exchange(bool poll) {
    if (!openPoller(poll)) return;
    const bool probing = listening();
    const QString probe = probing ? probePayload(own_.copyId(), ++probes_) : QString();
    QStringList params;
    const QString statement = exchangeStatement(own_.copyId(), probe, poll, since_, params);
    PGresult* r = run(poller_, statement, params);
    if (!r) {
        // lost or refused: made again at the next reading
        closePoller();
        return;
    }
    if (probing && !deaf_) probeWait_.start();
    if (!poll) {
        PQclear(r);
        return;
    }

    QList<Change> changes;
    QSet<QString> seen; // one change of each kind and copy from one reading
    auto add = [&](const Change& c) {
        const QString key = c.copy + u' ' + c.table + u' ' + c.day.toString(Qt::ISODate) + u' ' +
                            QString::number(c.shift) + (c.wholeMonth ? u'm' : u'd');
        if (c.day.isValid() && !seen.contains(key)) {
            seen.insert(key);
            changes << c;
        }
    };
    auto text = [&](int row, int column) {
        return PQgetisnull(r, row, column) ? QString()
                                           : QString::fromUtf8(PQgetvalue(r, row, column));
    };
    QString bound;
    for (int row = 0; row < PQntuples(r); ++row) {
        since_ = text(row, 0);
        bound = text(row, 1);
        const QString id = text(row, 2);
        if (id.isEmpty() || passed_.contains(id)) continue;
        passed_.insert(id, text(row, 3));
        Change c;
        c.table = text(row, 4);
        c.copy = text(row, 5);
        c.day = QDate::fromString(text(row, 6), Qt::ISODate);
        if (c.table == QLatin1String("h_tabel")) {
            c.wholeMonth = true;
            c.day = QDate(c.day.year(), c.day.month(), 1);
            add(c);
            continue;
        }
        const QString dayBefore = text(row, 7), shift = text(row, 8), shiftBefore = text(row, 9);
        const bool updated = text(row, 10) == QLatin1String("t");
        // an addition or deletion holds the whole row; a change only what it changed
        c.shift = !shift.isNull() ? shift.toInt() : updated ? 0 : shiftBefore.toInt();
        add(c);
        if (updated && (!dayBefore.isNull() || !shiftBefore.isNull())) {
            if (!dayBefore.isNull()) c.day = QDate::fromString(dayBefore, Qt::ISODate);
            c.shift = shiftBefore.isNull() ? 0 : shiftBefore.toInt();
            add(c);
        }
    }
    PQclear(r);
    // what lies before the overlap is not read again
    if (!bound.isEmpty())
        passed_.removeIf([&](QHash<QString, QString>::iterator i) { return i.value() < bound; });
    if (passed_.size() > PassedCap) {
        QList<QString> times = passed_.values();
        const auto middle = times.begin() + times.size() / 2;
        std::nth_element(times.begin(), middle, times.end());
        const QString oldest = *middle;
        passed_.removeIf([&](QHash<QString, QString>::iterator i) { return i.value() < oldest; });
    }
    for (const Change& c : changes)
        emit changed(c);
}

void ChangeListener::poll() {
    if (wanted_ && deaf_) exchange(true);
}

void ChangeListener::becomeDeaf() {
    if (!wanted_ || deaf_) return;
    deaf_ = true;
    emit deafChanged(true);
    pollTimer_.start();
    poll();
}

void ChangeListener::heardProbe() {
    probeWait_.stop();
    // the poller is needed again only for the next probe
    closePoller();
    if (!std::exchange(deaf_, false)) return;
    // the listening began before the reading that carried the probe: nothing falls between
    pollTimer_.stop();
    since_.clear();
    passed_.clear();
    emit deafChanged(false);
}

void ChangeListener::readNotifications() {
    if (!listener_) return;
    if (!PQconsumeInput(listener_) || PQstatus(listener_) != CONNECTION_OK) {
        // lost: made again at keepListening(), which tells the windows to read again
        closeListener();
        return;
    }
    // the answer to LISTEN, or what a select 1 of keepListening() left
    std::optional<bool> subscription;
    while (!PQisBusy(listener_))
        if (PGresult* r = PQgetResult(listener_)) {
            if (subscribing_ && !subscription)
                subscription = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        } else {
            break;
        }
    if (subscription) {
        subscribing_ = false;
        subscribed(*subscription);
        if (!listener_) return;
    }
    QList<QString> payloads;
    while (PGnotify* n = PQnotifies(listener_)) {
        if (Channel == QString::fromUtf8(n->relname)) payloads << QString::fromUtf8(n->extra);
        PQfreemem(n);
    }
    for (const QString& text : payloads) {
        if (const std::optional<QString> copy = probeCopy(text)) {
            if (*copy == own_.copyId()) heardProbe();
            continue;
        }
        const std::optional<Change> change = parseChange(text);
        if (!change || change->copy == own_.copyId()) continue;
        emit changed(*change);
    }
}

} // namespace data
