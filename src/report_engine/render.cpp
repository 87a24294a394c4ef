/*
 * Paints the laid-out pages of a report Document onto any paged Qt device, for printing or PDF
 * export. paintDocument gives the device an A4 layout with no margins, picks the page range and
 * calls paintPage for each page. paintPage turns millimetre rectangles into device pixels through
 * pxPerMm and draws the fills, lines, images and single-line texts in element order. print and
 * writePdf each prepare a device and then hand it to paintDocument, while qtFont and
 * installedFamily turn the document's fonts into QFonts scaled to that device.
 */
#include "report_engine/render.h"

#include "report_engine/expression.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

namespace report {

// Common family names, compared trimmed and case-blind, and the empty name map to fixed
// replacement families; any other name is returned exactly as given, untrimmed.
QString installedFamily(const QString& family) {
    const QString f = family.trimmed().toLower();
    if (f == QLatin1String("arial") || f == QLatin1String("helvetica") || f.isEmpty())
        return QStringLiteral("Liberation Sans");
    if (f == QLatin1String("times new roman") || f == QLatin1String("times"))
        return QStringLiteral("Liberation Serif");
    if (f == QLatin1String("courier new") || f == QLatin1String("courier"))
        return QStringLiteral("Liberation Mono");
    return family;
}

// When the device's dpi equals the resolution pxPerMm came from, the size passes through
// unchanged: size 10 with pxPerMm = 1200/25.4 ≈ 47.24 and dpi 1200 gives 10 × 25.4 × 47.24 / 1200
// = 10. The max keeps a zero dpi from dividing by zero.
QFont qtFont(const Font& font, double pxPerMm, int logicalDpi) {
    QFont f(installedFamily(font.family));
    // a point is 25.4/72 mm; the device turns points into pixels by its logical dpi
    f.setPointSizeF(font.size * 25.4 * pxPerMm / std::max(1, logicalDpi));
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

namespace {

// Left, and any value the switch does not name, falls back to left alignment.
Qt::Alignment alignment(Align a) {
    switch (a) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

void paintPage(QPainter& painter, const Document& doc, int pageIndex, double pxPerMm) {
    // An index outside the document draws nothing and leaves the painter untouched.
    if (pageIndex < 0 || pageIndex >= doc.pageCount()) return;
    const Page& page = doc.pages[pageIndex];
    // Falls back to 96 when the painter has no device, so qtFont still gets a positive dpi.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;

    // One QFont and one device-bound metrics object per document font, built once per page so each
    // text indexes them by its font number; the metrics measure in the same device pixels as the
    // scaled rectangles.
    std::vector<QFont> fonts;
    std::vector<QFontMetricsF> metrics;
    for (const Font& f : doc.fonts) {
        fonts.push_back(qtFont(f, pxPerMm, dpi));
        metrics.emplace_back(fonts.back(), painter.device());
    }
    // Scales a millimetre rectangle to device pixels, e.g. 10 mm wide at pxPerMm 47.24 becomes
    // 472.4 px.
    auto px = [pxPerMm](const QRectF& r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };

    // The save/restore pair gives the caller back its painter state after the hints, pens and
    // fonts set below.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // -1 matches no font number, so the first text always sets its font; later texts switch only
    // when the number changes.
    int currentFont = -1;
    for (const Element& e : page.elements) {
        switch (e.kind) {
        case Element::Kind::Fill:
            painter.fillRect(px(e.rect), e.color);
            break;
        case Element::Kind::Line: {
            QPen pen(e.color);
            // A stroke thinner than one device pixel is widened to one pixel; flat caps keep it
            // from running past its end points.
            pen.setWidthF(std::max(1.0, e.lineWidth * pxPerMm));
            pen.setStyle(e.style == LineStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // The line runs from the rectangle's top-left corner to its bottom-right, so a
            // zero-height rectangle gives a horizontal line and a zero-width one a vertical line.
            painter.drawLine(QPointF(e.rect.left() * pxPerMm, e.rect.top() * pxPerMm),
                             QPointF(e.rect.right() * pxPerMm, e.rect.bottom() * pxPerMm));
            break;
        }
        case Element::Kind::Image:
            // For an image the element's font field is its index into doc.images; an index past
            // the end draws nothing.
            if (e.font < doc.images.size()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(px(e.rect), doc.images[e.font]);
            }
            break;
        case Element::Kind::Text: {
            if (e.font != currentFont) {
                currentFont = e.font;
                painter.setFont(fonts[e.font]);
            }
            painter.setPen(e.color);
            const QRectF r = px(e.rect);
            // Texts are centred vertically in their rectangle and kept on one line.
            int flags = int(alignment(e.align) | Qt::AlignVCenter | Qt::TextSingleLine);
            // clipping costs a clip path per text in a PDF: only texts too wide get one
            if (metrics[e.font].horizontalAdvance(e.text) <= r.width()) flags |= Qt::TextDontClip;
            painter.drawText(r, flags, e.text);
            break;
        }
        }
    }
    painter.restore();
}

bool paintDocument(const Document& doc, QPagedPaintDevice& device, int resolution, int fromPage,
                   int toPage) {
    // A4 with zero margins puts the device origin at the paper's corner, where the millimetre
    // positions are measured from.
    const QPageLayout layout(QPageSize(QPageSize::A4), doc.page.orientation, QMarginsF(0, 0, 0, 0),
                             QPageLayout::Millimeter);
    device.setPageLayout(layout);
    // count is at least 1, so an empty document still yields one page. With 5 pages: fromPage 3
    // and toPage 0 give pages 3..5, fromPage 9 clamps to 5, and toPage 2 with from 3 is raised to
    // 3.
    const int count = std::max(1, doc.pageCount());
    const int from = std::clamp(fromPage, 1, count);
    const int to = toPage <= 0 ? count : std::clamp(toPage, from, count);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // Device pixels per millimetre, e.g. 1200 dpi gives about 47.24.
    const double pxPerMm = resolution / 25.4;
    for (int p = from; p <= to; ++p) {
        // newPage is called only between pages, because the device already holds a first page once
        // the painter has begun.
        if (p > from) device.newPage();
        paintPage(painter, doc, p - 1, pxPerMm);
    }
    // Returns false when painting cannot begin or when ending it fails.
    return painter.end();
}

bool print(const Document& doc, QPrinter& printer) {
    // Full-page mode with zero margins puts the printer's origin at the paper's corner, as on the
    // PDF path.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(doc.page.orientation);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!doc.title.isEmpty()) printer.setDocName(doc.title);
    // A to of 0 means through the last page; only an explicit page range with a positive start
    // narrows the output.
    int from = 1, to = 0;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    return paintDocument(doc, printer, printer.resolution(), from, to);
}

void writePdf(const Document& doc, const QString& path) {
    // The file is opened before any painting, so a path that cannot be written fails at once with
    // its error text.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, file.errorString()));
    bool ok = false;
    {
        // The writer lives in its own scope so that it is destroyed before the file is closed and
        // its error checked.
        QPdfWriter writer(&file);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Табель"));
        // 1200 dpi gives paintDocument a pxPerMm near 47.24.
        writer.setResolution(1200);
        ok = paintDocument(doc, writer, writer.resolution());
    }
    file.close();
    // A failed paint and a file error after closing raise the same Error, carrying the file's
    // error text.
    if (!ok || file.error() != QFileDevice::NoError)
        throw Error(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, file.errorString()));
}

} // namespace report
