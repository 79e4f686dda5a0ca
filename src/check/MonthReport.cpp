#include "MonthReport.h"

#include "check/Candidates.h"

#include <algorithm>
#include <cctype>

#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/Nengou.h"
#include "common/ByteText.h"
#include "common/Sjis.h"

namespace {

// A number of the claim as it stands; "." is the list's stand-in for an empty field.
std::string Number(const std::string& value) { return value == "." ? "" : value; }

// A number right-aligned in `width` bytes, then its unit; blanks as wide when it is empty. A
// wider number is shown whole.
std::string NumberWithUnit(const std::string& value, std::size_t width, const std::string& unit) {
    const std::string n = Number(value);
    if (n.empty())
        return std::string(width + unit.size(), ' ');
    return NumberField(n, width, width) + unit;
}

// An item's line: its kind and code before kNameColumn, its name in kNameWidth bytes, then its
// points and count in kNumbersWidth.
constexpr std::size_t kNameColumn = 15;
constexpr std::size_t kNameWidth = 60;
constexpr std::size_t kNumbersWidth = 16;
constexpr std::size_t kLineWidth = kNameColumn + kNameWidth + kNumbersWidth;

// What the doctor reads where the lookups give a code the master lacks: "医薬品エラー620009002"
// or a bare disease code tells him nothing.
std::string MissingName(const std::string& what, const std::string& code) {
    return SJIS("マスターにない") + what +
           (code.empty() ? SJIS("（コードなし）") : SJIS("（コード ") + code + SJIS("）"));
}

std::string ReportName(ItemKind kind, const ClaimItem& item) {
    if (!NotInMaster(kind, item))
        return item.name;
    switch (kind) {
    case ItemKind::Procedure:
        return MissingName(SJIS("診療行為"), item.code);
    case ItemKind::Drug:
        return MissingName(SJIS("医薬品"), item.code);
    case ItemKind::Material:
        break;
    }
    return MissingName(SJIS("特定機材"), item.code);
}

std::string ReportName(Disease disease) {
    if (NotInMaster(disease))
        disease.name = MissingName(SJIS("傷病名"), disease.code);
    return ShownName(disease);
}

// The text in pieces of at most `room` bytes, cut between characters, at a blank (half-width or
// full-width) where one stands in the piece's second half, the blank left out. Never none: an
// empty text is one empty piece.
std::vector<std::string> Pieces(std::string_view text, std::size_t room) {
    const std::string_view wideBlank = SJIS("　");
    // The bytes of the blank at `i`, or 0.
    const auto blankAt = [&](std::size_t i) -> std::size_t {
        return text[i] == ' ' ? 1 : text.substr(i).starts_with(wideBlank) ? 2 : 0;
    };
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at, blank = 0, blankSize = 0;
        while (end < text.size()) {
            const std::size_t next =
                end + (IsSjisLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
            if (next - at > room) {
                if (blankAt(end) > 0) // the blank that no longer fits
                    blank = end, blankSize = blankAt(end);
                break;
            }
            if (blankAt(end) > 0)
                blank = end, blankSize = blankAt(end);
            end = std::min(next, text.size());
        }
        std::size_t resume = end;
        if (end < text.size() && blankSize > 0 && blank > at + room / 2)
            end = blank, resume = blank + blankSize;
        pieces.emplace_back(text.substr(at, end - at));
        at = resume;
    }
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

// A line whose name stands in the name column: `before` the column, the name's first piece,
// `after` it; the rest of the name on lines of their own under the first, in the same column.
// A long uncoded disease or drug name would otherwise widen its line beyond the page's edge.
std::vector<std::string> NamedLines(const std::string& before, std::string_view name,
                                    const std::string& after) {
    std::vector<std::string> pieces = Pieces(name, kNameWidth);
    std::vector<std::string> lines{before + NameField(pieces[0], kNameWidth) + after};
    for (std::size_t n = 1; n < pieces.size(); ++n)
        lines.push_back(std::string(kNameColumn, ' ') + pieces[n]);
    return lines;
}

std::vector<std::string> ItemLines(ItemKind kind, const ClaimItem& item) {
    return NamedLines("  " + std::string(RecordType(kind)) + " " + NameField(item.code, 9) + " ",
                      ReportName(kind, item) + ItemMarks(item),
                      " " + NumberWithUnit(item.points, 6, SJIS("点")) + " " +
                          NumberWithUnit(item.count, 4, SJIS("回")));
}

// `label` in the kind's and code's place, the name where the items' names stand.
std::vector<std::string> DiseaseLines(const std::string& label, const Disease& disease) {
    return NamedLines("  " + NameField(label, kNameColumn - 2), ReportName(disease),
                      " " + NameField(disease.start, 16) + " " + disease.outcome);
}

// Under the item's name, as far as its line goes: room for a disease written by hand, after the
// diseases that would back the item when any is known; a long list goes on under itself.
std::vector<std::string> WritingLines(const std::vector<Candidate>& candidates) {
    constexpr std::size_t room = kLineWidth - kNameColumn;
    // Too little room for a hand after the candidates: the line to write on goes under them.
    constexpr std::size_t kLeastToWriteOn = 16;
    const std::string indent(kNameColumn, ' ');
    if (candidates.empty()) {
        const std::string& label = SJIS("追加する病名：");
        return {indent + label + std::string(room - label.size(), '_')};
    }
    std::vector<std::string> lines;
    for (std::string& piece :
         Pieces(SJIS("追加する病名（候補）：") + CandidateNames(candidates) + SJIS("　"), room))
        lines.push_back(indent + std::move(piece));
    std::string& last = lines.back();
    if (last.size() + kLeastToWriteOn > kLineWidth)
        lines.push_back(indent);
    lines.back() += std::string(kLineWidth - lines.back().size(), '_');
    return lines;
}

// The text in lines of at most kLineWidth bytes, the first `indent` blanks in and the further
// ones `further` blanks in. A message or a path may be longer than a page is wide, and one long
// line would shrink the whole report's font.
std::vector<std::string> Wrapped(std::string_view text, std::size_t indent, std::size_t further) {
    std::vector<std::string> lines;
    for (std::string& piece : Pieces(text, kLineWidth - std::max(indent, further)))
        lines.push_back(std::string(lines.empty() ? indent : further, ' ') + piece);
    return lines;
}

// Appends `lines` to the section, the second and further as carrying on the first.
void AddLines(PrintedSection& section, std::vector<std::string> lines) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n > 0)
            section.continuationLines.insert(section.lines.size());
        section.lines.push_back(std::move(lines[n]));
    }
}

