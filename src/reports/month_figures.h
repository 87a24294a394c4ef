// A month of the department as figures for its charts: per day the pieces and the money of
// the shift records, per worker the month's money, highest first. Read through the summary
// reports' own statement and kind filter, so the charts and "Отчет по рабочим" agree to the
// kopeck.
#pragma once

#include "reports/summary_reports.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace reports {

struct DayFigures {
    QDate day;
    double pieces = 0;  // good pieces (quantity less rejects)
    qint64 kopecks = 0; // what they pay
    bool off = false;   // a day off by the production calendar
};

struct WorkerFigures {
    QString name;
    qint64 kopecks = 0;
};

struct MonthFigures {
    int year = 0;
    int month = 0;
    QList<DayFigures> days;       // every day of the month, in order
    QList<WorkerFigures> workers; // those with records, the most money first (by name at a tie)
    qint64 kopecks() const;       // the month's money
};

// The records of the period per day and stage, through the tables and conditions of
// WorkersStatement; parameters data1 and data2.
extern const QString DayFiguresStatement;

// How the days off of a month are read, set by the program from the production calendar
// (which stands above the reports): the statement of the period's calendar rows, sent with the
// reports' statements, and which days those rows make off, from first to last. Without it,
// Saturdays and Sundays.
struct DaysOffReading {
    std::function<QString(const QDate& first, const QDate& last)> statement;
    std::function<QList<bool>(data::Query& rows, const QDate& first, const QDate& last)> take;
};
DaysOffReading& monthDaysOff();

// Reads the month's figures for a kind of product: the reports' two statements and the
// calendar's, sent together.
MonthFigures readMonth(data::Connection& connection, int year, int month, ProductKind kind);

// Roubles and kopecks of a kopeck count: "1234.50".
QString moneyText(qint64 kopecks);

} // namespace reports
