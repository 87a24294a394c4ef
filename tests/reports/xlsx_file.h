// Reads back what an .xlsx file holds on its first sheet: cell values, whether a cell is a
// number, bold or set to text, its number format, and column widths.
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtTest>

namespace xlsx {

// One cell as read back from the first sheet; read fills every field from the cell's c and v
// elements and from the style tables of styles.xml.
struct Cell {
    QString value;
    bool number = false; // stored as a number, not as a text
    bool bold = false;
    bool textFormat = false; // number format "@"
    QString format;          // its number format's code: "General", "#,##0.00", "0", "@"…
};

struct Sheet {
    QMap<QString, Cell> cells; // by reference, "A1"
    QMap<int, double> widths;  // custom column widths by column (1-based)
    // A reference with no written cell gives an empty string, because QMap::value returns a
    // default Cell.
    QString value(const QString& ref) const { return cells.value(ref).value; }
    // The values of one row from column A on, up to its last written cell.
    QStringList row(int r) const {
        // Cells come in key order, so "AG7" comes before "B7"; placing each value by its column
        // index makes that order irrelevant.
        QStringList out;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            QString letters = it.key();
            letters.remove(QRegularExpression(QStringLiteral("[0-9]")));
            // The digits after the letters are the row number; for "AG7" the letters are "AG" and
            // the row is 7.
            if (it.key().mid(letters.size()).toInt() != r) continue;
            int col = 0;
            // Base-26 column from the letters: "AG" gives 1*26 + 7 = 33, so out grows to 33
            // entries and out[32] takes the value; gaps between written cells stay empty strings.
            for (QChar c : letters)
                col = col * 26 + (c.unicode() - 'A' + 1);
            while (out.size() < col)
                out << QString();
            out[col - 1] = it.value().value;
        }
        return out;
    }
    // The highest row number among the written cells; 0 when the sheet has no cells.
    int rows() const {
        int n = 0;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            QString digits = it.key();
            digits.remove(QRegularExpression(QStringLiteral("[A-Z]")));
            n = qMax(n, digits.toInt());
        }
        return n;
    }
};

// Pipes one zip entry to stdout through the external unzip command.
inline QByteArray part(const QString& file, const QString& name) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, name});
    // A non-zero exit, or no finish within 30 seconds, ends the whole test program through qFatal.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        qFatal("unzip cannot read %s from %s", qPrintable(name), qPrintable(file));
    return unzip.readAllStandardOutput();
}

inline Sheet read(const QString& file) {
    Sheet sheet;
    // shared strings
    QStringList strings;
    {
        // Each si becomes one entry, and its position is the index that cells of type "s" name;
        // the texts of all its t runs are joined.
        QXmlStreamReader x(part(file, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == u"t" && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == u"si") {
                strings << current;
                inSi = false;
            }
        }
    }
    // styles: which cell formats are bold and which are text
    QList<bool> boldFont;
    // xfs and codes are parallel lists indexed by the cell format number that a cell's s attribute
    // holds.
    QList<QPair<bool, bool>> xfs; // bold, text
    QList<QString> codes;         // number format code by cell format
    // the built-in formats a workbook names by number alone
    QMap<int, QString> formats{{0, "General"}, {1, "0"},        {2, "0.00"},
                               {3, "#,##0"},   {4, "#,##0.00"}, {49, "@"}};
    {
        QXmlStreamReader x(part(file, QStringLiteral("xl/styles.xml")));
        bool inFonts = false, inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                // The flags restrict font and xf to the fonts and cellXfs sections, so xf elements
                // of other sections are not counted.
                if (x.name() == u"fonts")
                    inFonts = true;
                else if (x.name() == u"cellXfs")
                    inXfs = true;
                else if (inFonts && x.name() == u"font")
                    boldFont << false;
                else if (inFonts && x.name() == u"b")
                    boldFont.last() = true;
                else if (x.name() == u"numFmt")
                    formats[x.attributes().value(QLatin1String("numFmtId")).toInt()] =
                        x.attributes().value(QLatin1String("formatCode")).toString();
                else if (inXfs && x.name() == u"xf") {
                    // An absent fontId reads as 0, and a font index past boldFont gives false.
                    const int font = x.attributes().value(QLatin1String("fontId")).toInt();
                    const int fmt = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    xfs << qMakePair(boldFont.value(font), fmt == 49);
                    // A format id neither built in above nor declared by an earlier numFmt is kept
                    // as "?id", for example "?14"; a numFmt placed after cellXfs is not applied.
                    codes << formats.value(fmt, QStringLiteral("?%1").arg(fmt));
                }
            } else if (x.isEndElement()) {
                if (x.name() == u"fonts")
                    inFonts = false;
                else if (x.name() == u"cellXfs")
                    inXfs = false;
            }
        }
    }
    QXmlStreamReader x(part(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    int style = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        // Each column from min to max gets the same width; min=2, max=32 fills 31 entries.
        if (x.name() == u"col") {
            const int min = x.attributes().value(QLatin1String("min")).toInt();
            const int max = x.attributes().value(QLatin1String("max")).toInt();
            for (int c = min; c <= max; ++c)
                sheet.widths[c] = x.attributes().value(QLatin1String("width")).toDouble();
        } else if (x.name() == u"c") {
            // The cell's reference, type and style are kept until its v element arrives; cells
            // without a v are never added.
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            style = x.attributes().value(QLatin1String("s")).toInt();
        } else if (x.name() == u"v") {
            Cell c;
            const QString v = x.readElementText();
            // A cell counts as a number when t is absent or "n"; "s" turns v into a shared-string
            // index, and any other type keeps v's raw text.
            c.number = type.isEmpty() || type == u"n";
            c.value = type == u"s" ? strings.value(v.toInt()) : v;
            c.bold = xfs.value(style).first;
            c.textFormat = xfs.value(style).second;
            // A style number past the cellXfs list falls back to "General".
            c.format = codes.value(style, QStringLiteral("General"));
            sheet.cells[ref] = c;
        }
    }
    return sheet;
}

} // namespace xlsx
