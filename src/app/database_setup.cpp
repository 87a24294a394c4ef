/*
 * Makes or upgrades the program's tables in a database from the set-up command line. The arguments
 * are parsed, and the connection goes through loginOf and connectionStringFor, so PGUSER and the
 * built-in server behave as at a normal start. One transaction is opened and a shared advisory
 * lock is taken in it. A single catalogue query then decides the path: a database without
 * accounts_dep gets schema.sql and seed.sql, and a database of the program gets each upgrade whose
 * catalogue check reports its work missing. carriedScript records every file it inlines in a list,
 * so an upgrade already included by an earlier script is not run again.
 */
#include "app/database_setup.h"

#include "app/app.h"
#include "data/connection.h"
#include "data/db_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <stdexcept>

// The scripts are a resource of the library: its registration is asked for by name, at global
// scope, as Qt's macro wants.
static void registerCarriedScripts() {
    Q_INIT_RESOURCE(sql);
}

namespace app {

namespace {

// isSetupCommand compares this with the first argument, and parseSetup starts after it at index 1.
const QString SetupFlag = QStringLiteral("--setup-database");

const QString SetupUsage =
    QStringLiteral("вызов: tabel --setup-database БАЗА СЕРВЕР [--user ИМЯ] [--roles]");

// roles asks for roles.sql even where this database has never been granted to the groups; it is
// bound as $1 of the roles check.
struct SetupArguments {
    QString database;
    QString server;
    QString user;
    bool roles = false;
};

// Thrown only by parseSetup; runSetupCommand turns it into SetupBadArguments (exit code 2).
struct BadSetupArguments {
    QString message;
};

// A repeated --user keeps the last name. "--user=" with nothing after it leaves user empty, which
// later means the built-in account. Any other argument starting with "--" is refused, and every
// remaining argument is positional.
SetupArguments parseSetup(const QStringList& args) {
    SetupArguments a;
    QStringList positional;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--user") {
            if (i + 1 >= args.size())
                throw BadSetupArguments{QStringLiteral("после --user нужно имя; ") + SetupUsage};
            a.user = args[++i];
        } else if (arg.startsWith(QLatin1String("--user="))) {
            // "--user=" is 7 characters, so "--user=ivanov" gives "ivanov".
            a.user = arg.mid(7);
        } else if (arg == u"--roles") {
            a.roles = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw BadSetupArguments{
                QStringLiteral("неизвестный параметр «%1»; %2").arg(arg, SetupUsage)};
        } else {
            positional << arg;
        }
    }
    // Exactly two non-empty positionals, database first: "--setup-database db" or three names is
    // refused.
    if (positional.size() != 2 || positional[0].isEmpty() || positional[1].isEmpty())
        throw BadSetupArguments{QStringLiteral("укажите базу данных и сервер; ") + SetupUsage};
    a.database = positional[0];
    a.server = positional[1];
    return a;
}

// An upgrade script, what it adds, and whether the catalogue shows its work missing ($1: the
// groups of personal logins were asked for). Checked in this order, each just before it
// would run, so that a script sees what the earlier ones added: the history's triggers are
// put on the calendar made a step before.
struct Upgrade {
    QString file;
    QString what;
    QString missing;
};

// Substituted as %1 into the change_log check. A listed table that does not exist is ignored; each
// one that exists must carry the tabel_change_log trigger.
const QString LoggedTables =
    QStringLiteral("array['accounts_dep.smena', 'accounts_dep.fatigue', 'accounts_dep.h_tabel', "
                   "'accounts_dep.person', 'accounts_dep.vid_oper', 'accounts_dep.oper', "
                   "'accounts_dep.norm', 'accounts_dep.closed_month', "
                   "'accounts_dep.production_calendar', 'accounts_dep.ver', "
                   "'cmn_gds_and_srv.gds_and_srv']");

