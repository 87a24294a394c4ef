// What a write needs when another copy may have written the same row first, or when the
// connection went while the write was being committed:
//
// - SeenRow keeps a row as a window showed it, and sameAsSeen() is the condition under which
//   the write engine writes only a row the database still holds so;
// - Landed is how a writer finds out, once connected again, whether a write whose commit lost
//   its answer is in the database: a look at the values it wrote, or, said outright, none.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace data {

class Connection;
class Query;

// A row as a list read it: the values of the named fields.
struct SeenRow {
    QStringList fields;
    QVariantList values;

    bool isEmpty() const { return fields.isEmpty(); }
    // The fields of query's current row; empty when it has none.
    static SeenRow of(const Query& query, const QStringList& fields);
};

// A condition true on a row that holds every field as seen, for a statement that writes only
// such a row: "(f1, f2, …) is not distinct from (:tabel_seen_0, …)", the values as the list
// read them set as those parameters of binds. "true" for an empty SeenRow.
QString sameAsSeen(const SeenRow& seen, Query& binds);

// Whether a write whose commit lost its answer is in the database.
enum class LostCommit { Saved, NotSaved, Unknown };

// How a writer finds out whether its write is in the database after the answer to its commit
// was lost. Every write states it: a look (which runs its own statements and tells whether
// the write is there), or cannotLook() where nothing tells it apart (a new row with no key
// yet and nothing unique in it). There is no default: a writer cannot forget it.
class Landed {
public:
    // look must be callable: an empty one is refused at once (std::invalid_argument).
    explicit Landed(std::function<bool()> look);
    static Landed cannotLook() { return Landed(); }
    bool canLook() const { return bool(look_); }

    // After CommitLost: opens the connection again, trying for a while as a restarting server
    // needs, and looks whether the write is there. Unknown when the writer cannot look, when
    // the server stays away or when the look itself fails.
    LostCommit settle(Connection& connection) const;

private:
    Landed() = default;
    std::function<bool()> look_;
};
// How long Landed::settle keeps trying to connect again, in milliseconds.
void setReconnectWait(int milliseconds);

// What the user is told of each outcome.
QString lostCommitText(LostCommit outcome);

} // namespace data
