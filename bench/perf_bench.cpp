// Where a clerk waits, each figure beside its floor measured in the same run. Run under
// QT_QPA_PLATFORM=offscreen on a database made by bench/make_big_db.sh:
//   perf_bench journal DB [runs]   a day's journal (the four shift statements) on 20 days,
//                                  through the journal window vs the same statements in psql
//   perf_bench save DB [saves]     saves through the record editor on a busy day vs an insert
//                                  and a timesheet upsert in psql (on a copy of DB)
//   perf_bench export [runs]       100,000 rows x 5 cells through the export component vs
//                                  the same cells written by libxlsxwriter directly
#include "timing.h"

#include "app/app.h"
#include "bench_psql.h"
#include "data/data_module.h"
#include "data/sql_text.h"
#include "journal/journal_window.h"
#include "journal/record_editor.h"
#include "reports/excel.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <string>
#include <xlsxwriter.h>

namespace {

using bench::psql;

using bench::median;
using bench::printTimes;

// Processor time this process has used, in milliseconds: the client's own share of a wait,
// which other builds on the machine stretch less than the wall clock.
double cpuMs() {
    // CLOCK_PROCESS_CPUTIME_ID counts the processor time of every thread of this process, so work
    // done on helper threads is included too.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Seconds and nanoseconds are both turned into milliseconds and added: 2 s and 500000 ns give
    // 2000.5 ms. Callers only subtract two readings, so where the clock starts does not matter.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The "Time: x ms" lines psql's \timing prints, in order.
std::vector<double> psqlTimes(const QString& output) {
    // Static, so the pattern is compiled once for all calls. MultilineOption lets ^ match at the
    // start of each line, so "Time: 1.234 ms" yields 1.234 wherever that line falls in the output.
    static const QRegularExpression line(QStringLiteral("^Time: ([0-9.]+) ms"),
                                         QRegularExpression::MultilineOption);
    std::vector<double> ms;
    // globalMatch returns matches in text order, which is the order the statements ran, so callers
    // pair the k-th time with the k-th statement.
    for (auto it = line.globalMatch(output); it.hasNext();)
        ms.push_back(it.next().captured(1).toDouble());
    return ms;
}

// Statement text with its parameters written in as literals.
QString inlined(const data::Query& q) {
    QStringList names;
    // positional turns the named parameters into $1..$n; names[k - 1] is then read as the name
    // behind $k.
    QString sql = data::Params::positional(q.sql(), names);
    // from the last, so that $1 is not taken for the start of $10
    for (qsizetype k = names.size(); k >= 1; --k) {
        // Dates and date-times become quoted yyyy-MM-dd, so a date-time keeps only its day. Any
        // other value, numbers included, is quoted as escaped text, and PostgreSQL casts that
        // literal to the type its place needs.
        const QVariant v = q.param(names[k - 1]);
        const QString literal =
            v.typeId() == QMetaType::QDateTime ? "'" + v.toDateTime().toString("yyyy-MM-dd") + "'"
            : v.typeId() == QMetaType::QDate   ? "'" + v.toDate().toString("yyyy-MM-dd") + "'"
                                               : "'" + data::sql::escaped(v.toString()) + "'";
        // QString::replace rewrites every occurrence. Going upward, replacing $1 would also
        // rewrite the head of $10 into the first value followed by 0.
        sql.replace(QStringLiteral("$%1").arg(k), literal);
    }
    return sql;
}

void startProgram(QApplication& application, const QString& db) {
    app::setupApplication(application);
    ui::Script script;
    app::createForms({db, QStringLiteral("127.0.0.1")});
    if (app::terminationRequested())
        qFatal("The program ended at start: %s", qPrintable(script.texts().join(" | ")));
    // Instead of driving the login window, the access code and the shift statements' "ok"
    // parameter are set directly, so the journal's day can be read right away.
    Form1->UserText = QStringLiteral("7093");
    for (int shift = 1; shift <= 4; ++shift) // as the login sets them
        DataModule6->smenaQuery(shift).setParam("ok", QStringLiteral("ta"));
}

// 20 days over the last two years: every 37th day back from today, so that each day of
// the week comes up, weekends with their few records among them.
QList<QDate> benchDays() {
    QList<QDate> days;
    for (int k = 0; k < 20; ++k)
        days << QDate::currentDate().addDays(-37 * k);
    return days;
}

// Each run steps the journal window through the 20 days and times each change, both on the wall
// clock and in processor time. It also collects the four shift statements, with their parameters
// inlined, into one psql script and runs it once under \timing.
int journalDay(QApplication& application, const QString& db, int runs) {
    startProgram(application, db);
    const QList<QDate> days = benchDays();
    std::vector<double> ours, cpu, floor;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        // Query rows go to /dev/null, so they are not printed and the output is searched only for
        // the Time lines.
        QString script = QStringLiteral("\\o /dev/null\n\\timing on\n");
        for (const QDate& day : days) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuMs();
            Form1->DateT->setDate(day);
            Form1->DateTCloseUp();
            // The wall time covers all of DateTCloseUp, that is, the statements plus whatever the
            // window does with their rows.
            ours.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(cpuMs() - cpu0);
            for (int shift = 1; shift <= 4; ++shift) {
                const data::Query& q = DataModule6->smenaQuery(shift);
                // The rows are counted in the first run only, since every run reads the same 20
                // days.
                if (run == 0) rows += q.recordCount();
                // The text is taken after DateTCloseUp, so its parameters hold the day just shown.
                script += inlined(q) + ";\n";
            }
        }
        const std::vector<double> each = psqlTimes(psql(db, {}, script));
        // There are four statements a day, so 20 days must give 80 times. Any other count would
        // pair times with the wrong days.
        if (each.size() != size_t(days.size()) * 4) qFatal("psql gave %zu times", each.size());
        // Each group of four consecutive times is one day, in the order of days. Their sum matches
        // the single wall-clock figure that ours holds for that day.
        for (size_t i = 0; i < each.size(); i += 4)
            floor.push_back(each[i] + each[i + 1] + each[i + 2] + each[i + 3]);
    }
    std::printf("%lld days, %d records listed in all, %d runs\n", qlonglong(days.size()), rows,
                runs);
    printTimes("day's journal, journal window", ours);
    printTimes("  of it the client's processor time", cpu);
    printTimes("the same four statements in psql", floor);
    // For example, medians of 30 ms and 12 ms print 2.50.
    std::printf("ratio of medians %.2f\n", median(ours) / median(floor));
    return 0;
}

