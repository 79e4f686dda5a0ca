/*
 * Paints captioned lists of text onto the pages of a print device. PaintClaim first picks one font
 * size for the whole document, then writes downwards line by line; its lambdas share page and y,
 * the top of the next line. header resets y, room starts a new page when needed, and text draws
 * and moves y on, so room must come before text.
 */
#include "ClaimPrint.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

#include "ui/Fonts.h"

namespace {

constexpr double kPointSize = 10;
constexpr double kSmallestPointSize = 6;

QFont PrintFont(double points, bool bold = false) {
    QFont font = JapaneseFixedFont(13);
    // Replaces the pixel size set by JapaneseFixedFont, so the text scales with the device's
    // resolution.
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The largest size up to kPointSize at which every line fits the width.
double FittingPointSize(const QPaintDevice& device, const std::vector<PrintSection>& sections) {
    const QFontMetricsF metrics(PrintFont(kPointSize), &device);
    double widest = 0;
    for (const PrintSection& s : sections)
        for (const QString& line : s.lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest <= device.width())
        return kPointSize;
    // With a width of 600 and a widest line of 800 this gives 10 * 600 / 800 = 7.5 points; at 1200
    // it would be 5, so 6 is used.
    return std::max(kSmallestPointSize, kPointSize * device.width() / widest);
}

} // namespace

void PaintClaim(QPagedPaintDevice& device, const QString& title,
                const std::vector<PrintSection>& sections) {
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("Cannot print: the printer or file could not be opened");
    const double points = FittingPointSize(device, sections);
    const QFont body = PrintFont(points), heading = PrintFont(points, true);
    const double line = QFontMetricsF(body, &device).lineSpacing();
    const double width = device.width(), height = device.height();
    double y = 0;
    int page = 1;

    const auto header = [&] {
        painter.setFont(heading);
        const QRectF row(0, 0, width, line);
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(page) + QStringLiteral(" ページ"));
        painter.drawLine(QPointF(0, line * 1.2), QPointF(width, line * 1.2));
        y = line * 1.8;
    };
    const auto room = [&](int rows) {
        if (y + rows * line <= height)
            return;
        device.newPage();
        ++page;
        header();
    };
    const auto text = [&](const QFont& font, const QString& s) {
        painter.setFont(font);
        painter.drawText(QRectF(0, y, width, line), Qt::AlignLeft | Qt::AlignVCenter, s);
        y += line;
    };

    header();
    for (const PrintSection& s : sections) {
        room(2); // a caption never stands alone at the foot of a page
        text(heading, s.heading);
        for (const QString& l : s.lines) {
            room(1);
            text(body, l);
        }
        y += line / 2;
    }
    painter.end();
}
