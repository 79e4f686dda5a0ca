#include "ClaimLines.h"

#include "common/ByteText.h"
#include "common/Sjis.h"

namespace {

// The bytes each field keeps and the blanks added to reach them, per kind of item.
struct ItemLayout {
    std::size_t nameKeep;
    bool amount; // drugs show their amount used: 3 blanks before, the last 9 bytes
    std::size_t pointsSpaces, pointsKeep;
    std::size_t countKeep;
};

const ItemLayout& LayoutOf(ItemKind kind) {
    static const ItemLayout procedures{40, false, 4, 4, 2};
    static const ItemLayout drugs{40, true, 6, 6, 3};
    static const ItemLayout materials{50, false, 6, 4, 3};
    switch (kind) {
    case ItemKind::Procedure:
        return procedures;
    case ItemKind::Drug:
        return drugs;
    case ItemKind::Material:
        break;
    }
    return materials;
}

} // namespace

std::string VerdictLineAfterChart(std::string_view patientName, Verdict verdict) {
    return " " + PadCutLeft(patientName, 20, 20) + VerdictWord(verdict);
}

std::string VerdictLine(const std::string& chartNo, std::string_view patientName, Verdict verdict) {
    return chartNo + VerdictLineAfterChart(patientName, verdict);
}

std::vector<std::string> BasicInfoLines(const Claim& c) {
    return {
        SJIS("　　診療日: ") + c.treatDate,
        SJIS("カルテ番号: ") + c.chartNo,
        SJIS("　　　氏名: ") + c.patientName,
        SJIS("　生年月日: ") + c.birthDate,
        SJIS("診療実日数: ") + c.realDays + SJIS("日"),
        SJIS("　　　点数: ") + c.totalPoints + SJIS("点"),
    };
}

std::vector<std::string> DiseaseLines(const Claim& c) {
    std::vector<std::string> lines;
    for (const Disease& d : c.diseases) {
        // The master's name keeps its column, cut as ever; a name the claim makes longer (its
        // modifiers, an uncoded name written out) is shown whole and pushes the rest right.
        const std::string shown = ShownName(d);
        lines.push_back((shown == d.name ? PadCutLeft(d.name, 40, 20) : NameField(shown, 20)) +
                        ";" + d.start + ";" + d.outcome);
    }
    return lines;
}

ItemLines ItemListLines(const Claim& claim, ItemKind kind) {
    const ItemLayout& layout = LayoutOf(kind);
    ItemLines out;
    for (const ClaimItem& item : claim.Items(kind)) {
        std::string line = PadCutLeft(item.name, 40, layout.nameKeep) + ";";
        if (layout.amount)
            line += NumberField(item.amount, 3, 9) + ";";
        line += NumberField(item.points, layout.pointsSpaces, layout.pointsKeep) + SJIS("点,") +
                NumberField(item.count, 4, layout.countKeep) + SJIS("回");
        line += ItemMarks(item);
        if (item.unbacked) {
            line += SJIS(",病名漏れ");
            if (out.selected < 0)
                out.selected = static_cast<int>(out.lines.size());
        }
        out.lines.push_back(std::move(line));
    }
    return out;
}
