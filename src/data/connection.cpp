#include "data/connection.h"

#include "data/db_error.h"
#include "data/lost_writes.h"
#include "data/texts.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <libpq-fe.h>
#include <utility>

namespace data {

namespace {

// What a failed exchange reported: the server's code (SQLSTATE) and message, or the
// library's when the connection went.
struct Failure {
    QByteArray state;
    QString message;
    bool constraintNamed = false;
    bool lost = false;
    explicit operator bool() const { return !message.isEmpty() || lost || !state.isEmpty(); }
};

// A parameter as the server reads it: its text and its type (0: as the statement needs it).
struct Param {
    QByteArray text;
    Oid type = 0;
    bool null = false;
};

enum : Oid {
    BoolType = 16,
    ByteaType = 17,
    Int8Type = 20,
    Int4Type = 23,
    Float8Type = 701,
    DateType = 1082,
    TimeType = 1083,
    TimestampType = 1114,
    NumericType = 1700
};

Oid typeOf(const QVariant& v, qint64 value = 0) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return BoolType;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Int4Type;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // as a literal of the statement would be: an integer while it fits one
        return value >= std::numeric_limits<qint32>::min() &&
                       value <= std::numeric_limits<qint32>::max()
                   ? Int4Type
                   : Int8Type;
    case QMetaType::Double:
    case QMetaType::Float:
        return NumericType;
    case QMetaType::QDate:
        return DateType;
    case QMetaType::QTime:
        return TimeType;
    case QMetaType::QDateTime:
        return TimestampType;
    case QMetaType::QByteArray:
        return ByteaType;
    default:
        return 0; // a text: the server reads it as the type the statement needs there
    }
}

Param paramOf(const QVariant& v) {
    Param p;
    if (v.isNull()) {
        p.null = true;
        p.type = typeOf(v);
        return p;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        p.text = v.toBool() ? "t" : "f";
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) {
            p.text = std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity";
            p.type = Float8Type;
            return p;
        }
        p.text = text::general(d).toLatin1();
        break;
    }
    case QMetaType::QDate:
        p.text = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QTime:
        p.text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        break;
    case QMetaType::QDateTime:
        p.text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        break;
    case QMetaType::QByteArray:
        p.text = "\\x" + v.toByteArray().toHex();
        break;
    default:
        p.text = v.toString().toUtf8();
        break;
    }
    p.type = typeOf(v, v.toLongLong());
    return p;
}

QString primaryMessage(const PGresult* r) {
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    if (primary) return QString::fromUtf8(primary).trimmed();
    return QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
}

