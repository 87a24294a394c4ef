// The program's tables in a database, made or brought up to date from the command line:
//
//   tabel --setup-database DATABASE SERVER [--user NAME] [--roles]
//
// On an empty database it makes what sql/schema.sql and sql/seed.sql make. On a database of
// the program it runs, in order, each upgrade script whose work the catalogue does not show
// (closed_month, production_calendar, change_log, settings; roles where this database has
// the program's groups or --roles asks for them), all in one transaction, and says on the
// standard output what it did; a database that lacks nothing is left as it is, and it says
// so. The scripts are carried in the program (resources/sql.qrc), so an installed program
// needs no source tree.
//
// Failures are one Russian line on the error output: exit code 2 for wrong arguments, 1 for
// anything else (no connection, a login that may not create what is missing, a script the
// server refused: then nothing of the run is kept).
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace app {

enum SetupExit { SetupDone = 0, SetupFailed = 1, SetupBadArguments = 2 };

// True when the arguments (without the program's name) ask for the database set-up.
bool isSetupCommand(const QStringList& args);
// Runs the command; args without the program's name, beginning with "--setup-database".
int runSetupCommand(const QStringList& args, QTextStream& out, QTextStream& errors);

// The text of one of the carried scripts ("schema.sql", "upgrade/roles.sql"), its psql
// includes (\ir) put in place and its other psql commands and transaction brackets left out.
// Files named in done are not included again; the included ones are added to it.
QString carriedScript(const QString& name, QStringList& done);

// The command an administrator runs for this database ("tabel --setup-database korvast
// 127.0.0.1").
QString setupCommandFor(const QString& database, const QString& server);

} // namespace app
