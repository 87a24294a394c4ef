/*
 * Decodes a libpq result whose values arrive in the server's binary form into Rows: lower-cased
 * field names, a decimal flag per column, the positions of exact timestamp texts, and one QVariant
 * vector per row. readRows first maps each column's type number to a Kind, rejecting any type it
 * cannot read, and prepares a typed null per column. It then decodes every cell from big-endian
 * bytes with the helpers of the anonymous namespace. Timestamp columns get extra slots at the end
 * of each row that hold their text to the microsecond, besides the QDateTime shown in the lists.
 */
#include "data/result_rows.h"

#include "data/db_error.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QtEndian>
#include <charconv>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>
#include <limits>

namespace data {

namespace {

// The types' numbers in the server's catalogue (pg_type.oid), fixed for every server.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    TextOid = 25,
    OidOid = 26,
    XidOid = 28,
    JsonOid = 114,
    XmlOid = 142,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestamptzOid = 1184,
    IntervalOid = 1186,
    NumericOid = 1700,
    RegclassOid = 2205,
    RegtypeOid = 2206,
    VoidOid = 2278,
    UuidOid = 2950,
    JsonbOid = 3802,
};

// How a column's bytes are decoded; several type numbers share one Kind, so the switch in readRows
// sees only these.
enum class Kind {
    Int,
    Long,
    Decimal,
    Text,
    Bool,
    Date,
    Time,
    Stamp,
    StampTz,
    Bytes,
    Uuid,
    Jsonb,
    Void,
    Interval
};

// Sets kind and returns true for a handled type; on false kind is left untouched and readRows
// throws DbError naming the column. float4 and float8 go to Decimal, so they are kept as text like
// numeric.
bool kindOf(Oid type, Kind& kind) {
    switch (type) {
    case Int2Oid:
    case Int4Oid:
        kind = Kind::Int;
        return true;
    case Int8Oid:
    case OidOid:
    case RegprocOid:
    case RegclassOid:
    case RegtypeOid:
    case XidOid:
        kind = Kind::Long;
        return true;
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        kind = Kind::Decimal;
        return true;
    case TextOid:
    case VarcharOid:
    case BpcharOid:
    case NameOid:
    case CharOid:
    case UnknownOid:
    case JsonOid:
    case XmlOid:
        kind = Kind::Text;
        return true;
    case BoolOid:
        kind = Kind::Bool;
        return true;
    case DateOid:
        kind = Kind::Date;
        return true;
    case TimeOid:
        kind = Kind::Time;
        return true;
    case TimestampOid:
        kind = Kind::Stamp;
        return true;
    case TimestamptzOid:
        kind = Kind::StampTz;
        return true;
    case ByteaOid:
        kind = Kind::Bytes;
        return true;
    case UuidOid:
        kind = Kind::Uuid;
        return true;
    case JsonbOid:
        kind = Kind::Jsonb;
        return true;
    case VoidOid:
        kind = Kind::Void;
        return true;
    case IntervalOid:
        kind = Kind::Interval;
        return true;
    }
    return false;
}

// A null of the column's type, as the lists compare and show it.
QVariant nullOf(Kind kind) {
    switch (kind) {
    case Kind::Int:
        return QVariant(QMetaType::fromType<int>());
    case Kind::Long:
        return QVariant(QMetaType::fromType<qlonglong>());
    case Kind::Bool:
        return QVariant(QMetaType::fromType<bool>());
    case Kind::Date:
        return QVariant(QMetaType::fromType<QDate>());
    case Kind::Time:
        return QVariant(QMetaType::fromType<QTime>());
    case Kind::Stamp:
    case Kind::StampTz:
        return QVariant(QMetaType::fromType<QDateTime>());
    case Kind::Bytes:
        return QVariant(QMetaType::fromType<QByteArray>());
    // Decimal, Text, Uuid, Jsonb, Void and Interval columns hold strings when set, and their nulls
    // are untyped QVariants.
    default:
        return QVariant();
    }
}

// memcpy reads sizeof(T) bytes without an aligned access; the caller must have checked that the
// value is that long.
template <class T> T big(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromBigEndian(v);
}

// Binary dates and timestamps count days and microseconds from this day.
const QDate Epoch(2000, 1, 1);
constexpr qint64 DayMicros = 86400LL * 1000000;

// A numeric in the server's binary form (base 10000 digits) as its text, with its scale.
QString numericText(const char* p, int length) {
    if (length < 8) throw DbError(QStringLiteral("Неверное десятичное число в ответе сервера"));
    // The header is four 16-bit words: count of base-10000 digits, weight (the power of 10000 of
    // the first digit), sign word, display scale.
    const int count = big<qint16>(p);
    const int weight = big<qint16>(p + 2);
    const quint16 sign = big<quint16>(p + 4);
    const int scale = big<qint16>(p + 6);
    if (sign == 0xC000) return QStringLiteral("NaN");
    if (sign == 0xD000) return QStringLiteral("Infinity");
    if (sign == 0xF000) return QStringLiteral("-Infinity");
    if (length < 8 + 2 * count)
        throw DbError(QStringLiteral("Неверное десятичное число в ответе сервера"));
    // A digit outside the stored ones reads as 0, which restores zero groups the server leaves
    // out. Example: weight 0, digits {12, 3400}, scale 2 gives "12" then fraction "3400", cut to
    // "12.34".
    auto digit = [&](int i) { return i >= 0 && i < count ? int(big<qint16>(p + 8 + 2 * i)) : 0; };
    QString s;
    if (sign == 0x4000) s += u'-';
    // A negative weight means the value is below 1. Example: weight -1, digit {500}, scale 2 gives
    // "0" and a fraction that starts at digit 0: "0500" cut to "0.05".
    if (weight < 0) {
        s += u'0';
    } else {
        for (int i = 0; i <= weight; ++i) {
            const QString group = QString::number(digit(i));
            s += i == 0 ? group : group.rightJustified(4, u'0');
        }
    }
    if (scale > 0) {
        QString fraction;
        for (int i = weight + 1; fraction.size() < scale; ++i)
            fraction += QString::number(digit(i)).rightJustified(4, u'0');
        s += u'.' + fraction.left(scale);
    }
    return s;
}

// The shortest text that reads back as the same float or double, as the server writes it.
template <class F> QString floatText(F v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char text[64];
    // std::to_chars without a format writes the shortest text that reads back as the same value;
    // 64 chars hold any float or double.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return QString::fromLatin1(text, end - text);
}

QString twoDigits(qint64 v) {
    return QString::number(v).rightJustified(2, u'0');
}

// Microseconds since 2000-01-01 00:00 as a date and a time of day, and the full text.
void stampParts(qint64 micros, QDate& day, qint64& ofDay) {
    // Division truncates toward zero, so a time before the epoch gives a negative remainder; the
    // correction moves it to the previous day. Example: micros -1 gives day 1999-12-31 and ofDay
    // 86399999999, that is 23:59:59.999999.
    qint64 days = micros / DayMicros;
    ofDay = micros % DayMicros;
    if (ofDay < 0) {
        ofDay += DayMicros;
        --days;
    }
    day = Epoch.addDays(days);
}

QString timeText(qint64 ofDay) {
    // Hours are not taken modulo 24, so an interval can show "25:00:00". Example: 3661000001 gives
    // "01:01:01.000001"; the fraction appears only when nonzero.
    const qint64 seconds = ofDay / 1000000;
    QString s = twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
                twoDigits(seconds % 60);
    if (const qint64 micros = ofDay % 1000000)
        s += u'.' + QString::number(micros).rightJustified(6, u'0');
    return s;
}

QTime timeOf(qint64 ofDay) {
    // QTime holds milliseconds, so microseconds are dropped here; timestamps keep them in their
    // exact text.
    return QTime::fromMSecsSinceStartOfDay(int(ofDay / 1000));
}

QString uuidText(const char* p) {
    // The 16 bytes as 32 hex digits grouped 8-4-4-4-12; readRows checks the length first.
    const QByteArray hex = QByteArray(p, 16).toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                               hex.mid(16, 4) + '-' + hex.mid(20));
}

