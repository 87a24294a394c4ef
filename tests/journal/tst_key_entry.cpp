// The demo department's busiest day entered through the journal and the record editor by the
// keyboard alone, as the clerk types it from the foremen's sheets: every key counted, every
// record stored as typed.
#include "data/data_module.h"
#include "journal/journal_window.h"
#include "journal/record_editor.h"
#include "refdata/operations_list.h"
#include "refdata/workers_list.h"
#include "testdb.h"
#include "ui/dialogs.h"
#include "ui/input_check.h"
#include "windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

namespace {

// One record of the day as the sheet gives it.
struct SheetRecord {
    int shift;
    const char* worker;
    const char* mark;
    const char* kind;
    int quantity;
    int rejects;
    int hours;
    int colour;
};

// The records of the demo department's busiest day (24, in all four shifts), in the order
// the journal lists them.
const SheetRecord BusiestDay[] = {
    {1, "Зайцев А.А.", "ТЛ-500М", "Зачистка швов", 41, 0, 4, 0},
    {1, "Калинин Р.Ю.", "ШК-400", "Покраска порошковая", 26, 0, 6, 1},
    {1, "Кузнецов Н.Н.", "ВР-700", "Упаковка", 29, 0, 8, 0},
    {1, "Новикова Е.С.", "ВР-500М", "Резка", 29, 0, 7, 0},
    {1, "Романов С.П.", "ТЛ-1100М", "Гибка", 16, 0, 4, 0},
    {1, "Тарасов О.В.", "СФ-600У", "Резка", 16, 0, 6, 0},
    {1, "Фролов Т.С.", "ВР-700", "Резка", 37, 1, 5, 0},
    {2, "Абрамов А.В.", "ШК-1200У", "Сборка", 17, 0, 4, 0},
    {2, "Герасимова Т.А.", "ТЛ-500М", "Покраска", 19, 0, 5, 9003},
    {2, "Лебедев Г.Ф.", "ВР-400", "Сверловка", 9, 0, 5, 0},
    {2, "Морозов К.А.", "СФ-1300", "Сборка", 29, 0, 5, 0},
    {2, "Соколов Н.А.", "ШК-1200У", "Сборка", 13, 0, 8, 0},
    {2, "Тимофеев Б.Г.", "СТ-600У", "Зачистка швов", 39, 0, 5, 0},
    {2, "Яковлев Э.Н.", "ШК-1200У", "Зачистка швов", 7, 0, 4, 0},
    {3, "Белов С.Н.", "СТ-700", "Покраска порошковая", 18, 0, 4, 1},
    {3, "Громов Д.С.", "ШК-1300", "Зачистка швов", 32, 0, 6, 0},
    {3, "Ильина О.Г.", "ОГ-1100М", "Гибка", 9, 1, 7, 0},
    {3, "Козлова М.Д.", "ОГ-900У", "Сверловка", 40, 0, 7, 0},
    {3, "Попов И.И.", "СФ-600У", "Покраска порошковая", 10, 0, 6, 1},
    {3, "Сергеев А.Л.", "ОГ-500М", "Сварка", 7, 0, 5, 0},
    {3, "Филиппова Г.Е.", "СФ-700", "Сварка", 29, 0, 7, 0},
    {4, "Громов Д.С.", "СФ-700", "Покраска", 26, 1, 3, 1015},
    {4, "Зайцев А.А.", "ВР-1300", "Упаковка", 19, 0, 4, 0},
    {4, "Яковлев Э.Н.", "ВР-500М", "Покраска порошковая", 29, 0, 2, 5012},
};

// The keys the day took before the boxes picked by number: the editor opened with the focus
// on the worker's "...", each list opened by Enter on its "...", the focus back on the worker's
// "..." after each list, "Брак" between "Кол-во" and "Время".
constexpr int KeysBefore = 602;

} // namespace

class KeyEntryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void busiestDay_data();
    void busiestDay();

private:
    // The journal shown as the login shows it, the user's keys in it.
    void inJournal(ui::Script& script, fixture::Keyboard& kb, const std::function<void()>& action);
    // Moves the journal to the shift by the keyboard: back to the shift buttons, then the
    // arrow keys.
    void chooseShift(fixture::Keyboard& kb, int shift);
    // The records stored for the journal's day, one line each, and what the sheet asked for.
    QStringList stored() const;
    QStringList expected() const;

    QDate day_;
    bool dayOff_ = false;
};

