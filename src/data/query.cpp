/*
 * Implements Query, a result set held on the client: it reads a statement's rows from a
 * Connection, keeps them in rows_, keeps the indexes of rows passing the row test and filter in
 * visible_, and moves the cursor cur_ over visible_. Named parameters are turned into numbered
 * ones by Params::positional and bound from params_. Edits gather in buffer_ and reach the
 * database only in post() or remove(), each as a WritePlan passed to write() with the row as the
 * list showed it. Table builds its statement from a table and an order, Command runs a statement
 * without rows, and lookupIn reads one value.
 */
#include "data/query.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "data/result_rows.h"
#include "data/row_check.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "data/write_engine.h"

#include <cmath>
#include <optional>
#include <vector>

namespace data {

namespace {

// Binds follow names, whose order is the $n numbering; a name with no parameter set raises
// DbError.
QVariantList bindsFor(const QStringList& names, const Params& params) {
    QVariantList binds;
    for (const QString& n : names) {
        if (!params.contains(n)) throw DbError(QStringLiteral("Не задан параметр :%1").arg(n));
        binds << params.value(n);
    }
    return binds;
}

} // namespace

// Example: "data=:data and smena=:Smena and d2=:data" becomes "data=$1 and smena=$2 and d2=$1"
// with names {data, smena}. Names are lowered, so :Smena and :smena are one parameter. Quoted text
// and "--" comments are copied unchanged so a colon in them is not a parameter.
QString Params::positional(const QString& sql, QStringList& names) {
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // copy a quoted text or identifier as it stands ('' and "" double themselves)
            const qsizetype start = i++;
            while (i < n && sql[i] != c)
                ++i;
            if (i < n) ++i;
            out += sql.mid(start, i - start);
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype start = i;
            while (i < n && sql[i] != u'\n')
                ++i;
            out += sql.mid(start, i - start);
            continue;
        }
        // Checked before parameters, so a cast like "price::numeric" is not read as a parameter
        // named numeric.
        if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            out += QLatin1String("::");
            i += 2;
            continue;
        }
        if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            qsizetype k = names.indexOf(name);
            if (k < 0) {
                names << name;
                k = names.size() - 1;
            }
            out += u'$' + QString::number(k + 1);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

Statement Query::bound(const QString& text) const {
    QStringList names;
    const QString sql = Params::positional(text, names);
    return Statement{sql, bindsFor(names, params_)};
}

Query::Query(Connection& connection, QObject* parent) : QObject(parent), connection_(connection) {}

// Does nothing while open; refresh() reads again.
void Query::open() {
    if (active()) return;
    QStringList names;
    const QString sql = Params::positional(statement(), names);
    Rows rows = connection_.exec(sql, bindsFor(names, params_));
    take(rows);
}

// statements must not be empty: this query takes the rows of the last one. The answers come back
// in the order sent, so the results of alsoRead start at index statements.size().
void Query::openWrite(const QList<Statement>& statements, const QList<Query*>& alsoRead) {
    close();
    QList<Statement> all = statements;
    // a write refused by the server, or whose answer is lost, leaves them showing what they did
    gather(connection_, alsoRead, all, true);
    std::vector<Rows> rows = connection_.execWrite(all);
    take(rows[size_t(statements.size()) - 1]);
    // shown again as refresh() does, at the record number where it still exists
    for (qsizetype i = 0; i < alsoRead.size(); ++i) {
        Query* q = alsoRead[i];
        const int rec = q->active() ? q->recNo() : 0;
        q->take(rows[size_t(statements.size() + i)]);
        if (rec >= 1 && rec <= q->recordCount()) q->setRecNo(rec);
    }
}

// All queries must share the connection the statements are sent on; unless keepShown, each is
// closed first.
void Query::gather(const Connection& connection, const QList<Query*>& queries,
                   QList<Statement>& statements, bool keepShown) {
    for (Query* q : queries) {
        if (&q->connection_ != &connection)
            throw DbError(QStringLiteral("Запросы одного обращения к серверу должны быть на "
                                         "одном подключении"));
        if (!keepShown) q->close();
        QStringList names;
        const QString text = Params::positional(q->statement(), names);
        statements << Statement{text, bindsFor(names, q->params_)};
    }
}