bool lostState(const QByteArray& state) {
    // a connection exception, or the server shutting down the session
    return state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

// The server's refusals of what a login may not do: a right it lacks (a missing grant,
// row-level security, a trigger of the database's rules), or a rule of the database that
// refused the row (a trigger's check, which names no constraint).
bool refusedByServer(const Failure& f) {
    return f.state == "42501" || (f.state == "23514" && !f.constraintNamed);
}

bool conflict(const Failure& f) {
    return f.state == "40P01" || f.state == "40001";
}

// A statement's error as the user is told it.
QString statementError(const Failure& f) {
    return refusedByServer(f) ? Connection::notAllowedMessage(f.message) : f.message;
}

// Sends the statements as one pipeline with one synchronisation and reads every answer. The
// server runs them in one transaction unless they hold their own BEGIN and COMMIT; the first
// that fails undoes it and the rest are skipped.
std::vector<Rows> pipeline(PGconn* c, const QList<Statement>& statements, Failure& failure) {
    std::vector<Rows> out(size_t(statements.size()));
    auto libraryFailure = [&] {
        failure.message = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        failure.lost = PQstatus(c) == CONNECTION_BAD;
        if (failure.message.isEmpty())
            failure.message = QStringLiteral("Нет ответа от сервера базы данных");
    };
    if (PQstatus(c) != CONNECTION_OK || PQenterPipelineMode(c) != 1) {
        libraryFailure();
        failure.lost = true;
        return out;
    }
    bool sent = true;
    for (const Statement& s : statements) {
        const QByteArray text = s.text.toUtf8();
        std::vector<Param> params;
        params.reserve(size_t(s.binds.size()));
        for (const QVariant& v : s.binds)
            params.push_back(paramOf(v));
        std::vector<Oid> types;
        std::vector<const char*> values;
        for (const Param& p : params) {
            types.push_back(p.type);
            values.push_back(p.null ? nullptr : p.text.constData());
        }
        if (!PQsendQueryParams(c, text.constData(), int(params.size()), types.data(), values.data(),
                               nullptr, nullptr, 1)) {
            sent = false;
            break;
        }
    }
    if (!sent || !PQpipelineSync(c)) {
        libraryFailure();
        failure.lost = true;
        PQexitPipelineMode(c);
        return out;
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        while (PGresult* r = PQgetResult(c)) {
            switch (PQresultStatus(r)) {
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK:
                try {
                    readRows(r, out[size_t(i)]);
                } catch (const DbError& e) {
                    if (!failure) failure.message = e.message();
                }
                break;
            case PGRES_PIPELINE_ABORTED:
                break;
            default:
                if (!failure) {
                    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                    failure.state = state ? QByteArray(state) : QByteArray();
                    failure.message = primaryMessage(r);
                    failure.constraintNamed = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
                    if (failure.message.isEmpty()) libraryFailure();
                }
                break;
            }
            PQclear(r);
        }
        if (PQstatus(c) == CONNECTION_BAD) break;
    }
    bool synced = false;
    if (PQstatus(c) != CONNECTION_BAD)
        while (PGresult* r = PQgetResult(c)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) {
                synced = true;
                break;
            }
        }
    if (!synced || PQstatus(c) == CONNECTION_BAD) {
        if (!failure || failure.state.isEmpty()) libraryFailure();
        failure.lost = true;
    } else if (lostState(failure.state)) {
        failure.lost = true;
    }
    PQexitPipelineMode(c);
    return out;
}

// A script in the simple protocol: its statements as the text holds them, the count of rows
// the last one touched.
qint64 script(PGconn* c, const QString& text, Failure& failure) {
    qint64 affected = 0;
    if (PQstatus(c) != CONNECTION_OK || !PQsendQuery(c, text.toUtf8().constData())) {
        failure.message = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        failure.lost = true;
        return 0;
    }
    while (PGresult* r = PQgetResult(c)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            affected = QByteArray(PQcmdTuples(r)).toLongLong();
        } else if (!failure) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            failure.state = state ? QByteArray(state) : QByteArray();
            failure.message = primaryMessage(r);
            failure.constraintNamed = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
        }
        PQclear(r);
    }
    if (PQstatus(c) == CONNECTION_BAD || lostState(failure.state)) {
        failure.lost = true;
        if (failure.message.isEmpty())
            failure.message = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    }
    return affected;
}

// What an exchange came to when it did not succeed: the connection went, or the server
// refused a statement.
struct Lost {};
struct Refused {
    Failure failure;
};

const Statement Begin{QStringLiteral("begin"), {}};
const Statement Commit{QStringLiteral("commit"), {}};

} // namespace

QString Connection::lostMessage() {
    return QStringLiteral("Связь с базой данных потеряна, действие не выполнено. Повторите его, "
                          "когда сервер базы данных снова будет доступен.");
}

QString Connection::notAllowedMessage(const QString& serverText) {
    // the server's own line, without the trigger's context
    QString reason = serverText.section(u'\n', 0, 0).trimmed();
    static const QRegularExpression head(QStringLiteral("^(ERROR|ОШИБКА):\\s*"));
    reason.remove(head);
    if (reason.endsWith(u';')) reason.chop(1);
    return QStringLiteral("Для этой учётной записи действие не разрешено: %1. Ничего не "
                          "записано.")
        .arg(reason);
}

