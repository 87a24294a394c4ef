// The one database connection of the program and its transactions, on PostgreSQL's own
// client library.
//
// A connection the server has dropped (a restart, a killed session) is opened again at the
// next statement and the statement is sent once more. A transaction that had already sent
// statements when its connection was lost is not redone: its work is gone with the session,
// so the statement fails with lostMessage(), the caller's Transaction rolls back, and the
// next action starts on a fresh connection. A connection lost while a commit waited for its
// answer raises CommitLost: the work may be stored or not, and only a look at the database
// after reconnecting tells which. While the server stays away every statement fails with
// that message, never with the library's.
//
// Every value travels as a parameter the server binds ($1, $2, … in the statement's text),
// never in the text, and results come in the server's binary form (data/result_rows.h). No
// statement counts on what an earlier one left in the session (a setting, a prepared
// statement, a temporary table, a session lock): a connection pooler may give each
// transaction another server session. Several statements of one action go in one exchange
// as a pipeline: they are all sent, then one synchronisation, then every answer is read.
//
// Round trips: every exchange the program waits for is counted (roundTrips()). A statement,
// or a pipeline of them, is one. Beginning a transaction sends nothing: BEGIN goes in front
// of the transaction's first statement, in its exchange. A commit or rollback is one when a
// statement ran in the transaction, none otherwise. Opening a connection is counted apart
// (openings()): the TCP and authentication exchange, and nothing else.
#pragma once

#include "data/result_rows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

struct pg_conn;

namespace data {

// A statement with its parameters: $1 in the text is the first value of binds.
struct Statement {
    QString text;
    QVariantList binds;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection text of PostgreSQL's library ("host=… dbname=… user=…").
    void setConnectionString(const QString& text) { connectionString_ = text; }
    const QString& connectionString() const { return connectionString_; }

    // Opens the connection; raises DbError with the library's message when it fails.
    void open();
    // What the user is told when the server cannot be reached in the middle of the work.
    static QString lostMessage();
    // What the user is told when the server refused a statement the login has no right to
    // (a missing right, or a rule of the database); nothing of its transaction was written.
    static QString notAllowedMessage(const QString& serverText);
    // The same when the connection went during a commit, whose outcome is not known.
    static QString lostCommitMessage();
    // What the user is told when a write met another's write twice (a deadlock, or a
    // serialization failure) and was not done.
    static QString conflictMessage();
    void close();
    bool connected() const;
    // Opens the connection again after it was lost; false while the server is away.
    bool reconnect();

    // Names this connection in the changes it announces, so that its copy knows its own.
    const QString& copyId() const { return copy_; }

    // Transactions nest: only the outermost one talks to the server.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }
    // A statement failed: the server has undone the transaction, which must not commit.
    void statementFailed() {
        if (depth_ > 0) failed_ = true;
    }

    // Runs one statement with its parameters and returns its rows; raises DbError with the
    // server's message, or lostMessage() as described above.
    Rows exec(const QString& sql, const QVariantList& binds = {});
    // Runs statements without parameters, one or several in one text (a script), and returns
    // how many rows the last one touched.
    qint64 run(const QString& script);
    // Runs statements as one transaction in one exchange, or only the statements inside a
    // transaction already open, which commits them; returns each one's rows. A failing
    // statement undoes them all and raises DbError. A deadlock or serialization failure is
    // tried once more, then raises conflictMessage(). Never sent again on a new session: a
    // connection lost while they ran raises CommitLost (they may have committed), or
    // lostMessage() inside an open transaction.
    std::vector<Rows> execWrite(const QList<Statement>& statements);
    // Runs reading statements in one exchange and returns each one's rows; a lost connection
    // is handled as exec() handles it.
    std::vector<Rows> execTogether(const QList<Statement>& statements);

    // What a session has told about the database once (e.g. whether a table exists),
    // forgotten when the connection is opened again.
    QVariant sessionFact(const QString& name) const { return facts_.value(name); }
    void setSessionFact(const QString& name, const QVariant& value) { facts_[name] = value; }

    // A setting the server reported when the session began ("standard_conforming_strings",
    // "DateStyle", "server_version"); empty when not connected.
    QString serverSetting(const char* name) const;

    // Exchanges with the server since this object was made (see the top of this file).
    qint64 roundTrips() const { return trips_; }
    // Connections opened, the first included.
    int openings() const { return openings_; }

private:
    // Opens a lost connection again, and the transaction that had sent nothing yet.
    void reopen();
    std::vector<Rows> send(const QList<Statement>& statements, bool begin, bool end);
    void endTransaction(const char* statement);

    pg_conn* conn_ = nullptr;
    QString copy_;
    QString connectionString_;
    int depth_ = 0;
    bool failed_ = false;
    bool lost_ = false; // the server dropped the session; open again before the next use
    int sent_ = 0;      // statements sent in the open transaction
    QHash<QString, QVariant> facts_;
    qint64 trips_ = 0;
    int openings_ = 0;
    bool serverTransaction_ = false; // BEGIN has been sent: commit or rollback is sent
};

// Begun on construction; rolled back when it leaves scope without commit(), which is what
// happens when an exception passes through it.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

} // namespace data
