/*
 * Finds where a product is used, then deletes the product, its operations, or both in one planned
 * write. productUse reads, through the control query's connection, how many operations use the
 * product. It also reads the product's shift records counted per month, the earliest closed month
 * among them, and the distinct worker, shift and date cells they fill. deleteProduct builds a plan
 * from that snapshot so that records changed since are refused rather than deleted, and maps the
 * write's outcome to a ProductDeletion. recordsText and deletionText turn the snapshot and the
 * result into messages for the user.
 */
#include "refdata/product_deletion.h"

#include "data/query.h"
#include "data/sql_text.h"
#include "data/texts.h"
#include "data/write_engine.h"
#include "timesheet/timesheet_month.h"

#include <QStringList>

namespace refdata {

using data::sql::integer;

namespace {

// Shared FROM and WHERE for a product's shift records, aliased s so that the conditions below can
// use s.w_id, s.smena and s.data.
QString records(qint64 product) {
    return QStringLiteral("from accounts_dep.smena s where s.i_id=") + integer(product);
}

// The records that are not among those read: a record added, moved or with its cell changed
// by another copy since then.
QString strayRecords(const ProductUse& use) {
    QStringList cells, months;
    for (const timesheet::Cell& c : use.cells)
        cells << QStringLiteral("(%1, %2, %3)")
                     .arg(c.row.worker)
                     .arg(c.row.shift)
                     .arg(data::sql::toDate(c.day));
    // Undated records, grouped as month 0, are left out of the month list. The null test on s.data
    // lets them through instead.
    for (const auto& [month, n] : use.recordsByMonth)
        if (month.second != 0) months << QStringLiteral("(%1, %2)").arg(month.first).arg(month.second);
    // An empty list becomes false. With no cells read, any record that has all three cell columns
    // set then counts as stray.
    const QString inCells = cells.isEmpty() ? QStringLiteral("false")
                                            : QStringLiteral("(s.w_id, s.smena, s.data) in (") +
                                                  cells.join(QStringLiteral(", ")) + u')';
    const QString inMonths =
        months.isEmpty() ? QStringLiteral("false")
                         : QStringLiteral("(extract(year from s.data)::int, extract(month from "
                                          "s.data)::int) in (") +
                               months.join(QStringLiteral(", ")) + u')';
    // The first count takes records with a full cell not among those read, or with a date in an
    // unread month; "is true" keeps a null comparison from counting. The second term adds the
    // difference between the current total and use.records. So a record added to an already read
    // cell, which the first count misses, still makes stray equal 1.
    return QStringLiteral("(select count(*) ") + records(use.product) +
           QStringLiteral(" and not ((s.w_id is null or s.smena is null or ") + inCells +
           QStringLiteral(") and (s.data is null or ") + inMonths +
           QStringLiteral(")) is true) + abs((select count(*) ") + records(use.product) +
           QStringLiteral(") - ") + integer(use.records) + u')';
}

} // namespace

ProductUse productUse(data::Query& control, qint64 product) {
    ProductUse use;
    use.product = product;
    // Both extra queries use control's connection. control is closed first because its SQL is
    // replaced.
    data::Query months(control.connection()), cells(control.connection());
    control.close();
    control.setSql(QStringLiteral("select count(*) as cnt from accounts_dep.oper where i_id=") +
                   integer(product));
    // Null dates are coalesced to year 0 and month 0. closed is non-null only when a closed_month
    // row matches the group's year and month.
    months.setSql(QStringLiteral("select coalesce(extract(year from s.data)::int, 0) as y, "
                                 "coalesce(extract(month from s.data)::int, 0) as m, count(*) as "
                                 "n, max(c.year) as closed from accounts_dep.smena s left join "
                                 "accounts_dep.closed_month c on c.year=extract(year from s.data) "
                                 "and c.month=extract(month from s.data) where s.i_id=") +
                  integer(product) + QStringLiteral(" group by 1, 2 order by 1, 2"));
    cells.setSql(QStringLiteral("select distinct s.w_id, s.smena, s.data ") + records(product) +
                 QStringLiteral(" and s.w_id is not null and s.smena is not null and s.data is "
                                "not null order by 1, 2, 3"));
    data::openTogether({&control, &months, &cells});
    data::ClosedOnExit closing{control};
    use.operations = control.asInt(QStringLiteral("cnt"));
    for (months.first(); !months.eof(); months.next()) {
        const std::pair<int, int> month{int(months.asInt(QStringLiteral("y"))),
                                        int(months.asInt(QStringLiteral("m")))};
        const qint64 n = months.asInt(QStringLiteral("n"));
        use.recordsByMonth.push_back({month, n});
        use.records += n;
        // Groups come sorted by year and month, so use.closed keeps the earliest closed month;
        // later ones leave it as it is.
        if (!months.isNull(QStringLiteral("closed")) && !use.closed.found())
            use.closed = {month.first, month.second};
    }
    // Only complete cells were read, so records lacking a worker, shift or date appear in the
    // month counts but not here.
    for (cells.first(); !cells.eof(); cells.next())
        use.cells.push_back(timesheet::Cell::shift(cells.asInt(QStringLiteral("w_id")),
                                                   int(cells.asInt(QStringLiteral("smena"))),
                                                   cells.asDate(QStringLiteral("data"))));
    return use;
}

QString recordsText(const ProductUse& use) {
    QStringList months;
    for (const auto& [month, n] : use.recordsByMonth) {
        QString title = month.second == 0 ? QStringLiteral("без даты")
                                          : timesheet::monthTitle(month.first, month.second);
        // Only the first letter is lowered, so each title reads naturally mid-sentence in the
        // joined list.
        title = title.left(1).toLower() + title.mid(1);
        months << title + QStringLiteral(" — ") + QString::number(n);
    }
    return data::text::counted(use.records, {"запись смены", "записи смен", "записей смен"}) +
           QStringLiteral(": ") + months.join(QStringLiteral(", "));
}

ProductDeletion deleteProduct(data::Query& control, const ProductUse& use, bool operations,
                              bool product, timesheet::ClosedMonth* closed) {
    const QString key = integer(use.product);
    // after a lost answer: the product gone, or else its operations
    const QString there =
        product
            ? QStringLiteral("select count(*) as cnt from cmn_gds_and_srv.gds_and_srv where id=")
            : QStringLiteral("select count(*) as cnt from accounts_dep.oper where i_id=");
    // The check given to Landed counts rows under the key. When both are deleted, only the
    // product's absence is checked.
    data::WritePlan plan(data::Landed([&] {
        return data::lookupIn(control, there + key, QStringLiteral("cnt")).toLongLong() == 0;
    }));
    // Only dated months enter plan.months, since month 0 stands for undated records.
    for (const auto& [month, n] : use.recordsByMonth)
        if (month.second != 0) plan.months.insert(month);
    // Norm rows are removed before operations. Their condition selects ids from the operations
    // table, which would find none once the product's operations were gone.
    if (operations)
        plan.parts = {data::WritePart::remove(
                          QStringLiteral("accounts_dep.norm"),
                          QStringLiteral("o_id in (select id from accounts_dep.oper where i_id=") +
                              key + u')'),
                      data::WritePart::remove(QStringLiteral("accounts_dep.oper"),
                                              QStringLiteral("i_id=") + key)};
    if (product) {
        plan.row = data::SeenTarget{QStringLiteral("cmn_gds_and_srv.gds_and_srv"), use.product,
                                    {}, {}};
        // its records before the months and cells, as a change of one of them takes them
        plan.rows = {{QStringLiteral("accounts_dep.smena"), QStringLiteral("i_id=") + key}};
        // stray, computed by strayRecords from the snapshot, is read alongside the write. Any
        // value above 0 refuses the whole write with RecordsChanged.
        plan.columns << strayRecords(use) + QStringLiteral(" as stray");
        plan.refusals = {{QStringLiteral("stray>0"), int(ProductDeletion::RecordsChanged)}};
        timesheet::addCells(plan, {}, use.cells,
                            {.part = data::WritePart::remove(QStringLiteral("accounts_dep.smena"),
                                                             QStringLiteral("i_id=") + key),
                             .replaced = QStringLiteral("i_id=") + key,
                             .deletes = true,
                             .from = &control.connection()});
        plan.parts.push_back(data::WritePart::remove(QStringLiteral("cmn_gds_and_srv.gds_and_srv"),
                                                     QStringLiteral("id=") + key));
    }
    // With neither flag set, the plan is empty and Deleted comes back without touching the
    // database; closed is then left unchanged.
    if (plan.parts.empty()) return ProductDeletion::Deleted;
    const data::WriteOutcome out = data::write(control, plan);
    // closed is filled only when the caller passes one.
    if (closed) *closed = out.closed;
    using D = ProductDeletion;
    // the product is not compared field by field: it is there or gone
    return data::valueOf<D>(out, {.written = D::Deleted,
                                  .gone = D::ProductGone,
                                  .changed = data::StatusValue<D>::impossible(),
                                  .monthClosed = D::MonthClosed,
                                  .lostSaved = D::Deleted,
                                  .lostNotSaved = D::LostNotDeleted,
                                  .lostUnknown = D::Lost});
}

QString deletionText(ProductDeletion result, const timesheet::ClosedMonth& closed) {
    // Deleted needs no message and gives an empty text. Lost falls out of the switch to the
    // unknown-outcome text, as would any value the switch does not list.
    switch (result) {
    case ProductDeletion::Deleted:
        return {};
    case ProductDeletion::MonthClosed:
        return QStringLiteral("Изделие не удалено: по нему есть записи смен за закрытый месяц. ") +
               timesheet::closedMonthText(closed);
    case ProductDeletion::ProductGone:
        return QStringLiteral("Изделие уже удалено другим пользователем.");
    case ProductDeletion::RecordsChanged:
        return QStringLiteral("Пока шло удаление, другой пользователь изменил записи смен по "
                              "изделию; ничего не удалено. Удалите изделие ещё раз.");
    case ProductDeletion::LostNotDeleted:
        return data::lostCommitText(data::LostCommit::NotSaved);
    case ProductDeletion::Lost:
        break;
    }
    return data::lostCommitText(data::LostCommit::Unknown);
}

} // namespace refdata