QString Connection::lostCommitMessage() {
    return QStringLiteral("Связь с базой данных потеряна во время записи; сохранено ли действие, "
                          "неизвестно. Проверьте данные, когда сервер базы данных снова будет "
                          "доступен.");
}

QString Connection::conflictMessage() {
    return QStringLiteral("Запись не выполнена: в это же время те же данные записывал другой "
                          "пользователь. Ничего не записано, повторите действие.");
}

Connection::Connection() : copy_(QString::number(QRandomGenerator::global()->generate64(), 36)) {}

Connection::~Connection() {
    forgetLostWrites(this);
    close();
}

void Connection::open() {
    close();
    PGconn* c = PQconnectdb(connectionString_.toUtf8().constData());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        const QString text = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed()
                               : QStringLiteral("Нет памяти для подключения");
        if (c) PQfinish(c);
        throw DbError(text);
    }
    conn_ = c;
    depth_ = 0;
    lost_ = false;
    facts_.clear();
    serverTransaction_ = false;
    ++openings_;
}

void Connection::reopen() {
    try {
        open();
    } catch (const DbError&) {
        lost_ = true;
        throw DbError(lostMessage());
    }
}

bool Connection::reconnect() {
    try {
        open();
        return true;
    } catch (const DbError&) {
        lost_ = true;
        return false;
    }
}

void Connection::close() {
    if (conn_) PQfinish(std::exchange(conn_, nullptr));
    depth_ = 0;
    serverTransaction_ = false;
}

bool Connection::connected() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

QString Connection::serverSetting(const char* name) const {
    if (!conn_) return {};
    return QString::fromUtf8(PQparameterStatus(conn_, name));
}

std::vector<Rows> Connection::send(const QList<Statement>& statements, bool begin, bool end) {
    if (!conn_) throw DbError(QStringLiteral("Нет подключения к базе данных"));
    QList<Statement> all;
    if (begin) all << Begin;
    all << statements;
    if (end) all << Commit;
    Failure failure;
    ++trips_;
    std::vector<Rows> rows = pipeline(conn_, all, failure);
    if (failure.lost) throw Lost{};
    if (failure) throw Refused{failure};
    if (begin) rows.erase(rows.begin());
    if (end) rows.pop_back();
    return rows;
}

namespace {
// A statement after one that failed in the same transaction: the server has undone it.
const QString Undone = QStringLiteral("Транзакция отменена");
} // namespace

std::vector<Rows> Connection::execTogether(const QList<Statement>& statements) {
    if (depth_ > 0 && failed_) throw DbError(Undone);
    if (lost_) {
        if (depth_ > 0) throw DbError(lostMessage()); // the transaction went with the session
        reopen();
    }
    for (int attempt = 0;; ++attempt) {
        const bool begin = depth_ > 0 && !serverTransaction_;
        try {
            std::vector<Rows> rows = send(statements, begin, false);
            if (depth_ > 0) {
                serverTransaction_ = true;
                ++sent_;
            }
            return rows;
        } catch (const Lost&) {
            lost_ = true;
            if (attempt > 0 || (depth_ > 0 && sent_ > 0)) throw DbError(lostMessage());
            // nothing of it is in the database: sent once more on a new session
            reopen();
            if (depth_ > 0) {
                failed_ = false;
                sent_ = 0;
            }
        } catch (const Refused& r) {
            if (depth_ > 0) serverTransaction_ = true;
            statementFailed();
            throw DbError(statementError(r.failure));
        }
    }
}

Rows Connection::exec(const QString& sql, const QVariantList& binds) {
    std::vector<Rows> rows = execTogether({Statement{sql, binds}});
    return std::move(rows.front());
}

