#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

class QPagedPaintDevice;
struct Printout;

// One list on paper (of the individual view, of a printout): its caption and its lines as shown.
struct PrintSection {
    QString heading;
    QStringList lines;
    // Lines written on by hand (indices into `lines`): a line's room above each, kept on the page
    // of the line before it.
    std::set<std::size_t> writingLines = {};
    // Lines that carry on the line before them, kept on its page.
    std::set<std::size_t> continuationLines = {};
    // Started on the next page when the rest of this one cannot hold it whole.
    bool keepWhole = false;
    // Painted in the caption's place at the top of each further page the section goes on to;
    // nothing when empty.
    QString continued = {};
};

// Lays the sections out one under another on the device's pages, the title and the page number
// at the top of each and the header lines under them, in the lists' font, where a full-width
// character is two half-width cells, so the byte-laid columns stand as on the screen. A caption
// never stands alone at the foot of a page; a section to keep whole that does not fit on what is
// left of a page starts on the next, and one longer than a page goes on over the pages after,
// each of which it heads with `continued`. The font shrinks (down to 6 points) so that the widest
// line fits the page's width; a line that still does not is cut at the page's edge. Raises
// std::runtime_error when the device cannot be painted on.
void PaintClaim(QPagedPaintDevice& device, const QString& title,
                const std::vector<PrintSection>& sections, const QStringList& header = {});

// The core's printouts one after another, each from a new page, the pages numbered through.
void PaintPrintouts(QPagedPaintDevice& device, const std::vector<Printout>& printouts);

// Writes an A4 PDF to `path` with `paint` (handed the writer), whole or not at all: a file that
// was there stays as it was when anything fails. Raises std::runtime_error naming the file.
void WritePdf(const QString& path, const QString& title,
              const std::function<void(QPagedPaintDevice&)>& paint);
