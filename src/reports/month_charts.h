// TForm34, the month's charts "Месяц в графиках (34)": the department's pieces and money per
// day (days off shaded) and the month's money per worker, the most first; printed through the
// preview (and from there saved as PDF) or saved as a PNG picture.
#pragma once

#include "report_engine/document.h"
#include "reports/month_figures.h"
#include "ui/form.h"

class QChart;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QSpinBox;

class TForm34 : public ui::Form {
    Q_OBJECT
public:
    explicit TForm34(QWidget* parent = nullptr);
    ~TForm34() override;

    QComboBox* ComboBox1;  // the month, "Январь" … "Декабрь"
    QSpinBox* SpinEdit1;   // the year
    QChartView* DayPieces; // "Штук за день"
    QChartView* DayMoney;  // "Сумма за день, р."
    QChartView* Workers;   // "Сумма за месяц по рабочим, р."
    QLabel* LabelTotals;   // the month's pieces and money
    QPushButton* Button1;  // "Печать…": the preview
    QPushButton* Button2;  // "PNG…"
    QPushButton* Button3;  // "Выход"
    QFileDialog* PngDialog;

    reports::ProductKind Kind = reports::ProductKind::All;
    reports::MonthFigures Figures; // what the charts show

    // Shows the month of day modally, for a kind of product.
    void ShowMonth(const QDate& day, reports::ProductKind kind);
    // Reads the chosen month and draws it.
    void Read();
    // The charts as one A4 landscape page with its title, for the preview and the PNG.
    report::Document document() const;
    // The page as a picture, pxPerMm pixels to a millimetre, on white.
    QImage pageImage(double pxPerMm) const;
    // "Пишет файл": false, after saying why, when it cannot be written.
    bool savePng(const QString& path) const;
    QString title() const; // "Месяц в графиках: Ноябрь 2026"

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitOnScreen();
    bool reading_ = false; // the month's boxes set from code: no reading per box
};

extern TForm34* Form34;
