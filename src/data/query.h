// Datasets of the access layer: a query whose whole result is kept on the client, a table
// over one table name, and a command executed without result.
#pragma once

#include "data/connection.h"
#include "data/filter.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

namespace data {

class Query;
struct SeenRow;
struct WriteOutcome;

// Opens several queries of one connection with one exchange with the server: their
// statements travel as one pipeline, in the order given, and each query takes its own result.
// Each statement is a single select with its own named parameters. The queries are closed
// first. A lost connection is handled as Connection::exec handles it; when a statement
// fails, none of the queries is opened and DbError carries the server's message.
void openTogether(const QList<Query*>& queries);

// Named parameters written ":name" in a statement, with typed values.
class Params {
public:
    void set(const QString& name, const QVariant& value) { values_[name.toLower()] = value; }
    QVariant value(const QString& name) const { return values_.value(name.toLower()); }
    bool contains(const QString& name) const { return values_.contains(name.toLower()); }

    // Turns ":name" into "$1", "$2", … outside quotes, casts ("::") and comments, the same
    // name into the same number; returns the names in the order of their numbers (lower
    // case).
    static QString positional(const QString& sql, QStringList& names);

private:
    QMap<QString, QVariant> values_;
};

class Query : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Query(Connection& connection, QObject* parent = nullptr);

    Connection& connection() const { return connection_; }

    // Statement and parameters.
    void setSql(const QString& sql) { sql_ = sql; }
    const QString& sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value) { params_.set(name, value); }
    QVariant param(const QString& name) const { return params_.value(name); }
    // A statement of this query's connection whose ":name" parameters take this query's
    // values; DbError when one of them is not set.
    Statement bound(const QString& text) const;

    // Opening runs the statement and keeps every row; closing forgets them.
    virtual void open();
    // Runs statements as one transaction in one exchange (Connection::execWrite) and keeps
    // the rows of the last one; the queries of alsoRead are opened in the same exchange, after
    // them, and see what they wrote (each a single select with its own named parameters), each
    // at its record number as refresh() keeps it. A write the server refuses, or whose answer
    // is lost, leaves them showing what they showed.
    void openWrite(const QList<Statement>& statements, const QList<Query*>& alsoRead = {});
    void close();
    void refresh(); // close and open again, keeping the record number where it still exists
    bool active() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // Navigation over the rows the filter lets through.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int recNo() const; // 1-based; 0 when empty
    void setRecNo(int recNo);
    int recordCount() const { return int(visible_.size()); }
    bool isEmpty() const { return visible_.isEmpty(); }
    bool locate(const QString& field, const QVariant& value);

    // Client-side filter, e.g. "fio like 'Ив%'" or "o_id=12".
    void setFilter(const QString& text);
    // A filter the program made (data::Filter::textMatch), with the text filter() shows for it.
    void setFilter(Filter filter, const QString& description);
    const QString& filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    // A test of each row that the filter text cannot say (a search that reads "ё" as "е"),
    // applied besides the filter whether filtering is on or not, and kept over re-opening;
    // an empty one lets every row through. It reads a field of the row being tested.
    using FieldOf = std::function<QVariant(const QString& field)>;
    using RowTest = std::function<bool(const FieldOf& field)>;
    void setRowTest(RowTest test);
    bool hasRowTest() const { return bool(rowTest_); }

    // Whether row a comes before row b in the order of the statement.
    using RowBefore = std::function<bool(const FieldOf& a, const FieldOf& b)>;
    // Puts the one row of read, a reading of the same statement restricted to that row, in
    // place of the row whose keyField is key, where before sorts it among the others; with no
    // row in read, the row whose keyField is key goes. The list is then as the statement
    // would read it, other copies' changes aside, and the current row keeps its number as
    // refresh() keeps it. False, with nothing changed, when this query or read is not open or
    // their fields differ.
    bool putRow(const QString& keyField, const QVariant& key, const Query& read,
                const RowBefore& before);

    // Fields of the current row (of the edit buffer while editing).
    const QStringList& fieldNames() const { return fields_; }
    int fieldIndex(const QString& name) const; // -1 when there is no such field
    // True for exact decimal columns, whose values are kept as their text.
    bool isDecimal(int field) const { return decimal_.value(field); }
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QVariant value(const QString& name) const;
    // The value as exactly as the server holds it: a timestamp to the microsecond (as the text
    // the server reads back as the same moment); value() for every other field.
    QVariant exactValue(const QString& name) const;
    QString asText(const QString& name) const;
    qint64 asInt(const QString& name) const;
    double asFloat(const QString& name) const;
    QDate asDate(const QString& name) const;
    bool isNull(const QString& name) const;

    // Random access for grids: row is 0-based among the visible rows.
    QVariant valueAt(int row, int field) const;
    QString textAt(int row, int field) const;
    int currentRow() const { return cur_; }

    // Editing of the current row, written to the update table (the table name of a Table).
    void setUpdateTable(const QString& table) { updateTable_ = table; }
    const QString& updateTable() const { return updateTable_; }
    void insert();
    void edit();
    void setField(const QString& name, const QVariant& value);
    bool modified() const { return modified_; }
    void post();
    void cancel();
    void remove();
    // Runs at the start of every post of an inserted or edited row, whatever starts it
    // (post(), navigation, insert()); it may still set fields of the row.
    std::function<void(Query&)> beforePost;
    // Posting and deleting are writes of the write engine (data/write_engine.h), each one
    // transaction named to the history of changes. An edited or deleted row, found by its
    // "id", is written only when the database still holds it as it was read; a row another
    // user changed or deleted meanwhile is left alone: the edit is dropped, or the row stays,
    // and onConflict hears why (true: deleted); without onConflict DbError says it. A lost
    // answer raises DbError with what became of the write.
    std::function<void(Query&, bool deleted)> onConflict;

    // Text of a value as the lists show it: dates as DD.MM.YYYY, numbers in general form.
    static QString displayText(const QVariant& v, bool decimal = false);

    friend void openTogether(const QList<Query*>& queries);
    // The statements of queries of connection after statements; the queries are closed first
    // unless they keep what they show until their rows come.
    static void gather(const Connection& connection, const QList<Query*>& queries,
                       QList<Statement>& statements, bool keepShown = false);