// Moves out of rows, leaving the argument emptied; the edit state is dropped, rows filtered again
// and the cursor set on the first visible row, or -1 when none.
void Query::take(Rows& rows) {
    fields_ = std::move(rows.fields);
    decimal_ = std::move(rows.decimal);
    exact_ = std::move(rows.exact);
    rows_ = std::move(rows.values);
    state_ = State::Browse;
    modified_ = false;
    rebuildVisible();
    emit reset();
    setCurrent(visible_.isEmpty() ? -1 : 0);
}

// The connection of the first query is used; gather() raises if any other query is on another.
void openTogether(const QList<Query*>& queries) {
    if (queries.isEmpty()) return;
    Connection& connection = queries.first()->connection_;
    QList<Statement> statements;
    Query::gather(connection, queries, statements);
    std::vector<Rows> all = connection.execTogether(statements);
    // the windows see every query opened, or none
    for (qsizetype i = 0; i < queries.size(); ++i)
        queries[i]->take(all[size_t(i)]);
}

// A pending edit buffer is dropped without being written.
void Query::close() {
    if (!active()) return;
    state_ = State::Inactive;
    rows_.clear();
    visible_.clear();
    fields_.clear();
    decimal_.clear();
    exact_.clear();
    buffer_.clear();
    modified_ = false;
    cur_ = -1;
    eof_ = bof_ = true;
    emit reset();
    emit moved(-1);
}

// Example: on record 5 with only 3 rows read back, the cursor stays on the first row where take()
// put it.
void Query::refresh() {
    const int rec = recNo();
    close();
    open();
    if (rec >= 1 && rec <= recordCount()) setRecNo(rec);
}

void Query::requireActive() const {
    if (!active()) throw DbError(QStringLiteral("Набор данных закрыт"));
}

// Replaces, adds or removes one row by key without reading the list again: a row with the key is
// removed, then read's first row, if any, goes before the first row that before() says it
// precedes, or at the end. An empty read only removes. Returns false, changing nothing, when not
// browsing, keyField is missing, read is closed, or read's fields differ.
bool Query::putRow(const QString& keyField, const QVariant& key, const Query& read,
                   const RowBefore& before) {
    const int k = fieldIndex(keyField);
    if (state_ != State::Browse || k < 0 || !read.active()) return false;
    const bool placing = !read.rows_.isEmpty();
    if (placing && read.fields_ != fields_) return false;
    const int rec = recNo();
    const qint64 id = key.toLongLong();
    for (int i = 0; i < rows_.size(); ++i)
        if (!rows_[i][k].isNull() && rows_[i][k].toLongLong() == id) {
            rows_.remove(i);
            break;
        }
    if (placing) {
        const Row& row = read.rows_.first();
        // The FieldOf returned holds r by reference, so it is used only while the row stays in
        // place; rows_ changes only after the comparisons.
        auto fieldsOf = [this](const Row& r) -> FieldOf {
            return [this, &r](const QString& f) {
                const int i = fieldIndex(f);
                return i < 0 ? QVariant() : r[i];
            };
        };
        const FieldOf put = fieldsOf(row);
        int at = int(rows_.size());
        for (int i = 0; i < rows_.size(); ++i)
            if (before(put, fieldsOf(rows_[i]))) {
                at = i;
                break;
            }
        rows_.insert(at, row);
    }
    rebuildVisible();
    emit reset();
    // the user's place, as a reading again keeps it
    setCurrent(visible_.isEmpty() ? -1 : qBound(0, rec - 1, int(visible_.size()) - 1));
    return true;
}

// The row test always applies; the filter only while filtering is on and the filter has a tree.
// The filter sees each field's display text, as the list shows it.
void Query::rebuildVisible() {
    visible_.clear();
    visible_.reserve(rows_.size());
    const bool use = filtered_ && !filter_.empty();
    for (int i = 0; i < rows_.size(); ++i) {
        if (rowTest_) {
            const Row& r = rows_[i];
            const bool ok = rowTest_([&](const QString& f) {
                const int idx = fieldIndex(f);
                return idx < 0 ? QVariant() : r[idx];
            });
            if (!ok) continue;
        }
        if (use) {
            const Row& r = rows_[i];
            const bool ok = filter_.matches([&](const QString& f, QVariant& v, QString& text) {
                const int idx = fieldIndex(f);
                if (idx < 0) return false;
                v = r[idx];
                text = displayText(v, decimal_[idx]);
                return true;
            });
            if (!ok) continue;
        }
        visible_.push_back(i);
    }
}

