#include "ui/guard.h"

#include "data/db_error.h"
#include "data/lost_writes.h"
#include "ui/dialogs.h"

#include <exception>

namespace ui {

void showCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const data::DbError& e) {
            error(e.message());
        } catch (const std::exception& e) {
            error(QString::fromUtf8(e.what()));
        } catch (...) {
            error(QString());
        }
    } catch (...) {
        // the error box itself failed; nothing more can be shown
    }
}

namespace {
// Writes whose outcome could not be found out while the server was away are told once it
// answers again: after whichever action first finds the connection open.
void tellSettledWrites() noexcept {
    static bool telling = false;
    if (telling || !data::lostWritesWaiting()) return;
    telling = true;
    try {
        const QStringList told = data::settleLostWrites();
        if (!told.isEmpty())
            message(told.join(u'\n'), QStringLiteral("Связь с сервером восстановлена"),
                    QMessageBox::Information);
    } catch (...) {
    }
    telling = false;
}
} // namespace

void run(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (...) {
        showCurrentException();
    }
    tellSettledWrites();
}

} // namespace ui