int save(QApplication& application, const QString& db, int saves) {
    // the saves write: they go to a copy that is dropped afterwards
    const QString copy = db + QStringLiteral("_save");
    // Run from the postgres database, because a database cannot be dropped while connected to it,
    // and a template must have no other sessions while it is copied.
    psql("postgres", {},
         QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\n"
                        "CREATE DATABASE %1 TEMPLATE %2;\n")
             .arg(copy, db));
    // a busy weekday, and operations that have no record on it yet
    const QString found =
        psql(copy, {},
             QStringLiteral("\\pset tuples_only on\n\\pset format unaligned\n"
                            "select max(data) from accounts_dep.smena where data < current_date "
                            "and extract(isodow from data) < 6;\n"));
    // With tuples_only and unaligned output, psql prints only the bare yyyy-MM-dd value. A null
    // max prints an empty line, which gives an invalid date and stops the run.
    const QDate day = QDate::fromString(found.trimmed(), Qt::ISODate);
    if (!day.isValid()) qFatal("no weekday in %s", qPrintable(db));
    // Each line reads "id i_id", ordered by id, at most one per save. Kinds whose name holds
    // КРАСКА in any case are left out, and so are operations without a norm.
    const QStringList ops =
        psql(copy, {},
             QStringLiteral("\\pset tuples_only on\n\\pset format unaligned\n"
                            "select o.id || ' ' || o.i_id from accounts_dep.oper o "
                            "join accounts_dep.vid_oper v on v.id = o.vid "
                            "where upper(v.vid) not like '%КРАСКА%' and o.id not in "
                            "(select o_id from accounts_dep.smena where data = '%1') "
                            "and exists (select 1 from accounts_dep.norm where o_id = o.id) "
                            "order by o.id limit %2;\n")
                 .arg(day.toString(Qt::ISODate))
                 .arg(saves))
            .split(u'\n', Qt::SkipEmptyParts);
    // Each save takes an operation of its own, so fewer operations than saves cannot be run.
    if (ops.size() < saves) qFatal("only %lld free operations", qlonglong(ops.size()));
    // workers whose shift 1 of the day holds no hours yet: two saves of 8 h each fit the cell
    const QStringList workers =
        psql(copy, {},
             QStringLiteral("\\pset tuples_only on\n\\pset format unaligned\n"
                            "select id from accounts_dep.person p where not exists (select 1 "
                            "from accounts_dep.smena s where s.w_id = p.id and s.smena = 1 and "
                            "s.data = '%1') order by id limit 100;\n")
                 .arg(day.toString(Qt::ISODate)))
            .split(u'\n', Qt::SkipEmptyParts);
    // Workers are reused in turn through i % workers.size(), two saves at most each. So 200 saves
    // need 100 workers, exactly the query's limit.
    if (workers.size() * 2 < saves) qFatal("only %lld free workers", qlonglong(workers.size()));

    startProgram(application, copy);
    Form1->DateT->setDate(day);
    Form1->DateTCloseUp();
    // The day and shift are chosen before any editor opens, so every save lands in that day's
    // shift-1 list.
    Form1->RadioButton1Click();
    std::vector<double> ours, cpu;
    int refused = 0;
    for (int i = 0; i < saves; ++i) {
        const QStringList op = ops[i].split(u' ');
        // A fresh Script for each save, so its texts hold only that save's messages. Any message
        // at all counts the save as refused.
        ui::Script s;
        // This action runs inside Form1->Button1Click below. Only the editor's Button1Click is
        // timed, not the filling of its fields.
        s.onModal(Form11, [&] {
            TForm11* f = Form11;
            f->Edit1->setText(QStringLiteral("Работник"));
            f->WorkerId = workers[i % workers.size()].toInt();
            f->Edit2->setText(QStringLiteral("К1-101; Сварка; Заготовки"));
            f->OperId = op[0].toInt();
            f->ProductId = op[1].toInt();
            f->Price = 12.5;
            f->updateColourBox();
            // The quantity cycles through 10..39 with i.
            f->Edit3->setText(QString::number(10 + i % 30));
            f->Edit4->setText(QStringLiteral("0"));
            f->Edit6->setText(QStringLiteral("8"));
            f->DTimeP->setDate(day);
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuMs();
            f->Button1Click();
            ours.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(cpuMs() - cpu0);
        });
        Form1->Button1Click();
        refused += s.texts().isEmpty() ? 0 : 1;
    }

    // the floor: the record's insert and its timesheet cell's upsert, one statement each
    const QString dayText = day.toString(Qt::ISODate);
    QString script = QStringLiteral("\\o /dev/null\n\\timing on\n");
    for (int i = 0; i < saves; ++i) {
        // The floor picks its own worker ids, 2, 5, … 299, from i % 100, independent of the
        // workers list above.
        const int worker = 2 + 3 * (i % 100);
        const QStringList op = ops[i].split(u' ');
        script += QStringLiteral(
                      "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, "
                      "smena, color, time, vvod, ok, prize, id_doc, id_doc_item, f_gds_qty_use, "
                      "id_gds_use, id_cons_use) values(%1, %2, %3, 12.5, %4, 0, '%5', 2, 0, 8, "
                      "current_date, 'no', 0, 0, 0, 0, 0, 0);\n")
                      .arg(worker)
                      .arg(op[1], op[0])
                      .arg(10 + i % 30)
                      .arg(dayText);
        // The update adds 8 to the day's column, such as d15 on the 15th, in the worker's row for
        // that month. Because of returning 1, the insert runs only when no row was updated.
        script +=
            QStringLiteral("with u as (update accounts_dep.h_tabel set d%1 = coalesce(d%1, 0) "
                           "+ 8 where w_id = %2 and smena = 2 and month = %3 and year = %4 "
                           "returning 1) insert into accounts_dep.h_tabel(w_id, smena, month, "
                           "year, d%1) select %2, 2, %3, %4, 8 where not exists "
                           "(select 1 from u);\n")
                .arg(day.day())
                .arg(worker)
                .arg(day.month())
                .arg(day.year());
    }
    const std::vector<double> each = psqlTimes(psql(copy, {}, script));
    std::vector<double> floor;
    // Times are taken in pairs, insert then upsert. The i + 1 bound drops an unpaired last time.
    for (size_t i = 0; i + 1 < each.size(); i += 2)
        floor.push_back(each[i] + each[i + 1]);

    std::printf("%d saves on %s, shift 1 (%d records listed after them), %d refused\n", saves,
                qPrintable(day.toString("dd.MM.yyyy")), DataModule6->Smena1.recordCount(), refused);
    printTimes("save through the record editor", ours);
    printTimes("  of it the client's processor time", cpu);
    printTimes("insert + upsert in psql", floor);
    std::printf("ratio of medians %.2f\n", median(ours) / median(floor));
    DataModule6->ADO_DB.close(); // before the copy is dropped
    psql("postgres", {}, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\n").arg(copy));
    // A nonzero exit tells a calling script that at least one save was refused.
    return refused == 0 ? 0 : 1;
}