// Clamps into the visible rows: with 5 visible rows, 9 gives 4 and -3 gives 0.
void Query::setCurrent(int row, bool notify) {
    if (visible_.isEmpty()) {
        cur_ = -1;
        eof_ = bof_ = true;
    } else {
        cur_ = qBound(0, row, int(visible_.size()) - 1);
        eof_ = bof_ = false;
    }
    if (notify) emit moved(cur_);
}

// Moving posts a pending edit first; if post() raises, the cursor stays.
void Query::first() {
    if (state_ == State::Edit || state_ == State::Insert) post();
    setCurrent(0);
    bof_ = true;
}

void Query::last() {
    if (state_ == State::Edit || state_ == State::Insert) post();
    setCurrent(int(visible_.size()) - 1);
    eof_ = true;
}

// On the last row eof_ is set without moving and without emitting moved.
void Query::next() {
    if (state_ == State::Edit || state_ == State::Insert) post();
    if (visible_.isEmpty() || cur_ >= visible_.size() - 1) {
        eof_ = true;
        return;
    }
    setCurrent(cur_ + 1);
}

void Query::prior() {
    if (state_ == State::Edit || state_ == State::Insert) post();
    if (visible_.isEmpty() || cur_ <= 0) {
        bof_ = true;
        return;
    }
    setCurrent(cur_ - 1);
}

// Counted from 1; 0 means no current row.
int Query::recNo() const {
    return cur_ < 0 ? 0 : cur_ + 1;
}

void Query::setRecNo(int recNo) {
    if (visible_.isEmpty()) return;
    if (state_ == State::Edit || state_ == State::Insert) post();
    setCurrent(recNo - 1);
}

// Searches only visible rows and stops at the first match; nulls are skipped. When the value's
// text reads as a number, a field whose display text reads as the same number matches even if
// written differently, otherwise the texts must be equal.
bool Query::locate(const QString& field, const QVariant& value) {
    requireActive();
    const int idx = fieldIndex(field);
    if (idx < 0) throw DbError(QStringLiteral("Поле %1 не найдено").arg(field));
    bool numeric = false;
    const double x = value.toString().toDouble(&numeric);
    const QString text = displayText(value);
    for (int i = 0; i < visible_.size(); ++i) {
        const QVariant& v = rows_[visible_[i]][idx];
        if (v.isNull()) continue;
        const QString t = displayText(v, decimal_[idx]);
        bool ok = false;
        const double y = numeric ? t.toDouble(&ok) : 0;
        if ((numeric && ok && x == y) || t == text) {
            setRecNo(i + 1);
            return true;
        }
    }
    return false;
}

// parse() raises before anything is stored, so bad text keeps the old filter.
void Query::setFilter(const QString& text) {
    setFilter(Filter::parse(text), text);
}

// Stored always, applied at once only while filtering is on and the query is open.
void Query::setFilter(Filter filter, const QString& description) {
    filterText_ = description;
    filter_ = std::move(filter);
    if (filtered_ && active()) {
        rebuildVisible();
        emit reset();
        setCurrent(0);
    }
}

void Query::setFiltered(bool on) {
    if (filtered_ == on) return;
    filtered_ = on;
    if (active()) {
        rebuildVisible();
        emit reset();
        setCurrent(0);
    }
}

// Applied whether or not filtering is on.
void Query::setRowTest(RowTest test) {
    rowTest_ = std::move(test);
    if (active()) {
        rebuildVisible();
        emit reset();
        setCurrent(visible_.isEmpty() ? -1 : 0);
    }
}

// The lowered name is compared with the stored names as they stand.
int Query::fieldIndex(const QString& name) const {
    const QString lower = name.toLower();
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i] == lower) return i;
    return -1;
}

// During an edit the current row is the buffer, so readers see values not yet posted.
const Query::Row* Query::currentValues() const {
    if (state_ == State::Edit || state_ == State::Insert) return &buffer_;
    if (cur_ < 0 || cur_ >= visible_.size()) return nullptr;
    return &rows_[visible_[cur_]];
}

QVariant Query::value(const QString& name) const {
    requireActive();
    const int idx = fieldIndex(name);
    if (idx < 0) throw DbError(QStringLiteral("Поле %1 не найдено").arg(name));
    const Row* r = currentValues();
    return r ? (*r)[idx] : QVariant();
}