// The order is the order of checking and running. runSetupCommand relies on roles.sql being last
// when it decides whether the missing work needs role rights.
const QList<Upgrade>& upgrades() {
    static const QList<Upgrade> list{
        {QStringLiteral("upgrade/closed_month.sql"),
         QStringLiteral("таблица закрытых месяцев accounts_dep.closed_month"),
         QStringLiteral("select to_regclass('accounts_dep.closed_month') is null")},
        {QStringLiteral("upgrade/production_calendar.sql"),
         QStringLiteral("производственный календарь accounts_dep.production_calendar с днями "
                        "2024–2026 годов"),
         QStringLiteral("select to_regclass('accounts_dep.production_calendar') is null")},
        {QStringLiteral("upgrade/change_log.sql"),
         QStringLiteral("история изменений accounts_dep.change_log и её триггеры"),
         QStringLiteral(
             "select to_regclass('accounts_dep.change_log') is null "
             "or not exists (select 1 from pg_attribute where attrelid = "
             "to_regclass('accounts_dep.change_log') and attname = 'copy' and not attisdropped) "
             "or not exists (select 1 from pg_trigger where tgrelid = "
             "to_regclass('accounts_dep.change_log') and tgname = 'tabel_change_log_kept') "
             "or exists (select 1 from unnest(%1) t where to_regclass(t) is not null and not "
             "exists (select 1 from pg_trigger g where g.tgrelid = to_regclass(t) and g.tgname = "
             "'tabel_change_log'))")
             .arg(LoggedTables)},
        {QStringLiteral("upgrade/settings.sql"),
         QStringLiteral("таблица реквизитов accounts_dep.settings"),
         QStringLiteral("select to_regclass('accounts_dep.settings') is null")},
        // the groups belong to the whole server: a database takes part when it was granted
        // to them (the script ran here before) or when asked
        {QStringLiteral("upgrade/roles.sql"),
         QStringLiteral("группы tabel_read, tabel_report, tabel_entry, tabel_full и правила "
                        "базы для личных учётных записей"),
         QStringLiteral(
             "select ($1 or coalesce(has_schema_privilege(to_regrole('tabel_read'), "
             "to_regnamespace('accounts_dep'), 'USAGE'), false)) and ("
             "(select count(*) from pg_roles where rolname in ('tabel_read', 'tabel_report', "
             "'tabel_entry', 'tabel_full')) < 4 "
             "or exists (select 1 from unnest(array['accounts_dep.smena', "
             "'accounts_dep.fatigue', 'accounts_dep.h_tabel']) t where not exists (select 1 "
             "from pg_trigger g where g.tgrelid = to_regclass(t) and g.tgname = 'tabel_rules')) "
             "or exists (select 1 from pg_class c where c.relnamespace = "
             "to_regnamespace('accounts_dep') and c.relkind in ('r', 'v', 'p') and not "
             "has_table_privilege(to_regrole('tabel_read'), c.oid, 'SELECT')))")},
    };
    return list;
}

// What the database is, and what the login may do in it, in one look.
const QString StateSql = QStringLiteral(
    "select to_regnamespace('accounts_dep') is not null as ours, "
    "exists (select 1 from pg_namespace where nspname in ('cmn_contractor', 'cmn_gds_and_srv', "
    "'cmn_classifier', 'cmn_department', 'hrms_staffpos', 'adm_role')) as others, "
    "has_database_privilege(current_database(), 'CREATE') and "
    "coalesce(has_schema_privilege(to_regnamespace('public'), 'CREATE'), false) as may_create, "
    "coalesce(has_schema_privilege(to_regnamespace('accounts_dep'), 'CREATE') and "
    "pg_has_role((select relowner from pg_class where oid = to_regclass('accounts_dep.smena')), "
    "'MEMBER'), false) as may_upgrade, "
    "(select rolsuper or rolcreaterole from pg_roles where rolname = current_user) as may_roles, "
    "current_user::text as login");

// Only the first column of the first row counts; no rows reads as false.
bool truth(const data::Rows& rows, int column = 0) {
    return !rows.values.isEmpty() && rows.values.first().value(column).toBool();
}

// The statement with its relations looked up in the catalogue rather than by to_regclass(),
// which needs the right to use the schema: a login refused for want of rights is told what is
// missing all the same.
QString catalogueOnly(QString sql) {
    // Rewrites to_regclass('schema.name') into a pg_class lookup by schema and name, e.g.
    // to_regclass('accounts_dep.ver') becomes a subquery with nspname 'accounts_dep' and relname
    // 'ver'. A missing relation still gives null. to_regnamespace and to_regrole are left as they
    // are.
    static const QRegularExpression named(QStringLiteral("to_regclass\\('(\\w+)\\.(\\w+)'\\)"));
    // The unnest form, where t holds 'schema.name', is matched against nspname || '.' || relname.
    static const QRegularExpression listed(QStringLiteral("to_regclass\\(t\\)"));
    sql.replace(named, QStringLiteral("(select c.oid from pg_class c join pg_namespace n on n.oid "
                                      "= c.relnamespace where n.nspname = '\\1' and c.relname = "
                                      "'\\2')"));
    sql.replace(listed, QStringLiteral("(select c.oid from pg_class c join pg_namespace n on "
                                       "n.oid = c.relnamespace where n.nspname || '.' || "
                                       "c.relname = t)"));
    return sql;
}