// The cells of an operations-like list: mark, kind, price, stage, quantity.
struct ExportRows {
    static constexpr int Rows = 100000;
    static constexpr int Columns = 5;
    QStringList header{"Марка изделия", "Вид операции", "Цена", "Вид", "Кол-во"};
    // Stored row-major: the cell at row r, column c is texts[r * 5 + c].
    std::vector<QString> texts; // row by row
    ExportRows() {
        const char* kinds[] = {"Резка", "Сварка", "Покраска порошковая", "Сборка", "Упаковка"};
        texts.reserve(size_t(Rows) * Columns);
        for (int r = 0; r < Rows; ++r) {
            // For example, r = 23 gives К4-103.
            texts.push_back(QStringLiteral("К%1-%2").arg(1 + r % 10).arg(100 + r % 20));
            texts.push_back(QString::fromUtf8(kinds[r % 5]));
            // For r = 23: 23 * 37 = 851, so the price is 15 + 8.51 = 23.51. With 'g' and 15 digits
            // the text keeps every digit the division gives.
            texts.push_back(QString::number(15 + (r * 37 % 12000) / 100.0, 'g', 15));
            // Rows 0, 3, 6, … take Готовая продукция, the rest Заготовки.
            texts.push_back(r % 3 ? QStringLiteral("Заготовки")
                                  : QStringLiteral("Готовая продукция"));
            texts.push_back(QString::number(r % 500));
        }
    }
};

