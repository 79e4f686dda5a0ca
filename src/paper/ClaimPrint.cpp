/*
 * Lays out titled sections of text lines on a paged device and saves such output as a PDF.
 * PaintClaim and PaintPrintouts open a painter and hand it to Pages, which picks one font size per
 * document, places rows downwards from a running position and changes page when the next group of
 * lines does not fit. PaintPrintouts keeps one Pages for its documents, so page numbers run on
 * from one to the next. WritePdf makes the device, lets a callback paint on it and commits the
 * file last.
 */
#include "ClaimPrint.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

#include "check/MonthReport.h"
#include "paper/Fonts.h"

namespace {

constexpr double kPointSize = 10;
// Text is not shrunk below this, so a very long line can stay wider than the page.
constexpr double kSmallestPointSize = 6;

QFont PrintFont(double points, bool bold = false) {
    QFont font = JapaneseFixedFont(13);
    // This replaces the size that came with the font, so the 13 above does not decide the printed
    // size.
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The largest size up to kPointSize at which every line fits the width.
double FittingPointSize(const QPaintDevice& device, const std::vector<PrintSection>& sections,
                        const QStringList& header) {
    // Measured for the device itself, so that the widths are in the same units as device.width().
    const QFontMetricsF metrics(PrintFont(kPointSize), &device);
    const QFontMetricsF bold(PrintFont(kPointSize, true), &device);
    double widest = 0;
    for (const QString& line : header)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    for (const PrintSection& s : sections) {
        widest = std::max(
            {widest, bold.horizontalAdvance(s.heading), bold.horizontalAdvance(s.continued)});
        for (const QString& line : s.lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest <= device.width())
        return kPointSize;
    // Width is taken to grow in proportion to size: a widest line of 1250 on a width of 1000 gives
    // 8 points, one of 2000 gives 5, raised to 6.
    return std::max(kSmallestPointSize, kPointSize * device.width() / widest);
}

// Lays out one document on pages, from the page it is handed on.
class Pages {
public:
    Pages(QPagedPaintDevice& device, QPainter& painter, int firstPage)
        : device_(device), painter_(painter), page_(firstPage) {}

    void Paint(const QString& title, const std::vector<PrintSection>& sections,
               const QStringList& header) {
        const double points = FittingPointSize(device_, sections, header);
        body_ = PrintFont(points);
        heading_ = PrintFont(points, true);
        // The height of one row, from the body font. Header and the row counts below rely on it,
        // so it is set before them.
        line_ = QFontMetricsF(body_, &device_).lineSpacing();
        title_ = title;
        header_ = header;
        Header();
        for (const PrintSection& s : sections) {
            const std::size_t count = static_cast<std::size_t>(s.lines.size());
            const auto writing = [&](std::size_t n) { return s.writingLines.contains(n); };
            // Where the lines that go with line n end: the rest of its name, its writing line.
            const auto together = [&](std::size_t n) {
                // Line n itself is not tested, so a group has at least one line and the loop over
                // groups moves on. A name at 0, its rest at 1 and a writing line at 2 give 3. For
                // an empty section the answer is 1, hence the min with count below.
                while (++n < count && (writing(n) || s.continuationLines.contains(n)))
                    ;
                return n;
            };
            // Must agree with the drawing loop, which moves down one extra row before a writing
            // line; otherwise groups would be judged to fit where they do not.
            const auto rows = [&](std::size_t from, std::size_t to) {
                int r = 0;
                for (std::size_t n = from; n < to; ++n)
                    r += writing(n) ? 2 : 1; // the hand's room above
                return r;
            };
            // A caption never stands alone at the foot of a page.
            Room(1 + rows(0, s.keepWhole ? count : std::min(count, together(0))));
            Text(heading_, s.heading);
            for (std::size_t n = 0; n < count;) {
                const std::size_t end = together(n);
                // The first group stays under its heading, since Room has already made space for
                // both. Later groups move whole to the next page.
                if (!Fits(rows(n, end)) && n > 0) {
                    NextPage();
                    if (!s.continued.isEmpty())
                        Text(heading_, s.continued);
                }
                for (; n < end; ++n) {
                    if (writing(n))
                        y_ += line_;
                    Text(body_, s.lines[static_cast<qsizetype>(n)]);
                }
            }
            y_ += line_ / 2;
        }
    }
    // Neither draws the header nor resets the position: between documents Paint does that with the
    // new title, within one NextPage does.
    void NewPage() {
        device_.newPage();
        ++page_;
    }

private:
    void Header() {
        const double width = device_.width();
        painter_.setFont(heading_);
        const QRectF row(0, 0, width, line_);
        painter_.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, title_);
        painter_.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(page_) + QStringLiteral(" ページ"));
        // Set outright, not added to, so this also brings the position back to the top. With two
        // header lines the text above ends at 3.4 rows, the rule lies at 3.6 and the sections
        // start at 4.2.
        y_ = line_ * 1.2;
        for (const QString& h : header_) {
            y_ += line_ * 0.1;
            Text(body_, h);
        }
        painter_.drawLine(QPointF(0, y_ + line_ * 0.2), QPointF(width, y_ + line_ * 0.2));
        y_ += line_ * 0.8;
        top_ = y_;
    }
    // Rows that end exactly at the foot still fit: at position 70 of 100 with rows of 10, three
    // fit and four do not.
    bool Fits(int rows) const { return y_ + rows * line_ <= device_.height(); }
    void NextPage() {
        NewPage();
        Header();
    }
    // A new page unless the rows fit on this one, or nothing but the header stands on it: what
    // is longer than a page starts at the top of one.
    void Room(int rows) {
        if (!Fits(rows) && y_ > top_)
            NextPage();
    }
    void Text(const QFont& font, const QString& s) {
        painter_.setFont(font);
        painter_.drawText(QRectF(0, y_, device_.width(), line_), Qt::AlignLeft | Qt::AlignVCenter,
                          s);
        // Headings advance by the body's row height too, which lets the row counts treat them as
        // one row.
        y_ += line_;
    }

    QPagedPaintDevice& device_;
    QPainter& painter_;
    int page_;
    QFont body_, heading_;
    // y_ is the top edge of the next row, in device units.
    double line_ = 0, y_ = 0;
    double top_ = 0; // where the page's lines start, under the header
    QString title_;
    QStringList header_;
};

void Begin(QPainter& painter, QPagedPaintDevice& device) {
    if (!painter.begin(&device))
        throw std::runtime_error("Cannot print: the printer or file could not be opened");
}

} // namespace

