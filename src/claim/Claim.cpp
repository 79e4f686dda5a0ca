/*
 * Turns the comma-separated records of one patient into a Claim and words its contents for
 * display. InterpretPatient goes through the patient's lines once, sorting records by type and
 * carrying the section, the unit number and the first KO record along from line to line. It does
 * not set the items' unbacked flags, so VerdictOf and UnbackedCount tell something only after a
 * check has set them. Record types that the reading does not know are collected, and their
 * presence alone decides the verdict.
 */
#include "Claim.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "claim/Nengou.h"
#include "common/Sjis.h"

const char* RecordType(ItemKind kind) {
    switch (kind) {
    case ItemKind::Procedure:
        return "SI";
    case ItemKind::Drug:
        return "IY";
    // Material leaves the switch for the return below it, so that every path returns a value;
    // Items and VerdictWord are built the same way.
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
    // The cast is harmless because the other overload only picks a member, and the result is const
    // again here.
    return const_cast<Claim*>(this)->Items(kind);
}

int Claim::UnbackedCount() const {
    int unbacked = 0;
    for (const ItemKind kind : kItemKinds)
        for (const ClaimItem& item : Items(kind))
            unbacked += item.unbacked ? 1 : 0;
    return unbacked;
}

// Unread records come first: a claim that holds one is not checked, even if some of its items are
// flagged unbacked.
Verdict VerdictOf(const Claim& claim) {
    if (!claim.unreadRecordTypes.empty())
        return Verdict::NotChecked;
    return claim.UnbackedCount() > 0 ? Verdict::Unbacked : Verdict::Clean;
}

const std::string& FollowsBaseMark() {
    static const std::string mark = SJIS("（基本項目に従う）");
    return mark;
}

const std::string& SuspectedOnlyMark() {
    static const std::string mark = SJIS("（疑い病名のみ）");
    return mark;
}

std::string SameDrugMark(const std::string& otherDrugName) {
    return SJIS("（同一成分：") + otherDrugName + SJIS("）");
}

// The marks follow one another in this fixed order, and an item without any gives an empty text.
std::string ItemMarks(const ClaimItem& item) {
    std::string marks;
    if (item.followsBase)
        marks += FollowsBaseMark();
    if (item.suspectedOnly)
        marks += SuspectedOnlyMark();
    if (!item.sameDrugAs.empty())
        marks += SameDrugMark(item.sameDrugAs);
    return marks;
}

// Either code is enough, at any place among the modifiers.
bool IsSuspected(const Disease& disease) {
    return std::any_of(disease.modifiers.begin(), disease.modifiers.end(),
                       [](const Modifier& m) { return m.code == "8002" || m.code == "8008"; });
}

// An item whose own section field was empty answers by the section it took over from an earlier
// line.
bool ChargedAsTest(const ClaimItem& item) { return item.section == "60" || item.section == "70"; }

const std::string& VerdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Clean:
        return SJIS("○");
    case Verdict::Unbacked:
        return SJIS("病名もれ");
    case Verdict::NotChecked:
        break;
    }
    return SJIS("対象外");
}

// "8002" is a suffix; "800" is too short and "80A2" is not all digits, so both count as prefixes
// in ShownName.
bool IsSuffixModifier(const std::string& code) {
    return code.size() == 4 && code[0] == '8' &&
           code.find_first_not_of("0123456789") == std::string::npos;
}

// "80021234" gives "8002" and "1234". A length that is no multiple of 4 leaves a shorter last
// code, and an empty field gives no modifiers. The names stay empty here.
std::vector<Modifier> SplitModifiers(std::string_view field) {
    std::vector<Modifier> modifiers;
    for (std::size_t at = 0; at < field.size(); at += 4)
        modifiers.push_back({std::string(field.substr(at, 4)), {}});
    return modifiers;
}

// Modifiers keep their order within each group: codes 1234, 8002 and 5678 give the names of 1234
// and 5678, then the disease, then the name of 8002. The modifiers' names must be filled in
// beforehand, or they add nothing.
std::string ShownName(const Disease& d) {
    std::string prefixes, suffixes;
    for (const Modifier& m : d.modifiers)
        (IsSuffixModifier(m.code) ? suffixes : prefixes) += m.name;
    std::string base = d.name;
    if (d.code == kUncodedDisease && !d.writtenName.empty())
        base += SJIS("（") + d.writtenName + SJIS("）");
    return prefixes + base + suffixes;
}

// A type missing from the list, the empty one included, is taken to carry points, so an unfamiliar
// record is reported and not silently passed over.
bool UnreadRecordWithPoints(std::string_view type) {
    // Read by the check, then those known to carry no points of their own.
    static constexpr std::string_view kKnown[] = {"SY", "SI", "IY", "TO", "IR", "RE",
                                                  "HO", "KO", "KH", "SN", "JD", "MF",
                                                  "CO", "SJ", "TI", "TS", "GO"};
    return std::find(std::begin(kKnown), std::end(kKnown), type) == std::end(kKnown);
}