void KeyEntryTest::initTestCase() {
    fixture::createDatabase();
    // the demo department without its records: the day is typed afresh
    fixture::execFile("sql/demo.sql");
    fixture::exec("delete from accounts_dep.smena; delete from accounts_dep.fatigue; "
                  "delete from accounts_dep.h_tabel;");
    QCOMPARE(fixture::startProgram(), QStringList());
    ui::setToday(QDate::currentDate());
}

void KeyEntryTest::cleanupTestCase() {
    fixture::endProgram();
}

void KeyEntryTest::inJournal(ui::Script& script, fixture::Keyboard& kb,
                             const std::function<void()>& action) {
    script.onModal(Form1, [&] {
        kb.in(Form1, [&] {
            day_ = Form1->DateT->date();
            dayOff_ = Form1->CBox1->isChecked();
            action();
        });
        Form1->closeForm();
    });
    ui::showModal(Form1);
}

void KeyEntryTest::chooseShift(fixture::Keyboard& kb, int shift) {
    QRadioButton* buttons[] = {Form1->RadioButton1, Form1->RadioButton2, Form1->RadioButton3,
                               Form1->RadioButton4};
    for (int i = 0; i < 20 && !qobject_cast<QRadioButton*>(kb.focused()); ++i)
        kb.press(Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(qobject_cast<QRadioButton*>(kb.focused()));
    while (Form1->CurShift != shift) {
        const int before = Form1->CurShift;
        kb.press(Form1->CurShift < shift ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY(Form1->CurShift != before);
    }
    QVERIFY(buttons[shift - 1]->isChecked());
}

QStringList KeyEntryTest::stored() const {
    return fixture::scalar(
               QString("select string_agg(concat_ws(' ', s.smena, p.fio, g.marka, v.vid, s.kol_vo, "
                       "s.brak, s.time, s.color, s.cena), '|' order by s.smena, p.fio, "
                       "s.color) from accounts_dep.smena s join accounts_dep.person p on "
                       "p.id=s.w_id join accounts_dep.izdel g on g.id=s.i_id join "
                       "accounts_dep.oper o on o.id=s.o_id join accounts_dep.vid_oper v on "
                       "v.id=o.vid where s.data='%1' and s.ok='no'")
                   .arg(day_.toString(Qt::ISODate)))
        .split('|');
}

QStringList KeyEntryTest::expected() const {
    QStringList lines;
    for (const SheetRecord& r : BusiestDay) {
        // the price the operation pick gives on the journal's day and the record's shift
        const QString price = fixture::scalar(
            QString("select (round((min(n.price) * %1 * %2)::numeric, 4))::float8 "
                    "from accounts_dep.norm n join accounts_dep.oper o on o.id=n.o_id "
                    "join accounts_dep.izdel g on g.id=o.i_id join accounts_dep.vid_oper v "
                    "on v.id=o.vid where g.marka='%3' and v.vid='%4'")
                .arg(dayOff_ ? 2 : 1)
                .arg(r.shift == 3   ? "1.2"
                     : r.shift == 4 ? "1.5"
                                    : "1")
                .arg(QString::fromUtf8(r.mark), QString::fromUtf8(r.kind)));
        lines << QStringList{QString::number(r.shift),
                             QString::fromUtf8(r.worker),
                             QString::fromUtf8(r.mark),
                             QString::fromUtf8(r.kind),
                             QString::number(r.quantity),
                             QString::number(r.rejects),
                             QString::number(r.hours),
                             QString::number(r.colour),
                             price}
                     .join(' ');
    }
    return lines;
}

void KeyEntryTest::busiestDay_data() {
    QTest::addColumn<bool>("numbers");
    QTest::newRow("by the lists") << false;
    QTest::newRow("by numbers") << true;
}

// The day through "Добавить" and "Запись": the worker and the operation found in their lists
// (F4) by the first letters of the name and the mark, or picked by the personnel number and
// the operation's code from the sheet; then the numbers, each box reached by Tab.
void KeyEntryTest::busiestDay() {
    QFETCH(bool, numbers);
    fixture::exec("delete from accounts_dep.smena; delete from accounts_dep.h_tabel;");
    ui::Script s;
    fixture::Keyboard kb;
    const auto tabTo = [&](QWidget* box) {
        for (int n = 0; n < 12 && kb.focused() != box; ++n)
            kb.press(Qt::Key_Tab);
        QCOMPARE(kb.focused(), box);
    };
    inJournal(s, kb, [&] {
        for (const SheetRecord& r : BusiestDay) {
            if (Form1->CurShift != r.shift) chooseShift(kb, r.shift);
            const QString name = QString::fromUtf8(r.worker);
            const QString mark = QString::fromUtf8(r.mark);
            const QString kind = QString::fromUtf8(r.kind);
            s.onModal(Form11, [&] {
                kb.in(Form11, [&] {
                    QCOMPARE(kb.focused(), Form11->Edit1);
                    if (numbers) {
                        kb.type(fixture::scalar(
                            QString("select id from accounts_dep.person where fio='%1'")
                                .arg(name)));
                        kb.press(Qt::Key_Return);
                    } else {
                        // his name's first letters until the list stands on him
                        s.onModal(Form5, [&] {
                            kb.in(Form5, [&] {
                                data::Query& q = DataModule6->Workers;
                                for (int n = 0;
                                     n < name.size() && q.asText("fio").trimmed() != name; ++n)
                                    kb.type(name.mid(n, 1));
                                QCOMPARE(q.asText("fio").trimmed(), name);
                                kb.press(Qt::Key_Return);
                            });
                        });
                        kb.press(Qt::Key_F4);
                    }
                    QCOMPARE(Form11->Edit1->text(), name);
                    QCOMPARE(kb.focused(), Form11->Edit2);
                    if (numbers) {
                        kb.type(fixture::scalar(
                            QString("select o.id from accounts_dep.oper o join accounts_dep.izdel "
                                    "g on g.id=o.i_id join accounts_dep.vid_oper v on v.id=o.vid "
                                    "where g.marka='%1' and v.vid='%2'")
                                .arg(mark, kind)));
                        kb.press(Qt::Key_Return);
                    } else {
                        // the mark's first letters, then down to the kind
                        s.onModal(Form4, [&] {
                            kb.in(Form4, [&] {
                                data::Query& q = DataModule6->Oper;
                                for (int n = 0;
                                     n < mark.size() && q.asText("marka").trimmed() != mark; ++n)
                                    kb.type(mark.mid(n, 1));
                                for (int n = 0; n < 20 && (q.asText("marka").trimmed() != mark ||
                                                           q.asText("vid").trimmed() != kind);
                                     ++n)
                                    kb.press(Qt::Key_Down);
                                QCOMPARE(q.asText("vid").trimmed(), kind);
                                kb.press(Qt::Key_Return);
                            });
                        });
                        kb.press(Qt::Key_F4);
                    }
                    QVERIFY(Form11->Edit2->text().startsWith(mark + "; " + kind + "; "));
                    QCOMPARE(kb.focused(), Form11->Edit3);
                    kb.type(QString::number(r.quantity));
                    tabTo(Form11->Edit6);
                    kb.type(QString::number(r.hours));
                    if (r.colour) {
                        tabTo(Form11->Edit5);
                        kb.type(QString::number(r.colour));
                    }
                    if (r.rejects) {
                        tabTo(Form11->Edit4);
                        kb.type(QString::number(r.rejects));
                    }
                    kb.press(Qt::Key_Return);
                    QVERIFY2(!Form11->isVisible(), qPrintable(s.texts().join(" | ")));
                });
            });
            kb.press(Qt::Key_Insert);
            if (QTest::currentTestFailed()) return;
        }
    });
    QCOMPARE(s.texts(), QStringList());
    QStringList want = expected();
    want.sort();
    QStringList got = stored();
    got.sort();
    QCOMPARE(got, want);
    qInfo("keys for the %d records: %d", int(std::size(BusiestDay)), kb.keys);
    // the lists as before, with less going to and fro; by numbers at most 60 % of before
    QVERIFY2(numbers ? kb.keys * 10 <= KeysBefore * 6 : kb.keys < KeysBefore,
             qPrintable(QString::number(kb.keys)));
}

QTEST_MAIN(KeyEntryTest)
#include "tst_key_entry.moc"