// The pieces that are there, joined by a full-width blank.
std::string Joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& p : pieces) {
        if (p.empty())
            continue;
        if (!out.empty())
            out += SJIS("　");
        out += p;
    }
    return out;
}

std::string FileLine(const std::string& path) { return SJIS("ファイル: ") + Utf8ToSjis(path); }

std::string PrintDateLine(std::string_view printDate) {
    return SJIS("印刷日: ") + Nengou(printDate);
}

} // namespace

MonthReport::MonthReport(const ClaimFile& file, std::string_view printDate)
    : file_(file), printDate_(printDate) {}

void MonthReport::Add(int index, const Claim& claim) {
    const std::string month = WesternMonth(claim.treatMonth);
    if (!month.empty()) {
        if (firstMonth_.empty() || month < firstMonth_)
            firstMonth_ = month;
        if (lastMonth_.empty() || month > lastMonth_)
            lastMonth_ = month;
    }
    const std::string patient =
        NameField(claim.chartNo, 10) + " " + NameField(file_.PatientName(index), 20) + " ";
    switch (VerdictOf(claim)) {
    case Verdict::Clean:
        ++clean_;
        return;
    case Verdict::NotChecked: {
        std::string types;
        for (const std::string& type : claim.unreadRecordTypes)
            types += " " + type;
        notChecked_.push_back("  " + patient + SJIS("読まない記録:") + types);
        return;
    }
    case Verdict::Unbacked:
        break;
    }
    PrintedSection section{
        patient + SJIS("病名もれ ") + std::to_string(claim.UnbackedCount()) + SJIS("件"), {}};
    // A page that went on from the one before without the patient's line would leave the
    // doctor to write beside the wrong patient.
    section.keepWhole = true;
    section.continued = section.heading + SJIS("（続き）");
    // The diseases first: which to add depends on those the claim already has.
    if (claim.diseases.empty())
        section.lines.push_back("  " + SJIS("傷病名なし"));
    for (const Disease& d : claim.diseases)
        AddLines(section, DiseaseLines(section.lines.empty() ? SJIS("傷病名") : "", d));
    const CandidateFinder::OfClaim candidates =
        candidates_ ? candidates_->Of(claim) : CandidateFinder::OfClaim();
    for (const ItemKind kind : kItemKinds)
        for (std::size_t n = 0; n < claim.Items(kind).size(); ++n)
            if (const ClaimItem& item = claim.Items(kind)[n]; item.unbacked) {
                AddLines(section, ItemLines(kind, item));
                section.writingLines.insert(section.lines.size());
                const std::vector<std::string> writing = WritingLines(candidates.For(kind, n));
                for (std::size_t w = 0; w < writing.size(); ++w) {
                    if (w > 0)
                        section.continuationLines.insert(section.lines.size());
                    section.lines.push_back(writing[w]);
                }
            }
    unbacked_.push_back(std::move(section));
}