qint64 Connection::run(const QString& text) {
    if (depth_ > 0 && failed_) throw DbError(Undone);
    if (lost_) {
        if (depth_ > 0) throw DbError(lostMessage());
        reopen();
    }
    if (!conn_) throw DbError(QStringLiteral("Нет подключения к базе данных"));
    const bool begin = depth_ > 0 && !serverTransaction_;
    Failure failure;
    ++trips_;
    const qint64 affected =
        script(conn_, begin ? QStringLiteral("begin;\n") + text : text, failure);
    if (depth_ > 0) serverTransaction_ = true;
    if (failure.lost) {
        lost_ = true;
        throw DbError(lostMessage());
    }
    if (failure) {
        statementFailed();
        throw DbError(statementError(failure));
    }
    if (depth_ > 0) ++sent_;
    return affected;
}

namespace {
// Whether an idle session is still there, by what the server has sent without being asked
// (the notice of its end, then the end itself), read without waiting.
bool stillOpen(PGconn* conn) {
    for (int read = 0; read < 2; ++read) {
        if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK) return false;
        PQisBusy(conn); // takes in what was read
    }
    return true;
}
} // namespace

std::vector<Rows> Connection::execWrite(const QList<Statement>& statements) {
    if (depth_ > 0 && failed_) throw DbError(Undone);
    const bool own = depth_ == 0;
    // a session the server ended while it was idle (a restart) has said so already: read
    // without waiting, so that a write of its own goes on a new session instead of being
    // taken for one lost at its commit
    if (own && conn_ && !lost_ && !stillOpen(conn_)) lost_ = true;
    if (lost_) {
        if (depth_ > 0) throw DbError(lostMessage());
        reopen();
    }
    for (int attempt = 0;; ++attempt) {
        // a write of its own is its transaction, begun and committed in its exchange
        const bool begin = own || !serverTransaction_;
        try {
            std::vector<Rows> rows = send(statements, begin, own);
            if (!own) {
                serverTransaction_ = true;
                ++sent_;
            }
            return rows;
        } catch (const Lost&) {
            lost_ = true;
            if (own) throw CommitLost(lostCommitMessage());
            throw DbError(lostMessage());
        } catch (const Refused& r) {
            const Failure& f = r.failure;
            if (!own) {
                serverTransaction_ = true;
                statementFailed();
            } else {
                // the statements after the refused one were skipped, its commit too
                endTransaction("rollback");
                if (conflict(f) && attempt == 0 && !lost_)
                    continue; // undone whole: once more, now that the other has gone its way
            }
            if (conflict(f)) throw DbError(conflictMessage());
            throw DbError(statementError(f));
        }
    }
}

void Connection::beginTransaction() {
    if (depth_ == 0) {
        if (lost_) reopen();
        if (!conn_) throw DbError(QStringLiteral("Нет подключения к базе данных"));
        failed_ = false;
        sent_ = 0;
        serverTransaction_ = false;
    }
    ++depth_;
}

void Connection::endTransaction(const char* statement) {
    Failure failure;
    ++trips_;
    script(conn_, QString::fromLatin1(statement), failure);
    if (failure.lost) lost_ = true;
}

void Connection::commit() {
    if (depth_ <= 0) return;
    if (--depth_ > 0) return;
    const bool sends = std::exchange(serverTransaction_, false);
    if (failed_) {
        if (sends && !lost_) endTransaction("rollback");
        throw DbError(Undone);
    }
    if (lost_) throw DbError(lostMessage());
    if (!sends) return;
    Failure failure;
    ++trips_;
    script(conn_, QStringLiteral("commit"), failure);
    if (failure.lost) {
        lost_ = true;
        throw CommitLost(lostCommitMessage());
    }
    if (failure) throw DbError(statementError(failure));
}

void Connection::rollback() {
    if (depth_ <= 0) return;
    if (--depth_ > 0) {
        // An inner scope failed: the outer one must not commit half of the work.
        failed_ = true;
        return;
    }
    if (conn_ && !lost_ && std::exchange(serverTransaction_, false)) endTransaction("rollback");
    serverTransaction_ = false;
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.beginTransaction();
}

Transaction::~Transaction() {
    if (!done_) connection_.rollback();
}

void Transaction::commit() {
    done_ = true;
    connection_.commit();
}

} // namespace data