void PaintClaim(QPagedPaintDevice& device, const QString& title,
                const std::vector<PrintSection>& sections, const QStringList& header) {
    QPainter painter;
    Begin(painter, device);
    Pages(device, painter, 1).Paint(title, sections, header);
    painter.end();
}

void PaintPrintouts(QPagedPaintDevice& device, const std::vector<Printout>& printouts) {
    QPainter painter;
    Begin(painter, device);
    Pages pages(device, painter, 1);
    for (std::size_t n = 0; n < printouts.size(); ++n) {
        const Printout& p = printouts[n];
        // Beginning the painter already opened the first page, so a new one is needed only from
        // the second document on.
        if (n > 0)
            pages.NewPage();
        std::vector<PrintSection> sections;
        for (const PrintedSection& s : p.sections) {
            // The lines start empty and are added one for one below, so the line numbers in
            // writingLines and continuationLines still point at the same lines.
            PrintSection section{FromSjis(s.heading), {},          s.writingLines,
                                 s.continuationLines, s.keepWhole, FromSjis(s.continued)};
            for (const std::string& l : s.lines)
                section.lines << FromSjis(l);
            sections.push_back(std::move(section));
        }
        QStringList header;
        for (const std::string& h : p.header)
            header << FromSjis(h);
        pages.Paint(FromSjis(p.title), sections, header);
    }
    painter.end();
}

void WritePdf(const QString& path, const QString& title,
              const std::function<void(QPagedPaintDevice&)>& paint) {
    const auto failed = [&](const QString& why) {
        return std::runtime_error("Cannot write \"" + path.toStdString() +
                                  "\": " + why.toStdString());
    };
    // QSaveFile writes to a temporary file and replaces the target on commit. When anything raises
    // before that, a file already at the path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    {
        // The writer lives in a block of its own so that it is destroyed, and done with the file,
        // before the commit.
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("ソリネル"));
        // The page is set up before painting because the layout reads its width and height from
        // the device. A4 less these margins leaves 180 by 267 mm.
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        paint(pdf);
    }
    // Write errors met while painting also show up here, as commit then fails.
    if (!file.commit())
        throw failed(file.errorString());
}