std::string ShownRecordType(std::string_view type) {
    const auto typeChar = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    if (type.size() == 2 && typeChar(type[0]) && typeChar(type[1]))
        return std::string(type);
    // Written out, so that a blank, a lower-case letter or nothing at all can be seen, and
    // escaped, so that no byte of the file moves a terminal's cursor or ends a line.
    std::string shown = "\"";
    std::size_t at = 0;
    while (at < type.size() && at < kShownTypeBytes) {
        const auto b = static_cast<unsigned char>(type[at]);
        // Past the end this is 0, which is no trail byte, so a lead byte standing alone is escaped
        // below.
        const auto next = at + 1 < type.size() ? static_cast<unsigned char>(type[at + 1]) : 0;
        // A double-byte character is copied whole, since its second byte may equal a backslash and
        // would be escaped if looked at alone. A pair that starts on the last byte allowed runs
        // one byte past the limit.
        if (IsSjisLeadByte(b) && next >= 0x40 && next <= 0xFC && next != 0x7F) {
            shown.append(type.substr(at, 2));
            at += 2;
            continue;
        }
        const bool printable = (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') ||
                               (b >= 0xA1 && b <= 0xDF); // half-width katakana
        if (printable) {
            shown += static_cast<char>(b);
        } else {
            // Two hexadecimal digits, high half first: byte 0x1A becomes \x1A.
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[b >> 4];
            shown += kHex[b & 0xF];
        }
        ++at;
    }
    shown += '"';
    // Follows the closing quote, so the dots cannot be taken for part of the type.
    if (at < type.size())
        shown += "...";
    return shown;
}

// Any other code, an empty one included, gives the error word.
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
// SplitAtCommas gives for them, without a text of its own for each of the 51.
constexpr std::size_t kReadPositions = 14;
using Fields = std::array<std::string_view, kReadPositions>;

// The views point into the line and last no longer than it does. "a," gives "a" and an empty
// field, because a start equal to the length still counts as a field.
void SplitRead(std::string_view line, Fields& f) {
    std::size_t start = 0, p = 0;
    for (; p < kReadPositions && start <= line.size(); ++p) {
        const std::size_t comma = std::min(line.find(',', start), line.size());
        f[p] = line.substr(start, comma - start);
        start = comma + 1;
    }
    // The caller reuses one array for all lines, so positions that this line lacks must be emptied
    // or they would keep the previous line's fields.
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
    bool insured = false; // an HO record was read
    std::string section;  // the last 診療識別 written on an item or comment line
    int unit = 0;
    std::optional<std::pair<std::string, std::string>> publicFund; // the first KO's days, points
    // The patient's first line is read by position whatever its type, so the index must name a
    // patient that has at least one line.
    SplitRead(file.Lines()[first], f);
    claim.treatDate = TreatmentDate(f[3]);
    claim.treatMonth = Text(f[3]);
    claim.patientName = Text(f[4]);
    claim.birthDate = Nengou(f[6]);
    claim.chartNo = Text(f[13]);

    for (std::size_t n = first + 1; n < end; ++n) {
        const std::string_view line = file.Lines()[n];
        // The end-of-file byte that a writer puts after the last record, on a line of its own
        // or right after it, is no part of any record.
        if (line.empty() || line == "\x1A")
            continue;
        SplitRead(line, f);
        std::string_view type = f[0];
        // The end-of-file byte sticks to the type when the last record is a type without a comma;
        // left there, the record would not be recognised.
        if (n + 1 == file.Lines().size() && type.ends_with('\x1A'))
            type.remove_suffix(1);
        // The loop starts after the patient's first line, so an RE met here is not that line and
        // ends the reading, as GO does.
        if (type == "RE" || type == "GO")
            break;
        if (type == "HO") {
            claim.realDays = Text(f[4]);
            claim.totalPoints = Text(f[5]);
            insured = true;
        } else if (type == "KO") {
            // Only the first KO is kept, and whether it is used is settled after the loop, since
            // an HO record may still follow.
            if (!publicFund)
                publicFund.emplace(Text(f[4]), Text(f[5]));
        } else if (type == "SY") {
            claim.diseases.push_back({Text(f[1]),
                                      Nengou(f[2]),
                                      OutcomeWord(Text(f[3])),
                                      {},
                                      SplitModifiers(f[4]),
                                      Text(f[5])});
        } else if (type == "SI" || type == "IY" || type == "TO") {
            // An empty field means the section of the line before still holds, so it is carried
            // over to this item.
            if (!f[1].empty())
                section = Text(f[1]);
            ClaimItem item;
            item.code = Text(f[3]);
            if (type == "TO") {
                item.points = Text(f[5]);
                item.count = Text(f[6]);
            } else {
                item.points = DotIfEmpty(f[5]);
                item.count = DotIfEmpty(f[6]);
            }
            if (type == "IY")
                item.amount = Text(f[4]);
            item.section = section;
            // Units are counted across all three kinds: four lines with points empty, empty, 120,
            // empty get the units 0, 0, 0 and 1.
            item.unit = unit;
            // Points stand on the last line of their unit only.
            if (!f[5].empty())
                ++unit;
            (type == "SI"   ? claim.procedures
             : type == "IY" ? claim.drugs
                            : claim.materials)
                .push_back(std::move(item));
        } else if (type == "CO") {
            // A comment opens a 診療識別 as an item does; the items after it may leave it out.
            if (!f[1].empty())
                section = Text(f[1]);
        } else if (UnreadRecordWithPoints(type)) {
            // Each type is listed once, in order of first appearance, and compared in its shown
            // form.
            std::string shown = ShownRecordType(type);
            if (std::find(claim.unreadRecordTypes.begin(), claim.unreadRecordTypes.end(), shown) ==
                claim.unreadRecordTypes.end())
                claim.unreadRecordTypes.push_back(std::move(shown));
        }
    }
    // Days and points come from the KO record together, and only when no HO record was read.
    if (!insured && publicFund) {
        claim.realDays = publicFund->first;
        claim.totalPoints = publicFund->second;
    }
    return claim;
}