double exportOurs(const ExportRows& rows) {
    QElapsedTimer t;
    t.start();
    // A negative return from ExcelOpen is taken as failure.
    if (ExcelOpen(QString(), QStringLiteral("Проба")) < 0) qFatal("cannot open a workbook");
    for (int c = 0; c < ExportRows::Columns; ++c)
        ExcelWriteCellFormatted(1, c + 1, 1, rows.header[c], false, true, true);
    size_t i = 0;
    for (int r = 0; r < ExportRows::Rows; ++r)
        for (int c = 0; c < ExportRows::Columns; ++c)
            ExcelWriteCell(1, c + 1, r + 2, rows.texts[i++]);
    // The timer covers this last call too. With the opener set in exportBench, the path it is
    // handed is removed rather than opened.
    ExcelSetVisible(true);
    return t.nsecsElapsed() / 1e6;
}

// libxlsxwriter alone, with every value ready in the form it takes.
double exportRaw(const ExportRows& rows, const QString& path) {
    std::vector<std::string> strings;
    std::vector<double> numbers;
    strings.reserve(size_t(ExportRows::Rows) * 3);
    numbers.reserve(size_t(ExportRows::Rows) * 2);
    // Columns 2 and 4, price and quantity, become numbers, and the other three stay strings, hence
    // the reserves of three and two per row. All of this happens before the timer starts.
    for (size_t i = 0; i < rows.texts.size(); ++i) {
        const int c = int(i % ExportRows::Columns);
        if (c == 2 || c == 4)
            numbers.push_back(rows.texts[i].toDouble());
        else
            strings.push_back(rows.texts[i].toStdString());
    }
    std::vector<std::string> header;
    for (const QString& h : rows.header)
        header.push_back(h.toStdString());

    QElapsedTimer t;
    t.start();
    lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Лист1");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // libxlsxwriter counts from 0, so the header is row 0 and data goes from row 1, the same cells
    // the component fills.
    for (int c = 0; c < ExportRows::Columns; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c].c_str(), bold);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 20, nullptr);
    }
    size_t s = 0, n = 0;
    for (int r = 0; r < ExportRows::Rows; ++r)
        for (int c = 0; c < ExportRows::Columns; ++c) {
            if (c == 2 || c == 4)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), numbers[n++],
                                       nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), strings[s++].c_str(),
                                       nullptr);
        }
    // workbook_close writes the file and frees the workbook, so the time includes writing to disk.
    if (workbook_close(book) != LXW_NO_ERROR) qFatal("libxlsxwriter failed");
    return t.nsecsElapsed() / 1e6;
}

int exportBench(int runs) {
    // The temporary folder and whatever is left in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    reports::setExportFolder(dir.path());
    // Exports land in the temporary folder. The opener deletes each file instead of showing it,
    // and returns whether the removal worked.
    reports::setFileOpener([](const QString& path) { return QFile::remove(path); });
    const ExportRows rows;
    std::vector<double> ours, raw;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(exportOurs(rows));
        // The same path every run. It is removed after each run, so each run writes a new file.
        const QString path = dir.filePath("raw.xlsx");
        raw.push_back(exportRaw(rows, path));
        QFile::remove(path);
    }
    std::printf("%d rows x %d cells, %d runs\n", ExportRows::Rows, ExportRows::Columns, runs);
    printTimes("export component", ours);
    printTimes("libxlsxwriter alone", raw);
    std::printf("ratio of medians %.2f\n", median(ours) / median(raw));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The export mode needs no database. std::max turns 0, which atoi returns for text that is not
    // a number, into 1 run.
    if (mode == "export") return exportBench(argc > 2 ? std::max(1, atoi(argv[2])) : 7);
    // With no DB argument, tabel_big is used. The journal mode then defaults to 5 runs and save to
    // 200 saves.
    const QString db = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("tabel_big");
    if (mode == "journal")
        return journalDay(application, db, argc > 3 ? std::max(1, atoi(argv[3])) : 5);
    if (mode == "save") return save(application, db, argc > 3 ? std::max(1, atoi(argv[3])) : 200);
    // Any other mode prints the usage and returns 2.
    std::fprintf(stderr, "usage: perf_bench journal|save DB [n] | export [runs]\n");
    return 2;
}