// Only a check containing $1 (the roles one) is sent with the roles flag as its parameter.
bool lacksWork(data::Connection& connection, const Upgrade& upgrade, bool roles) {
    const QString sql = catalogueOnly(upgrade.missing);
    if (sql.contains(QLatin1String("$1"))) return truth(connection.exec(sql, {roles}));
    return truth(connection.exec(sql));
}

// Server messages may span lines; the failure must stay one line.
QString singleLine(const QString& text) {
    return text.simplified();
}

} // namespace

bool isSetupCommand(const QStringList& args) {
    return !args.isEmpty() && args.first() == SetupFlag;
}

QString setupCommandFor(const QString& database, const QString& server) {
    return QStringLiteral("tabel --setup-database %1 %2").arg(database, server);
}

// The name is added to done before its includes are read, so a file that includes itself, directly
// or in a cycle, is not entered again. Includes already in done are dropped entirely, not
// repeated. A missing resource throws std::runtime_error, which runSetupCommand reports.
QString carriedScript(const QString& name, QStringList& done) {
    registerCarriedScripts();
    QFile file(QStringLiteral(":/sql/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the program carries no script " + name.toStdString());
    done << name;
    static const QRegularExpression include(QStringLiteral("^\\\\(ir|include_relative)\\s+(\\S+)"));
    static const QRegularExpression bracket(QStringLiteral("^(begin|commit)\\s*;$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString folder = QFileInfo(name).path();
    QString text;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (const QRegularExpressionMatch m = include.match(trimmed); m.hasMatch()) {
            // Include paths are relative to the including file's folder, "." for a top-level
            // script. For example "../common.sql" inside "upgrade/roles.sql" cleans to
            // "common.sql".
            const QString path =
                QDir::cleanPath(folder == u"." ? m.captured(2) : folder + u'/' + m.captured(2));
            if (!done.contains(path)) text += carriedScript(path, done) + u'\n';
        } else if (trimmed.startsWith(u'\\') || bracket.match(trimmed).hasMatch()) {
            // psql's own commands, and the script's transaction: the set-up has its own
        } else {
            text += line + u'\n';
        }
    }
    return text;
}

// Returns SetupDone, SetupFailed or SetupBadArguments. Messages go to errors and the list of what
// was added goes to out.
int runSetupCommand(const QStringList& args, QTextStream& out, QTextStream& errors) {
    const auto fail = [&](const QString& message, int code) {
        errors << "tabel: " << message << Qt::endl;
        return code;
    };
    SetupArguments a;
    try {
        a = parseSetup(args);
    } catch (const BadSetupArguments& bad) {
        return fail(bad.message, SetupBadArguments);
    }
    // The set-up arguments are rebuilt in the normal command-line form so loginOf applies PGUSER
    // when --user is absent.
    QStringList params{a.database, a.server};
    if (!a.user.isEmpty()) params << QStringLiteral("--user") << a.user;
    const Login login = loginOf(params);
    const QString where = QStringLiteral("%1 на сервере %2").arg(a.database, a.server);

    data::Connection connection;
    connection.setConnectionString(connectionStringFor(login));
    try {
        connection.open();
    } catch (const data::DbError& e) {
        // Only a personal login is pointed to PGPASSWORD or the password file; the built-in
        // account's failure is reported with the server's message.
        if (login.personal() && passwordWanted(e.message()))
            return fail(QStringLiteral("сервер не принял пользователя %1: укажите пароль в "
                                       "PGPASSWORD или в файле паролей (~/.pgpass)")
                            .arg(login.user),
                        SetupFailed);
        return fail(QStringLiteral("нет подключения к базе данных %1: %2")
                        .arg(where, singleLine(e.message())),
                    SetupFailed);
    }

    QStringList did; // what was made, a line each
    QString running; // the script under way, for a failure's message
    try {
        // Every return before commit() at the end leaves without committing, including the
        // refusals below.
        data::Transaction transaction(connection);
        // two administrators at once: the second waits, then finds the work done
        connection.run(QStringLiteral("set local client_min_messages = warning; "
                                      "select pg_advisory_xact_lock(7093043)"));
        // Read after the lock, so a run that waited sees the work of the one before it.
        const data::Rows state = connection.exec(catalogueOnly(StateSql));
        // With no row, s is empty and every flag reads false.
        const QVector<QVariant> s = state.values.value(0);
        const bool ours = s.value(0).toBool();
        const bool others = s.value(1).toBool();
        const bool mayCreate = s.value(2).toBool();
        const bool mayUpgrade = s.value(3).toBool();
        const bool mayRoles = s.value(4).toBool();
        const QString user = s.value(5).toString();

        QStringList done;
        if (!ours) {
            // Schemas of the accounting system without accounts_dep are refused rather than
            // completed.
            if (others)
                return fail(QStringLiteral("в базе данных %1 есть схемы учётной системы, но нет "
                                           "схемы accounts_dep; таблицы цеха в такую базу эта "
                                           "команда не добавляет, ничего не изменено")
                                .arg(where),
                            SetupFailed);
            // mayCreate needs CREATE on the database and on schema public.
            if (!mayCreate)
                return fail(QStringLiteral("учётная запись %1 не может создавать схемы в базе "
                                           "данных %2, а в ней нет ни одной таблицы программы; "
                                           "выполните команду от имени владельца базы")
                                .arg(user, where),
                            SetupFailed);
            running = QStringLiteral("schema.sql");
            // done now holds schema.sql, seed.sql and everything they included; the loop below
            // checks again and runs only what they left missing.
            connection.run(carriedScript(QStringLiteral("schema.sql"), done));
            did << QStringLiteral("таблицы программы и учётной системы (schema.sql)");
            running = QStringLiteral("seed.sql");
            connection.run(carriedScript(QStringLiteral("seed.sql"), done));
            did << QStringLiteral("начальные данные: строка версии, виды работ 7777 и 7778, "
                                  "производственный календарь, история изменений, реквизиты "
                                  "(seed.sql)");
        } else {
            // what is missing now, to name it when the login may not add it
            QStringList lacking;
            // Collected only to name the missing work in a refusal. What actually runs is decided
            // again in the loop below, after each earlier script.
            for (const Upgrade& u : upgrades())
                if (lacksWork(connection, u, a.roles)) lacking << u.what;
            // The roles upgrade is last in upgrades(), so it is missing exactly when it is the
            // last lacking entry.
            const bool rolesLacking =
                !lacking.isEmpty() && lacking.last() == upgrades().last().what;
            // mayUpgrade needs CREATE on accounts_dep and membership in the owner of
            // accounts_dep.smena. The roles script also needs a superuser or a role that may
            // create roles.
            if (!lacking.isEmpty() && (!mayUpgrade || (rolesLacking && !mayRoles)))
                return fail(QStringLiteral("учётная запись %1 не может создавать таблицы в базе "
                                           "данных %2, а в ней нет: %3; выполните команду от "
                                           "имени владельца таблиц accounts_dep")
                                .arg(user, where, lacking.join(QStringLiteral("; "))),
                            SetupFailed);
        }
        // Runs after either branch. A script is skipped when an earlier script already included
        // its file or its check now finds nothing missing.
        for (const Upgrade& u : upgrades()) {
            if (done.contains(u.file) || !lacksWork(connection, u, a.roles)) continue;
            running = QFileInfo(u.file).fileName();
            connection.run(carriedScript(u.file, done));
            did << QStringLiteral("%1 (%2)").arg(u.what, running);
        }
        // Cleared so that a failure of the commit is not blamed on the last script.
        running.clear();
        transaction.commit();
    } catch (const data::DbError& e) {
        // Names the script under way, e.g. " в roles.sql"; a failure of the state query names
        // none.
        const QString in = running.isEmpty() ? QString() : QStringLiteral(" в ") + running;
        return fail(QStringLiteral("ошибка базы данных%1: %2; ничего не изменено")
                        .arg(in, singleLine(e.message())),
                    SetupFailed);
    } catch (const std::exception& e) {
        return fail(singleLine(QString::fromUtf8(e.what())), SetupFailed);
    }
    // Nothing was run: the database already had everything the checks look for.
    if (did.isEmpty()) {
        out << QStringLiteral("База данных %1 уже в порядке: ничего не изменено.").arg(where)
            << Qt::endl;
        return SetupDone;
    }
    out << QStringLiteral("База данных %1: добавлено").arg(where) << Qt::endl;
    for (const QString& line : did)
        out << QStringLiteral("  — ") << line << Qt::endl;
    return SetupDone;
}

} // namespace app