Printout MonthReport::Finish() const {
    Printout out;
    out.title = SJIS("病名もれ一覧");
    out.header.push_back(FileLine(file_.Path()));
    const std::string_view ir = HeaderRecord(file_);
    const std::string code(FieldAt(ir, 4));
    const std::string clinic =
        Joined({std::string(FieldAt(ir, 6)), code.empty() ? "" : SJIS("医療機関コード ") + code,
                PayerWord(file_)});
    if (!clinic.empty())
        out.header.push_back(SJIS("医療機関: ") + clinic);
    std::string treated;
    if (!firstMonth_.empty())
        treated = SJIS("診療年月: ") + EraMonth(firstMonth_) +
                  (lastMonth_ != firstMonth_ ? SJIS("～") + EraMonth(lastMonth_) : "");
    const std::string_view claimed = FieldAt(ir, 7);
    const std::string months =
        Joined({treated, claimed.empty() ? "" : SJIS("請求年月: ") + EraMonth(claimed)});
    if (!months.empty())
        out.header.push_back(months);
    out.header.push_back(PrintDateLine(printDate_));

    const int unbacked = static_cast<int>(unbacked_.size());
    const int notChecked = static_cast<int>(notChecked_.size());
    std::string counts = SJIS("○ ") + std::to_string(clean_) + SJIS("人　病名もれ ") +
                         std::to_string(unbacked) + SJIS("人");
    if (notChecked > 0)
        counts += SJIS("　対象外 ") + std::to_string(notChecked) + SJIS("人");
    out.header.push_back(SJIS("判定: ") + counts);

    out.sections = unbacked_;
    if (unbacked_.empty())
        out.sections.push_back({SJIS("病名もれ"), {SJIS("病名もれの患者はいません。")}});
    if (!notChecked_.empty()) {
        const std::string heading = SJIS("対象外（確認していない患者）");
        out.sections.push_back({heading, notChecked_, {}, {}, false, heading + SJIS("（続き）")});
    }
    return out;
}

Printout MonthReportOf(const ClaimFile& file, Lookups& lookups, std::string_view printDate,
                       const std::function<void(int index, const Claim& claim)>& checked) {
    MonthReport report(file, printDate);
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    CandidateFinder candidates(lookups, {&file}, CandidateFinder::Reads::OnePass);
    report.OfferCandidates(candidates);
    for (int p = 0; p < file.PatientCount(); ++p) {
        const Claim c = ReadPatientForView(file, p, lookups);
        if (checked)
            checked(p, c);
        report.Add(p, c);
    }
    pass.Finish();
    return report.Finish();
}

void NoteRefusedFiles(Printout& first, const std::vector<RefusedFile>& refused) {
    if (refused.empty())
        return;
    const std::string heading = SJIS("確認できなかったファイル");
    PrintedSection section{heading, {}, {}, {}, false, heading + SJIS("（続き）")};
    AddLines(section, Wrapped(SJIS("次の ") + std::to_string(refused.size()) +
                                  SJIS(" 件のファイルは確認できなかったため、この一覧に含まれて"
                                       "いません。"),
                              2, 2));
    section.lines.push_back("  " + SJIS("理由は sorinel-cli が表示したとおりに記します。"));
    // A file with its reason on one page: a reason alone at a page's top names no file.
    const std::string fileLabel = SJIS("・"), reasonLabel = SJIS("理由: ");
    for (const RefusedFile& r : refused) {
        std::vector<std::string> lines =
            Wrapped(fileLabel + Utf8ToSjis(r.path), 2, 2 + fileLabel.size());
        for (std::string& line :
             Wrapped(reasonLabel + Utf8ToSjis(r.reason), 4, 4 + reasonLabel.size()))
            lines.push_back(std::move(line));
        AddLines(section, std::move(lines));
    }
    first.sections.insert(first.sections.begin(), std::move(section));
}

std::vector<std::string> PatientPrintHeader(const std::string& path, const Claim& claim,
                                            std::string_view printDate) {
    std::vector<std::string> lines{FileLine(path)};
    if (!claim.treatMonth.empty())
        lines.push_back(SJIS("診療年月: ") + EraMonth(claim.treatMonth));
    lines.push_back(PrintDateLine(printDate));
    return lines;
}

std::string PatientPdfName(const Claim& claim) {
    std::string chart;
    for (std::size_t i = 0; i < claim.chartNo.size(); ++i) {
        const auto c = static_cast<unsigned char>(claim.chartNo[i]);
        if (IsSjisLeadByte(c)) {
            ++i; // a full-width character, whose second byte may look like a letter
            chart += '_';
        } else {
            chart += std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
        }
    }
    const std::string month = WesternMonth(claim.treatMonth);
    std::string name = chart;
    if (!month.empty())
        name += (name.empty() ? "" : "_") + month;
    return (name.empty() ? SJIS("患者") : name) + ".pdf";
}