QString intervalText(const char* p) {
    // The binary interval is microseconds, then days, then months. Example: 2 h, 3 days, 1 month
    // gives "1 mons 3 days 02:00:00"; an all-zero interval gives "00:00:00".
    const qint64 micros = big<qint64>(p);
    const qint32 days = big<qint32>(p + 8);
    const qint32 months = big<qint32>(p + 12);
    QStringList parts;
    if (months) parts << QStringLiteral("%1 mons").arg(months);
    if (days) parts << QStringLiteral("%1 days").arg(days);
    if (micros || parts.isEmpty())
        parts << (micros < 0 ? QStringLiteral("-") : QString()) + timeText(qAbs(micros));
    return parts.join(u' ');
}

} // namespace

QString trimmedDecimal(QString s) {
    // Only texts with a point and no exponent lose trailing zeros, so "12.50" becomes "12.5",
    // "3.000" becomes "3" and "100" keeps its zeros; "-0.0" becomes "-0" and then "0".
    if (s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

void readRows(const pg_result* r, Rows& rows) {
    auto* result = const_cast<PGresult*>(r);
    const int columns = PQnfields(result);
    // Every part of rows is cleared, so a reused Rows holds only this result.
    rows.fields.clear();
    rows.decimal.clear();
    rows.exact.clear();
    rows.values.clear();
    // PQcmdTuples gives an empty string when the command reports no count, which converts to 0.
    rows.affected = QByteArray(PQcmdTuples(result)).toLongLong();
    QVector<Kind> kinds(columns);
    QVector<QVariant> nulls(columns);
    int extra = 0;
    for (int c = 0; c < columns; ++c) {
        const Oid type = PQftype(result, c);
        if (!kindOf(type, kinds[c]))
            throw DbError(QStringLiteral("Столбец %1 ответа сервера имеет тип, который программа "
                                         "не читает (%2)")
                              .arg(QString::fromUtf8(PQfname(result, c)))
                              .arg(type));
        rows.fields << QString::fromUtf8(PQfname(result, c)).toLower();
        rows.decimal << (kinds[c] == Kind::Decimal);
        const bool stamp = kinds[c] == Kind::Stamp || kinds[c] == Kind::StampTz;
        // Each timestamp column gets a slot after all the columns. Example: three columns with
        // timestamps at 0 and 2 give exact {3, -1, 4} and rows five values wide.
        rows.exact << (stamp ? columns + extra++ : -1);
        nulls[c] = nullOf(kinds[c]);
    }
    const int count = PQntuples(result);
    rows.values.reserve(count);
    for (int i = 0; i < count; ++i) {
        QVector<QVariant> line(columns + extra);
        for (int c = 0; c < columns; ++c) {
            QVariant& v = line[c];
            // A null cell takes the column's typed null, and its exact slot stays invalid as well.
            if (PQgetisnull(result, i, c)) {
                v = nulls[c];
                if (rows.exact[c] >= 0) line[rows.exact[c]] = QVariant();
                continue;
            }
            const char* p = PQgetvalue(result, i, c);
            const int length = PQgetlength(result, i, c);
            // Throws before any read when the value is shorter than its binary form needs.
            auto need = [&](int bytes) {
                if (length < bytes)
                    throw DbError(QStringLiteral("Неверное значение в ответе сервера (столбец %1)")
                                      .arg(rows.fields[c]));
            };
            switch (kinds[c]) {
            case Kind::Int:
                // int2 comes as two bytes, int4 as four.
                if (length == 2)
                    v = int(big<qint16>(p));
                else {
                    need(4);
                    v = int(big<qint32>(p));
                }
                break;
            case Kind::Long:
                // The four-byte types are read unsigned so that large numbers stay positive; int8
                // comes as eight bytes.
                if (length == 4)
                    v = qlonglong(big<quint32>(p));
                else {
                    need(8);
                    v = qlonglong(big<qint64>(p));
                }
                break;
            case Kind::Decimal:
                // Numeric is decoded digit by digit; float bits are reinterpreted and written as
                // text, so every Decimal column holds a trimmed string.
                if (PQftype(result, c) == NumericOid)
                    v = trimmedDecimal(numericText(p, length));
                else if (length == 4) {
                    const quint32 bits = big<quint32>(p);
                    float f;
                    std::memcpy(&f, &bits, 4);
                    v = trimmedDecimal(floatText(f));
                } else {
                    need(8);
                    const quint64 bits = big<quint64>(p);
                    double d;
                    std::memcpy(&d, &bits, 8);
                    v = trimmedDecimal(floatText(d));
                }
                break;
            case Kind::Text:
                v = QString::fromUtf8(p, length);
                break;
            case Kind::Jsonb:
                // The leading byte of binary jsonb is skipped; the rest is read as UTF-8 text.
                need(1);
                v = QString::fromUtf8(p + 1, length - 1);
                break;
            case Kind::Void:
                v = QString();
                break;
            case Kind::Bool:
                need(1);
                v = *p != 0;
                break;
            case Kind::Date: {
                need(4);
                const qint32 days = big<qint32>(p);
                // The two extreme day counts stand for the server's infinite dates and become a
                // null date.
                v = days == std::numeric_limits<qint32>::max() ||
                            days == std::numeric_limits<qint32>::min()
                        ? QVariant(QMetaType::fromType<QDate>())
                        : QVariant(Epoch.addDays(days));
                break;
            }
            case Kind::Time: {
                need(8);
                v = timeOf(big<qint64>(p));
                break;
            }
            case Kind::Stamp:
            case Kind::StampTz: {
                need(8);
                const qint64 micros = big<qint64>(p);
                // Infinite timestamps show as null, while the exact slot keeps "infinity" or
                // "-infinity".
                if (micros == std::numeric_limits<qint64>::max() ||
                    micros == std::numeric_limits<qint64>::min()) {
                    v = QVariant(QMetaType::fromType<QDateTime>());
                    line[rows.exact[c]] =
                        micros > 0 ? QStringLiteral("infinity") : QStringLiteral("-infinity");
                    break;
                }
                QDate day;
                qint64 ofDay = 0;
                stampParts(micros, day, ofDay);
                // Example: micros 0 gives "2000-01-01 00:00:00".
                const QString full = day.toString(Qt::ISODate) + u' ' + timeText(ofDay);
                // A timestamp without zone keeps its wall-clock time as a local QDateTime; with
                // zone, the UTC moment is shown in local time, and "+00" makes the exact text name
                // the same moment.
                if (kinds[c] == Kind::Stamp) {
                    v = QDateTime(day, timeOf(ofDay));
                    line[rows.exact[c]] = full;
                } else {
                    // a moment: shown in the computer's time zone
                    v = QDateTime(day, timeOf(ofDay), Qt::UTC).toLocalTime();
                    line[rows.exact[c]] = full + QStringLiteral("+00");
                }
                break;
            }
            case Kind::Bytes:
                v = QByteArray(p, length);
                break;
            case Kind::Uuid:
                need(16);
                v = uuidText(p);
                break;
            case Kind::Interval:
                need(16);
                v = intervalText(p);
                break;
            }
        }
        rows.values.push_back(std::move(line));
    }
}

} // namespace data
