// Writes whose answer was lost while the server stayed away, so that nobody could say
// whether they were done. The copy remembers each (only while it runs) with a look that
// finds out; once the server answers again, settleLostWrites() looks and says what became of
// each, once. Nothing is written again by itself.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace data {

class Connection;
class Query;

// What a look found: the write as the user knows it ("Запись смены Иванов И.И. за
// 05.03.2024 (смена 1)", told with "сохранена." or "не сохранена: введите её снова.") and
// whether it is in the database.
struct SettledWrite {
    QString what;
    bool saved = false;
};

// The look's statements go through the query given, on the write's connection. It keeps what
// it needs by value: it runs long after the writer has returned. It raises DbError while the
// server is away.
using LaterLook = std::function<SettledWrite(Query& control)>;

struct LostWrite {
    // The look runs on it, and only while it is connected.
    Connection* connection = nullptr;
    LaterLook look;
};

void rememberLostWrite(LostWrite write);
// Forgets the writes of a connection that is going away.
void forgetLostWrites(const Connection* connection);
bool lostWritesWaiting();
// Looks for each remembered write whose connection is open again, in the order they were
// written; those whose look fails stay remembered. The sentences telling what became of
// each one settled now (none while nothing could be looked at). Raises nothing.
QStringList settleLostWrites();
// Run once after writes settled: what the windows show is read again.
void whenLostWritesSettle(std::function<void()> reread);
// The sentence for a write settled so.
QString settledText(const SettledWrite& settled);

} // namespace data
