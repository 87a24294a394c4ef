// Reading the whole result of a statement into values on the client.
//
// Results come from the server in its binary form, so what the server holds is read
// exactly, whatever the session's DateStyle or number settings: integers as int (int2,
// int4) or qlonglong (int8, oid); exact decimals and floats as their text without trailing
// zeros (flagged decimal); texts as QString; booleans as bool; dates as QDate; times and
// timestamps as QTime and QDateTime (to the millisecond), each timestamp also kept in full,
// to the microsecond, as the text the server reads back as the same moment (exact()); byte
// strings as QByteArray. A null is a null of the column's type.
#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

struct pg_result;

namespace data {

struct Rows {
    QStringList fields;    // lower case
    QVector<bool> decimal; // exact decimal columns, kept as their text
    // For each field the index, in a row's values after the fields, of its exact text (a
    // timestamp's microseconds); -1 when the value itself is exact.
    QVector<int> exact;
    QVector<QVector<QVariant>> values;
    qint64 affected = 0; // rows an insert, update or delete touched
};

// The text of an exact decimal without its trailing zeros: "12.500" -> "12.5", "-0.0" -> "0".
QString trimmedDecimal(QString text);

// Reads every row of a result in binary form. Raises DbError for a column of a type it
// does not read.
void readRows(const pg_result* result, Rows& rows);

} // namespace data