QVariant Query::exactValue(const QString& name) const {
    requireActive();
    const int idx = fieldIndex(name);
    if (idx < 0) throw DbError(QStringLiteral("Поле %1 не найдено").arg(name));
    const Row* r = currentValues();
    return r ? exactAt(*r, idx) : QVariant();
}

// exact_ maps a field to the column holding its exact form; when there is none or either value is
// null, the field's own value is used.
QVariant Query::exactAt(const Row& row, int field) const {
    const int at = exact_.value(field, -1);
    if (at < 0 || at >= row.size() || row[at].isNull() || row[field].isNull()) return row[field];
    return row[at];
}

// Example: 5 fields with exact_ {-1,-1,5,-1,-1} give a width of 6, one extra column for field 2's
// exact form.
int Query::rowWidth() const {
    return int(fields_.size() + exact_.size() - exact_.count(-1));
}

QString Query::asText(const QString& name) const {
    const QVariant v = value(name);
    return displayText(v, decimal_[fieldIndex(name)]);
}

// Null reads as 0; "12.6" is rounded to 13; text that is no number raises.
qint64 Query::asInt(const QString& name) const {
    const QVariant v = value(name);
    if (v.isNull()) return 0;
    bool ok = false;
    const QString t = displayText(v).trimmed();
    qint64 n = t.toLongLong(&ok);
    if (ok) return n;
    const double d = t.toDouble(&ok);
    if (ok) return qint64(std::llround(d));
    throw DbError(QStringLiteral("'%1' не является целым числом").arg(t));
}

// A double is taken as it is; other values are read from their display text.
double Query::asFloat(const QString& name) const {
    const QVariant v = value(name);
    if (v.isNull()) return 0;
    bool ok = false;
    const QString t = displayText(v).trimmed();
    const double d = v.typeId() == QMetaType::Double ? v.toDouble() : t.toDouble(&ok);
    if (v.typeId() != QMetaType::Double && !ok)
        throw DbError(QStringLiteral("'%1' не является числом").arg(t));
    return d;
}

QDate Query::asDate(const QString& name) const {
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return v.toDate();
}

bool Query::isNull(const QString& name) const {
    return value(name).isNull();
}

// row indexes the visible rows; the row under edit shows the buffer.
QVariant Query::valueAt(int row, int field) const {
    if (row < 0 || row >= visible_.size() || field < 0 || field >= fields_.size()) return {};
    if (row == cur_ && (state_ == State::Edit || state_ == State::Insert)) return buffer_[field];
    return rows_[visible_[row]][field];
}

QString Query::textAt(int row, int field) const {
    if (field < 0 || field >= fields_.size()) return {};
    return displayText(valueAt(row, field), decimal_[field]);
}

// Decimal columns carried as text are trimmed by trimmedDecimal(); booleans read True or False.
QString Query::displayText(const QVariant& v, bool decimal) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return text::date(v.toDate());
    case QMetaType::QDateTime:
        return text::dateTime(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return text::general(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString:
        return decimal ? trimmedDecimal(v.toString()) : v.toString();
    default:
        return v.toString();
    }
}

// ---- editing ----

void Query::insert() {
    requireActive();
    if (state_ == State::Edit || state_ == State::Insert) post();
    if (updateTable_.isEmpty()) throw DbError(QStringLiteral("Набор данных нельзя изменять"));
    if (fields_.isEmpty()) {
        // no statement has told the column names yet (an empty result still has them)
        throw DbError(QStringLiteral("Неизвестны поля набора данных"));
    }
    // The buffer is rowWidth() wide so exact columns exist; changed_ marks the fields set, and
    // only those go into the INSERT.
    buffer_ = Row(rowWidth());
    changed_ = QVector<bool>(fields_.size(), false);
    // the new row stands at the end until it is posted
    rows_.push_back(buffer_);
    visible_.push_back(int(rows_.size()) - 1);
    state_ = State::Insert;
    modified_ = false;
    emit reset();
    setCurrent(int(visible_.size()) - 1);
}

// Copies the current row into the buffer; with no current row it inserts instead.
void Query::edit() {
    requireActive();
    if (state_ == State::Edit || state_ == State::Insert) return;
    if (updateTable_.isEmpty()) throw DbError(QStringLiteral("Набор данных нельзя изменять"));
    if (cur_ < 0) {
        insert();
        return;
    }
    buffer_ = rows_[visible_[cur_]];
    changed_ = QVector<bool>(fields_.size(), false);
    state_ = State::Edit;
    modified_ = false;
}

