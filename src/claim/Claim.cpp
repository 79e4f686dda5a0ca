#include "Claim.h"

#include <algorithm>
#include <array>

#include "claim/Nengou.h"
#include "common/Sjis.h"

const char* RecordType(ItemKind kind) {
    switch (kind) {
    case ItemKind::Procedure:
        return "SI";
    case ItemKind::Drug:
        return "IY";
    case ItemKind::Material:
        break;
    }
    return "TO";
}

std::vector<ClaimItem>& Claim::Items(ItemKind kind) {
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

const std::vector<ClaimItem>& Claim::Items(ItemKind kind) const {
    return const_cast<Claim*>(this)->Items(kind);
}

int Claim::UnbackedCount() const {
    int unbacked = 0;
    for (const ItemKind kind : kItemKinds)
        for (const ClaimItem& item : Items(kind))
            unbacked += item.unbacked ? 1 : 0;
    return unbacked;
}

std::string OutcomeWord(const std::string& code) {
    if (code == "1")
        return SJIS("継続");
    if (code == "2")
        return SJIS("治癒");
    if (code == "3")
        return SJIS("死亡");
    if (code == "4")
        return SJIS("中止");
    return SJIS("データエラー");
}

namespace {

// The positions a claim's records are read at (0 to 13) of one line, as views into it: what
// Explode gives for them, without a text of its own for each of the 51.
constexpr std::size_t kReadPositions = 14;
using Fields = std::array<std::string_view, kReadPositions>;

void SplitRead(std::string_view line, Fields& f) {
    std::size_t start = 0, p = 0;
    for (; p < kReadPositions && start <= line.size(); ++p) {
        const std::size_t comma = std::min(line.find(',', start), line.size());
        f[p] = line.substr(start, comma - start);
        start = comma + 1;
    }
    for (; p < kReadPositions; ++p)
        f[p] = {};
}

std::string Text(std::string_view field) { return std::string(field); }
std::string DotIfEmpty(std::string_view field) { return field.empty() ? "." : Text(field); }

} // namespace

Claim InterpretPatient(const ClaimFile& file, int index) {
    const std::size_t first = file.FirstLine(index);
    const std::size_t end = file.EndLine(index);
    Claim claim;
    Fields f;
    SplitRead(file.Lines()[first], f);
    claim.treatDate = Nengou(Text(f[3]) + "00");
    claim.patientName = Text(f[4]);
    claim.birthDate = Nengou(f[6]);
    claim.chartNo = Text(f[13]);

    for (std::size_t n = first + 1; n < end; ++n) {
        SplitRead(file.Lines()[n], f);
        const std::string_view type = f[0];
        if (type == "RE" || type == "GO")
            break;
        if (type == "HO") {
            claim.realDays = Text(f[4]);
            claim.totalPoints = Text(f[5]);
        } else if (type == "SY") {
            claim.diseases.push_back({Text(f[1]), Nengou(f[2]), OutcomeWord(Text(f[3])), {}});
        } else if (type == "SI") {
            claim.procedures.push_back(
                {Text(f[3]), {}, DotIfEmpty(f[5]), DotIfEmpty(f[6]), {}, false});
        } else if (type == "IY") {
            claim.drugs.push_back(
                {Text(f[3]), Text(f[4]), DotIfEmpty(f[5]), DotIfEmpty(f[6]), {}, false});
        } else if (type == "TO") {
            claim.materials.push_back({Text(f[3]), {}, Text(f[5]), Text(f[6]), {}, false});
        }
    }
    return claim;
}
