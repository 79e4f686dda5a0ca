#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QPagedPaintDevice;

// One list of the individual view on paper: its caption and its lines as shown.
struct PrintSection {
    QString heading;
    QStringList lines;
};

// Lays the sections out one under another on the device's pages, the title and the page number
// at the top of each, in the lists' font, where a full-width character is two half-width
// cells, so the byte-laid columns stand as on the screen. The font shrinks (down to 6 points)
// so that the widest line fits the page's width; a line that still does not is cut at the
// page's edge. Raises std::runtime_error when the device cannot be painted on.
void PaintClaim(QPagedPaintDevice& device, const QString& title,
                const std::vector<PrintSection>& sections);