void Query::setField(const QString& name, const QVariant& value) {
    requireActive();
    if (state_ != State::Edit && state_ != State::Insert)
        throw DbError(QStringLiteral("Набор данных не в режиме правки"));
    const int idx = fieldIndex(name);
    if (idx < 0) throw DbError(QStringLiteral("Поле %1 не найдено").arg(name));
    buffer_[idx] = value;
    // a value set here is exact as it stands
    if (const int at = exact_.value(idx, -1); at >= 0) buffer_[at] = QVariant();
    changed_[idx] = true;
    modified_ = true;
    emit rowChanged(cur_);
}

namespace {

// A value of a row a write returned, as JSON carries it (QJsonValue::toVariant), in the form
// the query keeps its field: whole numbers as integers, exact decimals as their text.
QVariant storedValue(const QVariant& v, bool decimal) {
    // Example: 42.0 in a plain field becomes the integer 42; in a decimal field it becomes its
    // text. The 9e15 bound keeps within integers a double holds exactly.
    if (v.typeId() != QMetaType::Double) return v;
    const double d = v.toDouble();
    if (decimal) return text::general(d);
    if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15) return qlonglong(d);
    return d;
}

} // namespace

// The values with their exact forms, as the list showed the row.
SeenRow Query::seenRow(const Row& row) const {
    SeenRow seen{fields_, {}};
    for (int i = 0; i < fields_.size(); ++i)
        seen.values << exactAt(row, i);
    return seen;
}

qint64 Query::keyOf(const Row& row) const {
    const int id = fieldIndex(QStringLiteral("id"));
    if (id < 0 || row[id].isNull())
        throw DbError(QStringLiteral("Набор данных нельзя изменять: у строки нет ключа id"));
    return row[id].toLongLong();
}

// A write that went through gives true. Gone or Changed goes to onConflict, returning false so the
// caller drops its change, or raises when none is set. Other outcomes go to requireWritten().
bool Query::settled(const WriteOutcome& out) {
    using S = WriteOutcome::Status;
    if (out.written()) return true;
    if (out.status == S::Gone || out.status == S::Changed) {
        const bool deleted = out.status == S::Gone;
        if (!onConflict)
            throw DbError(deleted ? QStringLiteral("Строка удалена другим пользователем; ничего "
                                                   "не записано.")
                                  : QStringLiteral("Строка изменена другим пользователем; ничего "
                                                   "не записано."));
        onConflict(*this, deleted);
        return false;
    }
    requireWritten(out);
    return true;
}

// Only changed fields are sent, each as parameter tabel_set_<index> of control. The buffer
// replaces the row only after the write settles.
void Query::post() {
    if (state_ != State::Edit && state_ != State::Insert) return;
    // beforePost may still set fields before anything is sent.
    if (beforePost) beforePost(*this);
    const int rowIndex = visible_[cur_];
    // every write goes through the engine: one transaction, named to the history of changes
    Query control(connection_);
    if (state_ == State::Insert) {
        QStringList cols, values;
        for (int i = 0; i < fields_.size(); ++i) {
            if (!changed_[i]) continue;
            const QString name = QStringLiteral("tabel_set_%1").arg(i);
            control.setParam(name, buffer_[i]);
            cols << fields_[i];
            values << u':' + name;
        }
        if (cols.isEmpty()) throw DbError(QStringLiteral("Новая строка пуста: нечего записать"));
        const QString added = QStringLiteral("added");
        // a new row has no key yet by which to find it after a lost answer
        WritePlan plan(Landed::cannotLook());
        plan.parts = {WritePart::insert(updateTable_, cols.join(u','), values.join(u','), {},
                                        QStringLiteral("*"))
                          .named(added)};
        plan.listed = {{added, {}}};
        const WriteOutcome out = write(control, plan);
        if (!settled(out)) return;
        // At most the first row returned is copied back, so the key and server-filled values show;
        // with none the buffer stays.
        for (const QVariantMap& stored : out.rows.value(added).mid(0, 1))
            for (auto it = stored.begin(); it != stored.end(); ++it) {
                const int idx = fieldIndex(it.key());
                if (idx < 0) continue;
                buffer_[idx] = storedValue(it.value(), decimal_.value(idx));
                if (const int at = exact_.value(idx, -1); at >= 0) buffer_[at] = QVariant();
            }
    } else if (modified_) {
        // the row as the list showed it, compared and written in one write of the engine
        const qint64 key = keyOf(rows_[rowIndex]);
        QStringList sets, after;
        for (int i = 0; i < fields_.size(); ++i)
            if (changed_[i]) {
                const QString name = QStringLiteral("tabel_set_%1").arg(i);
                control.setParam(name, buffer_[i]);
                sets << fields_[i] + QStringLiteral("=:") + name;
                // "is not distinct from" also holds when both sides are null, so setting a field
                // to null is checked correctly.
                after << fields_[i] + QStringLiteral(" is not distinct from :") + name;
            }
        const QString where = QStringLiteral("id=") + sql::integer(key);
        // after a lost answer: whether the row holds what was set
        WritePlan plan(Landed([&] {
            return lookupIn(control,
                            QStringLiteral("select count(*) as cnt from ") + updateTable_ +
                                QStringLiteral(" where ") + where + QStringLiteral(" and ") +
                                after.join(QStringLiteral(" and ")),
                            QStringLiteral("cnt"))
                       .toLongLong() > 0;
        }));
        plan.row = SeenTarget{updateTable_, key, {}, seenRow(rows_[rowIndex])};
        plan.parts = {WritePart::update(updateTable_, sets.join(QStringLiteral(", ")), where)};
        // After a conflict the edit is dropped and the row keeps what the list showed.
        if (!settled(write(control, plan))) {
            cancel();
            return;
        }
    }
    rows_[rowIndex] = buffer_;
    buffer_.clear();
    state_ = State::Browse;
    modified_ = false;
    emit rowChanged(cur_);
}

