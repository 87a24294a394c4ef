/*
 * Keeps a process-wide list of writes whose outcome is unknown, each with a look to run later, and
 * one reread callback. settleLostWrites() takes the whole list, runs the look of each write whose
 * connection is up, and keeps for later those whose connection is down or whose look raised
 * DbError, ahead of any remembered while looks ran. When at least one write was settled, the
 * reread callback runs once.
 */
#include "data/lost_writes.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "data/query.h"

#include <QList>
#include <utility>

namespace data {

namespace {
QList<LostWrite>& remembered() {
    static QList<LostWrite> writes;
    return writes;
}

std::function<void()>& rereader() {
    static std::function<void()> reread;
    return reread;
}
} // namespace

// A write without a connection or a look could never be looked at, so it is dropped.
void rememberLostWrite(LostWrite write) {
    if (write.connection && write.look) remembered() << std::move(write);
}

void forgetLostWrites(const Connection* connection) {
    remembered().removeIf([&](const LostWrite& w) { return w.connection == connection; });
}

bool lostWritesWaiting() {
    return !remembered().isEmpty();
}

QStringList settleLostWrites() {
    QStringList told;
    // a look may run the event loop (a busy cursor, a box): what it remembers meanwhile waits
    QList<LostWrite> waiting = std::exchange(remembered(), {});
    QList<LostWrite> still;
    for (LostWrite& w : waiting) {
        if (!w.connection->connected()) {
            still << std::move(w);
            continue;
        }
        try {
            Query control(*w.connection);
            // Each look gets its own fresh Query on the write's connection.
            told << settledText(w.look(control));
        } catch (const DbError&) {
            still << std::move(w);
        } catch (...) {
            // a look that cannot be made is not made again
        }
    }
    // Writes kept now go first, so the order of writing is kept.
    remembered() = still + remembered();
    if (!told.isEmpty() && rereader()) {
        try {
            // A throwing reread is swallowed so that settling raises nothing.
            rereader()();
        } catch (...) {
        }
    }
    return told;
}

void whenLostWritesSettle(std::function<void()> reread) {
    rereader() = std::move(reread);
}

QString settledText(const SettledWrite& settled) {
    return settled.what + (settled.saved ? QStringLiteral(" сохранена.")
                                         : QStringLiteral(" не сохранена: введите её снова."));
}

} // namespace data
