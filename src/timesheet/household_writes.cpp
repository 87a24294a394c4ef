/*
 * Builds the database writes for household-works and average piece-rate entries and turns their
 * outcomes into Saved values and Russian messages. Adding, changing and deleting each start with
 * the rights and input checks. Each then fills one data::WritePlan with the entry's statement, the
 * checks that can refuse it and the timesheet cells it feeds through addCells, and hands the plan
 * to postSource. A new entry's key is drawn from the table's sequence before the save and kept as
 * a session fact on the connection, so a save whose answer is lost can be settled later by
 * laterLook looking for that key. Change and delete go through withSeen with currentEntry and
 * build their plan from the row it passes back, and pricing writes the month's average piece-rate
 * entries in one update.
 */
#include "timesheet/household_writes.h"

#include "data/changes.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/query.h"
#include "data/rights.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "data/write_engine.h"
#include "timesheet/closed_months.h"
#include "timesheet/source_writes.h"
#include "timesheet/timesheet_table.h"

#include <cmath>
#include <functional>
#include <vector>

namespace timesheet {

using data::sql::integer;

namespace {

// The hours box as the entry window calls it.
const QString HoursField = QStringLiteral("Количество");

// accounts_dep.fatigue.price is numeric(15,4).
constexpr double PriceLimit = 1e11;

// A HouseholdEntry holds no day, so the caller supplies it; changeEntry passes the day of the row
// as seen, which keeps a changed entry on its own day.
Cell cellOf(const HouseholdEntry& e, const QDate& day) {
    return Cell::entry(e.worker, e.kind, e.night ? 1 : 0, day);
}

// The values of e as the parameters :e_class, :e_kind, :e_worker, :e_hours, :e_price,
// :e_holiday, :e_night of q.
void bindEntry(data::Query& q, const HouseholdEntry& e) {
    // Every parameter name here matches a placeholder of EntryValues and of the comparison in
    // entryThere, so one call serves the insert, the update and the later check.
    q.setParam(QStringLiteral("e_class"), e.productClass);
    q.setParam(QStringLiteral("e_kind"), e.kind);
    q.setParam(QStringLiteral("e_worker"), e.worker);
    q.setParam(QStringLiteral("e_hours"), e.hours);
    // The price is bound rounded to 4 decimals, the scale of the price column, so the value stored
    // and the value entryThere compares against are equal; unrounded, a saved entry could fail to
    // match and look unwritten.
    q.setParam(QStringLiteral("e_price"), data::sql::round4(e.price));
    // The flags go as 0/1 integers because the columns are numbers; the pricing statement also
    // multiplies by i_holiday.
    q.setParam(QStringLiteral("e_holiday"), e.holiday ? 1 : 0);
    q.setParam(QStringLiteral("e_night"), e.night ? 1 : 0);
}

// The columns an entry write sets, as bindEntry binds them.
const QString EntryValues = QStringLiteral(
    "id_nom=:e_class, id_o=:e_kind, id_p=:e_worker, cnt=:e_hours, price=:e_price, "
    "i_holiday=:e_holiday, i_night=:e_night");

// The entry's cell as seen: its worker, kind, night flag and day.
Cell cellSeen(const data::SeenRow& seen) {
    // A field that is not in seen.fields gives index -1, and QList::value(-1) returns an empty
    // QVariant, so the cell then gets 0 or a null date instead of failing.
    auto value = [&](const char* field) { return seen.values.value(seen.fields.indexOf(QLatin1String(field))); };
    return Cell::entry(value("id_p").toLongLong(), value("id_o").toInt(), value("i_night").toInt(),
                       value("d_date").toDate());
}

// The entry row a write changes or deletes, as seen.
const QString EntryTable = QStringLiteral("accounts_dep.fatigue");

// The checks other copies can upset, read after the locks were granted: the worker (kept
// from deletion until the transaction ends by the worker's lock), the class (the resource-planning
// system's, only read) and the hours the cell would hold. except: the entry being changed.
void addInputChecks(data::WritePlan& plan, const HouseholdEntry& e, const Cell& cell,
                    qint64 except) {
    // the worker is held by its lock, which the worker's deletion takes too
    plan.rowLocks << data::workerLockKey(e.worker);
    // These columns are computed after the locks are granted, so a worker deleted or a class
    // dropped meanwhile reads as count 0. For a change, sourceHours leaves out the entry's own row
    // (id=except) so its old hours do not count against the new ones: a cell holding 8 hours, 3 of
    // them from this entry, reads as 5 before the new :e_hours are added.
    plan.columns << "(select count(*) from accounts_dep.person where id=:e_worker) as worker"
                 << "(select count(*) from cmn_classifier.item where id=:e_class and "
                    "id_level=2) as cls"
                 << sourceHours(cell, except > 0 ? "id=" + integer(except) : QString()) +
                        " as hours";
    // Each refusal pairs a condition on the columns above with the Saved value the write comes to
    // when it holds; with 9 hours already in the cell, an entry of 4 is refused as DayOverfilled
    // whenever MaxDayHours is below 13.
    plan.refusals.insert(plan.refusals.end(),
                         {{"worker=0", int(Saved::WorkerGone)},
                          {"cls=0", int(Saved::ClassGone)},
                          {"hours+:e_hours>" + integer(MaxDayHours), int(Saved::DayOverfilled)}});
}

// What an entry's write comes to, as the outcome of the engine says.
const SourceResults<Saved> Results{.statuses = {.written = Saved::Written,
                                                .gone = Saved::EntryGone,
                                                .changed = Saved::EntryChanged,
                                                .monthClosed = Saved::MonthClosed,
                                                .lostSaved = Saved::LostSaved,
                                                .lostNotSaved = Saved::LostNotSaved,
                                                .lostUnknown = Saved::LostUnknown},
                                   .dayOverfilled = Saved::DayOverfilled};

// The key of the next new entry, taken from the table's sequence before its save so that a
// commit whose answer is lost can be looked up by it. Every save takes the one after.
const QString NextEntryId = QStringLiteral("next fatigue id");
// pg_get_serial_sequence finds the sequence behind the serial id column; nextval hands each caller
// its own value, so a drawn key belongs to one save only.
const QString TakeEntryId =
    QStringLiteral("nextval(pg_get_serial_sequence('accounts_dep.fatigue', 'id'))");

} // namespace

// True only while a drawn key waits unused; newEntryId clears it when a save takes it.
bool entryKeyKept(const data::Connection& connection) {
    const QVariant kept = connection.sessionFact(NextEntryId);
    return kept.isValid() && !kept.isNull();
}

void setEntryKeyStatement(data::Query& query) {
    // Run in the exchange before a save, this draws the key ahead of time so the save itself needs
    // no extra round trip.
    query.setSql("select " + TakeEntryId + " as id");
}

void keepEntryKey(const data::Query& query) {
    // The key is stored only when the query ran and returned a row; otherwise the fact stays as it
    // was and newEntryId draws a key itself.
    if (query.active() && !query.isEmpty())
        query.connection().setSessionFact(NextEntryId, query.value(QStringLiteral("id")));
}

namespace {

// The kept key is cleared before use, so two saves cannot both take it; without one, a separate
// lookup draws a fresh key, which costs one more exchange.
qint64 newEntryId(data::Query& control) {
    const QVariant kept = control.connection().sessionFact(NextEntryId);
    control.connection().setSessionFact(NextEntryId, QVariant());
    if (kept.isValid() && !kept.isNull()) return kept.toLongLong();
    return data::lookupIn(control, "select " + TakeEntryId + " as id", QStringLiteral("id"))
        .toLongLong();
}

// An entry id holding the values e writes (none: id holds no entry).
bool entryThere(data::Query& control, qint64 id, const HouseholdEntry* e) {
    // Without e only the row's existence counts, which is how a deletion is judged landed (false
    // means gone). With e the row must also carry every bound value, so an add or change counts as
    // landed only when its own values are there, not those of another copy's write.
    QString sql = "select count(*) as cnt from accounts_dep.fatigue where id=" + integer(id);
    if (e) {
        bindEntry(control, *e);
        sql += " and (id_nom, id_o, id_p, cnt, price, i_holiday, i_night) = (:e_class, :e_kind, "
               ":e_worker, :e_hours, :e_price, :e_holiday, :e_night)";
    }
    return data::lookupIn(control, sql, QStringLiteral("cnt")).toLongLong() > 0;
}

// The look a save whose answer was lost leaves for when the server answers again.
data::LaterLook laterLook(qint64 id, const HouseholdEntry& e, const QDate& day, int shift) {
    // The lambda copies id, e, day and shift because it runs after addEntry has returned, on
    // whatever query is given once the server answers again.
    return [id, e, day, shift](data::Query& look) {
        const bool saved = entryThere(look, id, &e);
        const QString worker = data::lookupIn(look,
                                              "select fio from accounts_dep.person where id=" +
                                                  integer(e.worker),
                                              "fio")
                                   .toString()
                                   .trimmed();
        // For example "Запись хоз. работ <worker's name> за <day> (смена 2)", paired with whether
        // the row with exactly these values is in the table.
        return data::SettledWrite{QStringLiteral("%1 %2 за %3 (смена %4)")
                                      .arg(e.kind == AveragePiece
                                               ? QStringLiteral("Запись ср. сдельной")
                                               : QStringLiteral("Запись хоз. работ"),
                                           worker, data::text::date(day))
                                      .arg(shift),
                                  saved};
    };
}


// Input that does not fit is raised as a DbError before a key is drawn or any statement is built.
void requireFits(const HouseholdEntry& e) {
    const QString problem = checkEntry(e);
    if (!problem.isEmpty()) throw data::DbError(problem);
}

} // namespace

// Written gives an empty text, so callers can show a message only when one comes back; the three
// Lost values share data::lostText.
QString savedText(Saved saved, const ClosedMonth& closed, int dayHours) {
    switch (saved) {
    case Saved::Written:
        return {};
    case Saved::EntryChanged:
        return QStringLiteral("Позицию изменил другой пользователь, пока она была открыта у вас; "
                              "ничего не записано. Список перечитан: проверьте позицию и "
                              "повторите действие, если оно ещё нужно.");
    case Saved::LostSaved:
    case Saved::LostNotSaved:
    case Saved::LostUnknown:
        return data::lostText(saved);
    case Saved::EntryGone:
        return QStringLiteral("Позиция уже удалена другим пользователем!");
    case Saved::WorkerGone:
        return QStringLiteral("Работник удалён из списка другим пользователем! Выберите "
                              "работника заново.");
    case Saved::ClassGone:
        return QStringLiteral("Номенклатуры больше нет в классификаторе! Выберите её заново.");
    case Saved::DayOverfilled:
        // dayHours of -1 (not known) is passed on as it is.
        return dayOverfilledText(HoursField, dayHours);
    case Saved::MonthClosed:
        return closedMonthText(closed);
    }
    return {};
}

// These are the columns a change or deletion compares with the row as the list showed it; d_date
// and i_smena are among them although a change does not write them.
const QStringList SeenEntryFields{"id_p", "id_o",  "id_nom",    "d_date", "i_smena",
                                  "cnt",  "price", "i_holiday", "i_night"};

data::SeenRow seenEntry(const data::Query& list) {
    return data::SeenRow::of(list, SeenEntryFields);
}

QString entryDeletionQuestion(const data::Query& list) {
    QString day = data::text::date(list.asDate(QStringLiteral("d_date")));
    if (list.asInt(QStringLiteral("i_night")) != 0) day += QStringLiteral(", ночь");
    // For example: "Удалить позицию из списка?" followed by name — kind — (class) — day with ",
    // ночь" for a night entry, and the hours.
    return QStringLiteral("Удалить позицию из списка?\n%1 — %2 (%3) — %4, %5 ч")
        .arg(list.asText(QStringLiteral("fio")).trimmed(),
             list.asText(QStringLiteral("vid")).trimmed(),
             list.asText(QStringLiteral("s_caption")).trimmed(), day)
        .arg(list.asInt(QStringLiteral("cnt")));
}

// The row is read by id alone, with exactly the SeenEntryFields columns, so the result can be
// compared field by field with a row taken by seenEntry.
data::SeenRow currentEntry(data::Query& control, qint64 id) {
    data::ClosedOnExit closer{control};
    control.close();
    control.setSql("select " + SeenEntryFields.join(u',') +
                   " from accounts_dep.fatigue where id=" + integer(id));
    control.open();
    return data::SeenRow::of(control, SeenEntryFields);
}

// Holiday doubling comes before the night factor, though the product is the same either way: a
// norm of 100 on a night day off gives 200, then 240.0000.
double hourPrice(double normPrice, bool holiday, bool night) {
    double p = normPrice;
    if (holiday) p = p * 2;
    if (night) p = p * 1.2;
    return data::sql::round4(p);
}

// Checks run in order and the first failing one gives the message, so an entry missing its worker
// is reported as incomplete even if its hours are out of range too.
QString checkEntry(const HouseholdEntry& e) {
    if (e.worker <= 0 || e.productClass <= 0 || (e.kind != Household && e.kind != AveragePiece))
        return QStringLiteral("Все поля должны быть заполнены!");
    if (e.hours < 1) return QStringLiteral("Нужно завести количество!");
    if (e.hours > MaxDayHours) return hoursRangeText(HoursField, 1);
    // NaN and infinities are refused first, because a comparison involving NaN is false. Rounding
    // to 4 decimals mirrors what the column stores; numeric(15,4) leaves 11 digits before the
    // point, so any magnitude from 1e11 up cannot be stored.
    if (!std::isfinite(e.price) || std::fabs(data::sql::round4(e.price)) >= PriceLimit)
        return QStringLiteral("Цена: %1 р. за час вне допустимого диапазона!")
            .arg(data::sql::general(e.price));
    return {};
}

Saved addEntry(data::Query& control, const HouseholdEntry& e, const QDate& day, int shift,
               ClosedMonth* closed, int* dayHours, const QList<data::Query*>& shown) {
    data::requirePayRights();
    requireFits(e);
    // The key is fixed before the plan is built because the insert, the landed check and the later
    // look all name it.
    const qint64 id = newEntryId(control);
    const Cell cell = cellOf(e, day);
    bindEntry(control, e);
    control.setParam(QStringLiteral("e_day"), day);
    control.setParam(QStringLiteral("e_shift"), shift);
    // The engine calls this to tell whether the insert reached the database: the row with key id
    // and exactly these values.
    data::WritePlan plan(data::Landed([&] { return entryThere(control, id, &e); }));
    addInputChecks(plan, e, cell, 0);
    // The month and year columns are written as literal integers taken from day, next to the bound
    // day itself.
    addCells(plan, {cell}, {},
             {.part = data::WritePart::insert(
                  "accounts_dep.fatigue",
                  "id, id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, price, "
                  "i_holiday, i_night",
                  integer(id) + ", :e_class, :e_kind, :e_worker, :e_day, " + integer(day.month()) +
                      ", " + integer(day.year()) +
                      ", :e_shift, :e_hours, :e_price, :e_holiday, :e_night"),
              .deletes = false,
              .from = &control.connection()});
    // the key of the next entry, taken only when this one is written
    const QString nextKey = QStringLiteral("next_key");
    // Listed with no order, the taken key comes back in out.rows under nextKey for the session
    // fact below.
    plan.parts.push_back(data::WritePart::take(nextKey, TakeEntryId + " as id"));
    plan.listed.push_back({nextKey, {}});
    plan.lookLater = laterLook(id, e, day, shift);
    data::WriteOutcome out;
    const Saved saved = postSource(control, plan, Results, closed, dayHours, shown, &out);
    using S = data::WriteOutcome::Status;
    // If a key came back, the insert was written and the next save can use that key. If none came
    // back and the write is not LostSaved or LostUnknown, id was never stored and is kept again.
    // After LostSaved or LostUnknown, id may be in the table, so nothing is kept and the next save
    // draws a new key.
    if (const QList<QVariantMap> taken = out.rows.value(nextKey); !taken.isEmpty())
        control.connection().setSessionFact(NextEntryId, taken.first().value(QStringLiteral("id")));
    else if (out.status != S::LostSaved && out.status != S::LostUnknown)
        control.connection().setSessionFact(NextEntryId, id); // refused: its key is still free
    return saved;
}

Saved changeEntry(data::Query& control, qint64 id, const HouseholdEntry& e,
                  const data::SeenRow& seen, ClosedMonth* closed, int* dayHours,
                  const QList<data::Query*>& shown) {
    data::requirePayRights();
    requireFits(e);
    return withSeen<Saved>(
        control, id, seen, currentEntry, Saved::EntryGone, Saved::EntryChanged,
        [&](const data::SeenRow& as) {
            // the cell the entry leaves is the one seen: a row that is no longer so is refused
            const Cell held = cellSeen(as);
            // The day is taken from the row as seen, so the entry keeps its day; the rest of the
            // cell comes from the new values.
            const Cell cell = cellOf(e, held.day);
            std::vector<Cell> left;
            // When worker, kind or night flag change, the entry leaves its old cell and addCells
            // recomputes that cell too; when only hours, price or flags outside the cell change,
            // the same cell is rewritten alone.
            if (held.row != cell.row) left.push_back(held);
            bindEntry(control, e);
            data::WritePlan plan(data::Landed([&] { return entryThere(control, id, &e); }));
            // The row target carries the seen values, so the statement refuses the change as
            // EntryChanged or EntryGone if another copy altered or removed the row.
            plan.row = data::SeenTarget{EntryTable, id, {}, as};
            // The month of the entry's own day is the one checked for being closed.
            plan.months.emplace(held.day.year(), held.day.month());
            addInputChecks(plan, e, cell, id);
            addCells(plan, {cell}, left,
                     {.part = data::WritePart::update("accounts_dep.fatigue", EntryValues,
                                                      "id=" + integer(id)),
                      .replaced = "id=" + integer(id),
                      .deletes = false,
                      .from = &control.connection()});
            // No outcome is passed here: a change takes no new key, so there is no session fact to
            // update.
            return postSource(control, plan, Results, closed, dayHours, shown);
        });
}

// No dayHours is taken, since removing hours cannot overfill a cell.
Saved deleteEntry(data::Query& control, qint64 id, const data::SeenRow& seen,
                  ClosedMonth* closed, const QList<data::Query*>& shown) {
    data::requirePayRights();
    return withSeen<Saved>(
        control, id, seen, currentEntry, Saved::EntryGone, Saved::EntryChanged,
        [&](const data::SeenRow& as) {
            const Cell held = cellSeen(as);
            // A deletion counts as landed when no row with this id is left.
            data::WritePlan plan(data::Landed([&] { return !entryThere(control, id, nullptr); }));
            plan.row = data::SeenTarget{EntryTable, id, {}, as};
            plan.months.emplace(held.day.year(), held.day.month());
            // The deleted entry enters no cell and leaves only the one it sat in, which is
            // recomputed without it.
            addCells(plan, {}, {held},
                     {.part = data::WritePart::remove("accounts_dep.fatigue", "id=" + integer(id)),
                      .replaced = "id=" + integer(id),
                      .deletes = true,
                      .from = &control.connection()});
            return postSource(control, plan, Results, closed, nullptr, shown);
        });
}

// The count uses the same month, year and kind filter as the pricing update, so it tells how many
// rows a pricing would touch.
QString averageEntriesStatement(int year, int month) {
    return "select count(*) as cnt from accounts_dep.fatigue where i_mnth = " + integer(month) +
           " and i_year = " + integer(year) + " and id_o =7778";
}

int averageEntries(data::Query& control, int year, int month) {
    return int(
        data::lookupIn(control, averageEntriesStatement(year, month), "cnt").toLongLong());
}

AveragePricing priceAverageEntries(data::Query& control, int year, int month, Saved* refused,
                                   const QList<data::Query*>& shown) {
    data::requirePayRights();
    const QDate first(year, month, 1);
    // prices that match the month's records may be those of this write or of another: pricing
    // again is what makes sure
    data::WritePlan plan(data::Landed::cannotLook());
    plan.months = {{year, month}};
    // each entry priced comes back with its worker and class, to say what it got
    plan.parts = {
        data::WritePart::update(
            "accounts_dep.fatigue f",
            "price=coalesce((select case when coalesce(sum(s.time),0)::numeric(10,2)=0 then 0 "
            "else  coalesce(sum((s.kol_vo-s.brak)*(s.cena+s.cena*f.i_holiday))/sum(time),0)::"
            "numeric(10,2) end as price  from cmn_classifier.item i, accounts_dep.smena s, "
            "accounts_dep.izdel gas, accounts_dep.person p where i.id_level =2 and s.i_id = "
            "gas.id and gas.id_class_item =i.id  and s.data<" +
                data::sql::toDate(first.addMonths(1)) + " and s.data>=" + data::sql::toDate(first) +
                " and p.id=s.w_id and p.id=f.id_p and i.id=f.id_nom group by i.s_caption, i.id, "
                "p.id order by fio),0)",
            "i_mnth = " + integer(month) + " and i_year = " + integer(year) + " and id_o =7778",
            "f.id, f.price::float8 as price, coalesce((select trim(p.fio) from "
            "accounts_dep.person p where p.id=f.id_p), '') as fio, coalesce((select "
            "i.s_caption from cmn_classifier.item i where i.id=f.id_nom), '') as cls")
            .named("priced")};
    // Rows come back ordered by price first, which the grouping loop below depends on.
    plan.listed.push_back({QStringLiteral("priced"),
                           "price, " + data::sql::byName(QStringLiteral("fio")) + ", cls, id"});
    // The month's change is announced to other copies once, so their windows showing it read it
    // again.
    plan.announcements << data::announceOnce(
        data::monthAnnouncement(control.connection(), QStringLiteral("fatigue"), year, month));
    plan.alsoRead = shown;
    const data::WriteOutcome out = data::write(control, plan);
    // Any status other than MonthClosed that is not written is reported as LostUnknown, because
    // this plan cannot look later.
    if (refused)
        *refused = out.status == data::WriteOutcome::Status::MonthClosed ? Saved::MonthClosed
                   : out.written()                                        ? Saved::Written
                                                                          : Saved::LostUnknown;
    // A closed month goes on to return an empty pricing; any other status that is not written is
    // raised by requireWritten.
    if (out.status != data::WriteOutcome::Status::MonthClosed) data::requireWritten(out);
    AveragePricing pricing;
    for (const QVariantMap& entry : out.rows.value(QStringLiteral("priced"))) {
        const double price = entry.value(QStringLiteral("price")).toDouble();
        ++pricing.priced;
        // Equal prices are consecutive because of the ordering, so a new pair starts only when the
        // price differs: prices 0, 0, 12.5 give {0, 2} and {12.5, 1}.
        if (pricing.prices.empty() || pricing.prices.back().first != price)
            pricing.prices.emplace_back(price, 0);
        ++pricing.prices.back().second;
        // A price of 0 means the worker had no piece hours on that class in the month, so such
        // entries are named for the user.
        if (price == 0)
            pricing.unpaid << QStringLiteral("%1 (%2)").arg(
                entry.value(QStringLiteral("fio")).toString(),
                entry.value(QStringLiteral("cls")).toString());
    }
    return pricing;
}

QString averagePricingText(const AveragePricing& pricing, int year, int month) {
    // The month title is lowered to fit the middle of a sentence.
    const QString title = monthTitle(year, month).toLower();
    QStringList lines;
    lines << QStringLiteral("Пересчитаны цены %1 ср.сд. за %2:")
                 .arg(data::text::counted(pricing.priced, {"записи", "записей", "записей"}), title);
    for (const auto& [price, count] : pricing.prices)
        lines << QStringLiteral("%1 — %2 р./ч")
                     .arg(data::text::counted(count, {"запись", "записи", "записей"}),
                          data::text::money(price));
    // The line on zero prices appears only when some entry got 0.
    if (!pricing.unpaid.isEmpty())
        lines << QStringLiteral("Цена 0 — нет сдельных часов этого работника по этому классу "
                                "изделий за %1: %2.")
                     .arg(title, pricing.unpaid.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

} // namespace timesheet
