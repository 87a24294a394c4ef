/*
 * Builds the condition that lets a write go ahead only on a row still as a list showed it, and
 * settles a write whose commit lost its answer. SeenRow::of captures the current row's values, and
 * sameAsSeen binds each one as a numbered parameter on the caller's query and compares the whole
 * tuple at once. Landed::settle reconnects in a loop bounded by a wait shared across the module,
 * which setReconnectWait changes, then runs the writer's own look.
 */
#include "data/row_check.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "data/query.h"
#include "data/sql_text.h"

#include <QDeadlineTimer>
#include <QThread>
#include <stdexcept>

namespace data {

namespace {
// Shared by every settle call. With the 250 ms pause between tries, at most about sixty tries fit
// in this default wait.
int reconnectWait = 15000;
} // namespace

QString sameAsSeen(const SeenRow& seen, Query& binds) {
    if (seen.isEmpty()) return QStringLiteral("true");
    QStringList values;
    for (qsizetype i = 0; i < seen.values.size(); ++i) {
        // Names are numbered by position, so the i-th seen value binds to :tabel_seen_i.
        const QString name = QStringLiteral("tabel_seen_%1").arg(i);
        binds.setParam(name, seen.values[i]);
        values << u':' + name;
    }
    // "is not distinct from" treats two nulls as equal, so a field that was null and still is
    // passes, where "=" would give null and refuse the write.
    return u'(' + seen.fields.join(QStringLiteral(", ")) + QStringLiteral(") is not distinct from (") +
           values.join(QStringLiteral(", ")) + u')';
}

SeenRow SeenRow::of(const Query& query, const QStringList& fields) {
    SeenRow seen;
    if (!query.active() || query.isEmpty()) return seen;
    seen.fields = fields;
    for (const QString& f : fields)
        seen.values << query.exactValue(f);
    return seen;
}

void setReconnectWait(int milliseconds) {
    reconnectWait = milliseconds;
}

Landed::Landed(std::function<bool()> look) : look_(std::move(look)) {
    if (!look_)
        throw std::invalid_argument("Landed: no look given; say Landed::cannotLook() instead");
}

LostCommit Landed::settle(Connection& connection) const {
    // A Landed made by cannotLook has no look, so there is nothing to ask the server.
    if (!look_) return LostCommit::Unknown; // the next action connects again, as after any loss
    const std::function<bool()>& landed = look_;
    const QDeadlineTimer deadline(reconnectWait);
    for (;;) {
        if (connection.reconnect()) {
            try {
                // Only a DbError from the look is caught and retried; any other exception leaves
                // settle.
                return landed() ? LostCommit::Saved : LostCommit::NotSaved;
            } catch (const DbError&) {
                // gone again before the answer: try once more while there is time
            }
        }
        // The deadline is checked after a failed try, so even a zero wait makes one try; a
        // negative wait never expires in QDeadlineTimer, so the loop goes on until it succeeds.
        if (deadline.hasExpired()) return LostCommit::Unknown;
        QThread::msleep(250);
    }
}

QString lostCommitText(LostCommit outcome) {
    switch (outcome) {
    case LostCommit::Saved:
        return QStringLiteral("Связь с сервером прервалась, но запись сохранена.");
    case LostCommit::NotSaved:
        return QStringLiteral("Связь с сервером прервалась, запись не сохранена.");
    case LostCommit::Unknown:
        break;
    }
    // said both when the server stayed away and when the write has nothing to be found by
    return QStringLiteral("Связь с сервером прервалась во время записи, и узнать, сохранена ли "
                          "она, не удалось. Проверьте данные, когда связь восстановится.");
}

} // namespace data
