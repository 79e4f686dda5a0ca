#include "ClaimLines.h"

#include "common/ByteText.h"
#include "common/Sjis.h"

namespace {

const std::string& At(const std::vector<std::string>& list, size_t i) {
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

bool Unbacked(const TInt32List& flags, size_t i) {
    return static_cast<int>(i) < flags.Count() && flags[static_cast<int>(i)] == 1;
}

// Adds one item line with its marker; the first unbacked line is the one to select.
void AddItem(ItemLines& out, std::string line, bool unbacked) {
    if (unbacked)
        line += SJIS(",病名漏れ");
    out.lines.push_back(std::move(line));
    if (unbacked && out.selected < 0)
        out.selected = static_cast<int>(out.lines.size()) - 1;
}

std::string PointsAndCount(const std::string& points, const std::string& count) {
    return points + SJIS("点,") + count + SJIS("回");
}

} // namespace

std::string VerdictLine(const std::string& chartNo, const std::string& patientName, int unbacked) {
    return chartNo + " " + PadCutLeft(patientName, 20, 20) +
           (unbacked <= 0 ? SJIS("○") : SJIS("病名もれ"));
}

std::vector<std::string> PrintBasic(const CurrentClaim& c) {
    return {
        SJIS("　　診療日: ") + c.TreatDateText,
        SJIS("カルテ番号: ") + c.ChartNo,
        SJIS("　　　氏名: ") + c.PatientName,
        SJIS("　生年月日: ") + c.BirthDateText,
        SJIS("診療実日数: ") + c.RealDays + SJIS("日"),
        SJIS("　　　点数: ") + c.TotalPoints + SJIS("点"),
    };
}

std::vector<std::string> PrintSY(const CurrentClaim& c) {
    std::vector<std::string> lines;
    for (size_t j = 0; j < c.SyNames.size(); ++j)
        lines.push_back(PadCutLeft(c.SyNames[j], 40, 20) + ";" + At(c.SyStartText, j) + ";" +
                        At(c.SyOutcome, j));
    return lines;
}

ItemLines PrintSI(const CurrentClaim& c) {
    ItemLines out;
    for (size_t i = 0; i < c.SiNames.size(); ++i)
        AddItem(out,
                PadCutLeft(c.SiNames[i], 40, 40) + ";" +
                    PointsAndCount(NumberField(At(c.SiPoints, i), 4, 4),
                                   NumberField(At(c.SiCounts, i), 4, 2)),
                Unbacked(c.SiMissing, i));
    return out;
}

ItemLines PrintIY(const CurrentClaim& c) {
    ItemLines out;
    for (size_t i = 0; i < c.IyNames.size(); ++i)
        AddItem(out,
                PadCutLeft(c.IyNames[i], 40, 40) + ";" + NumberField(At(c.IyAmounts, i), 3, 9) +
                    ";" +
                    PointsAndCount(NumberField(At(c.IyPoints, i), 6, 6),
                                   NumberField(At(c.IyCounts, i), 4, 3)),
                Unbacked(c.IyMissing, i));
    return out;
}

ItemLines PrintTO(const CurrentClaim& c) {
    ItemLines out;
    for (size_t i = 0; i < c.ToNames.size(); ++i)
        AddItem(out,
                PadCutLeft(c.ToNames[i], 40, 50) + ";" +
                    PointsAndCount(NumberField(At(c.ToPoints, i), 6, 4),
                                   NumberField(At(c.ToCounts, i), 4, 3)),
                Unbacked(c.ToMissing, i));
    return out;
}