signals:
    void reset();             // rows, filter or open state changed
    void rowChanged(int row); // one visible row's values changed
    void moved(int row);      // the current row changed (0-based, -1 when none)

protected:
    virtual QString statement() const { return sql_; }
    Connection& connection_;

private:
    using Row = QVector<QVariant>;
    void requireActive() const;
    void take(Rows& rows); // the rows of the statement just run
    const Row* currentValues() const;
    void rebuildVisible();
    void setCurrent(int row, bool notify = true);
    SeenRow seenRow(const Row& row) const;
    qint64 keyOf(const Row& row) const; // DbError when the row has no "id"
    // True when written; false, onConflict told, when another user got to the row first.
    bool settled(const WriteOutcome& out);
    QVariant exactAt(const Row& row, int field) const;
    int rowWidth() const; // a row's values: the fields', then their exact texts

    QString sql_;
    Params params_;
    State state_ = State::Inactive;
    QStringList fields_;
    QVector<bool> decimal_;
    QVector<int> exact_;
    QVector<Row> rows_;
    QVector<int> visible_;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    QString filterText_;
    Filter filter_;
    bool filtered_ = false;
    RowTest rowTest_;
    QString updateTable_;
    Row buffer_;
    QVector<bool> changed_;
    bool modified_ = false;
};

// A dataset over one table: "select * from <table>" with an optional order, editable.
class Table : public Query {
    Q_OBJECT
public:
    explicit Table(Connection& connection, const QString& table = QString(),
                   QObject* parent = nullptr);
    void setTableName(const QString& table) {
        table_ = table;
        setUpdateTable(table);
    }
    const QString& tableName() const { return table_; }
    void setOrder(const QString& order) { order_ = order; }

protected:
    QString statement() const override;

private:
    QString table_;
    QString order_;
};

// A statement run without result; its text is replaced by the callers.
class Command {
public:
    explicit Command(Connection& connection) : connection_(connection) {}
    Connection& connection() const { return connection_; }
    void setSql(const QString& sql) { sql_ = sql; }
    const QString& sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value) { params_.set(name, value); }
    QVariant param(const QString& name) const { return params_.value(name); }
    // Returns the number of rows the statement touched.
    int execute();

private:
    Connection& connection_;
    QString sql_;
    Params params_;
};

// Closes a query when the scope ends, by return or by exception.
struct ClosedOnExit {
    explicit ClosedOnExit(Query& q) : query(q) {}
    ~ClosedOnExit() { query.close(); }
    Query& query;
    ClosedOnExit(const ClosedOnExit&) = delete;
    ClosedOnExit& operator=(const ClosedOnExit&) = delete;
};

// Opens query on sql (closing it first), reads field of the first row and closes it again;
// null when there is no row.
QVariant lookupIn(Query& query, const QString& sql, const QString& field);

// Which dataset a grid shows.
struct DataSource {
    Query* dataSet = nullptr;
};

} // namespace data