// A row being inserted is the last of rows_ and visible_, so removeLast() drops it; setCurrent()
// then clamps the cursor to the new last row.
void Query::cancel() {
    if (state_ == State::Insert) {
        rows_.removeLast();
        visible_.removeLast();
        state_ = State::Browse;
        buffer_.clear();
        modified_ = false;
        emit reset();
        setCurrent(cur_);
        return;
    }
    if (state_ == State::Edit) {
        state_ = State::Browse;
        buffer_.clear();
        modified_ = false;
        emit rowChanged(cur_);
    }
}

void Query::remove() {
    requireActive();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (state_ == State::Edit) cancel();
    if (cur_ < 0) return;
    if (updateTable_.isEmpty()) throw DbError(QStringLiteral("Набор данных нельзя изменять"));
    const int rowIndex = visible_[cur_];
    // deleted only as the list showed it: a row another user changed meanwhile stays
    Query control(connection_);
    const QString where = QStringLiteral("id=") + sql::integer(keyOf(rows_[rowIndex]));
    // The row counts as deleted when no row with the key remains.
    WritePlan plan(Landed([&] {
        return lookupIn(control,
                        QStringLiteral("select count(*) as cnt from ") + updateTable_ +
                            QStringLiteral(" where ") + where,
                        QStringLiteral("cnt"))
                   .toLongLong() == 0;
    }));
    plan.row = SeenTarget{updateTable_, keyOf(rows_[rowIndex]), {}, seenRow(rows_[rowIndex])};
    plan.parts = {WritePart::remove(updateTable_, where)};
    // After a conflict nothing is removed from the list.
    if (!settled(write(control, plan))) return;
    rows_.remove(rowIndex);
    rebuildVisible();
    emit reset();
    // The cursor keeps its index, clamped, so it lands on the row that followed.
    setCurrent(cur_);
}

// ---- Table, Command ----

Table::Table(Connection& connection, const QString& table, QObject* parent)
    : Query(connection, parent) {
    setTableName(table);
}

QString Table::statement() const {
    QString sql = QStringLiteral("select * from ") + table_;
    if (!order_.isEmpty()) sql += QStringLiteral(" order by ") + order_;
    return sql;
}

// Without parameters the statement runs as text; with them it is bound, and the affected row count
// is returned.
int Command::execute() {
    QStringList names;
    const QString sql = Params::positional(sql_, names);
    if (names.isEmpty()) return int(connection_.run(sql));
    return int(connection_.exec(sql, bindsFor(names, params_)).affected);
}

// The query is closed before and after; an empty result gives a null value.
QVariant lookupIn(Query& query, const QString& sql, const QString& field) {
    query.close();
    query.setSql(sql);
    query.open();
    const QVariant v = query.isEmpty() ? QVariant() : query.value(field);
    query.close();
    return v;
}

} // namespace data
