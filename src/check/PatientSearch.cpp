#include "PatientSearch.h"

#include <iterator>

#include "claim/ClaimFile.h"
#include "common/Sjis.h"

namespace {

// Appends one character of the search form.
void AddChar(unsigned char lead, unsigned char trail, std::string& out) {
    if (lead == 0x81 && trail == 0x40)
        return; // the full-width blank
    if (lead == 0x82) {
        if (trail >= 0x4F && trail <= 0x58) { // ０-９
            out += static_cast<char>('0' + (trail - 0x4F));
            return;
        }
        if (trail >= 0x60 && trail <= 0x79) { // Ａ-Ｚ
            out += static_cast<char>('a' + (trail - 0x60));
            return;
        }
        if (trail >= 0x81 && trail <= 0x9A) { // ａ-ｚ
            out += static_cast<char>('a' + (trail - 0x81));
            return;
        }
        if (trail >= 0x9F && trail <= 0xF1) { // ぁ-ん to ァ-ン, whose trail bytes skip 0x7F
            int k = 0x40 + (trail - 0x9F);
            if (k >= 0x7F)
                ++k;
            out += static_cast<char>(0x83);
            out += static_cast<char>(k);
            return;
        }
    }
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
}

// JIS X 0201's katakana and their marks (0xA1-0xDF, "｡" to "ﾟ") as JIS X 0208 has them, each a
// trail byte after lead 0x81 (punctuation, the long vowel, the sound marks) or 0x83 (katakana).
struct FullWidth {
    unsigned char lead, trail;
};
constexpr FullWidth kFullWidthKana[] = {
    {0x81, 0x42}, {0x81, 0x75}, {0x81, 0x76}, {0x81, 0x41}, {0x81, 0x45}, {0x83, 0x92}, // ｡-ｦ
    {0x83, 0x40}, {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46}, {0x83, 0x48},               // ｧ-ｫ
    {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87}, {0x83, 0x62}, {0x81, 0x5B},               // ｬ-ｰ
    {0x83, 0x41}, {0x83, 0x43}, {0x83, 0x45}, {0x83, 0x47}, {0x83, 0x49},               // ｱ-ｵ
    {0x83, 0x4A}, {0x83, 0x4C}, {0x83, 0x4E}, {0x83, 0x50}, {0x83, 0x52},               // ｶ-ｺ
    {0x83, 0x54}, {0x83, 0x56}, {0x83, 0x58}, {0x83, 0x5A}, {0x83, 0x5C},               // ｻ-ｿ
    {0x83, 0x5E}, {0x83, 0x60}, {0x83, 0x63}, {0x83, 0x65}, {0x83, 0x67},               // ﾀ-ﾄ
    {0x83, 0x69}, {0x83, 0x6A}, {0x83, 0x6B}, {0x83, 0x6C}, {0x83, 0x6D},               // ﾅ-ﾉ
    {0x83, 0x6E}, {0x83, 0x71}, {0x83, 0x74}, {0x83, 0x77}, {0x83, 0x7A},               // ﾊ-ﾎ
    {0x83, 0x7D}, {0x83, 0x7E}, {0x83, 0x80}, {0x83, 0x81}, {0x83, 0x82},               // ﾏ-ﾓ
    {0x83, 0x84}, {0x83, 0x86}, {0x83, 0x88},                                           // ﾔ-ﾖ
    {0x83, 0x89}, {0x83, 0x8A}, {0x83, 0x8B}, {0x83, 0x8C}, {0x83, 0x8D},               // ﾗ-ﾛ
    {0x83, 0x8F}, {0x83, 0x93}, {0x81, 0x4A}, {0x81, 0x4B},                             // ﾜ-ﾟ
};
static_assert(std::size(kFullWidthKana) == 0xDF - 0xA1 + 1);

constexpr unsigned char kVoicedMark = 0xDE, kSemiVoicedMark = 0xDF;

bool IsHalfWidthKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// A half-width katakana and the mark after it (0 for none) as one full-width character: the
// voiced and semi-voiced forms that JIS X 0208 has, which follow their plain form at +1 and +2;
// "ｳﾞ" is "ヴ", far from "ウ". Answers whether the mark was taken into it.
bool AddHalfWidthKana(unsigned char kana, unsigned char mark, std::string& out) {
    FullWidth c = kFullWidthKana[kana - 0xA1];
    const bool voiceable =
        (kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE); // ｶ-ﾄ, ﾊ-ﾎ
    bool combined = true;
    if (mark == kVoicedMark && kana == 0xB3) // ｳ
        c.trail = 0x94;
    else if (mark == kVoicedMark && voiceable)
        c.trail += 1;
    else if (mark == kSemiVoicedMark && kana >= 0xCA && kana <= 0xCE)
        c.trail += 2;
    else
        combined = false;
    AddChar(c.lead, c.trail, out);
    return combined;
}

// The text without its leading zeros, unless that leaves nothing.
std::string_view WithoutLeadingZeros(std::string_view text) {
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string_view::npos ? text : text.substr(first);
}

// Whether `query` stands in `text` from the start of one of its characters.
bool HoldsAtCharacter(std::string_view text, std::string_view query) {
    for (std::size_t i = 0; i + query.size() <= text.size();) {
        if (text.compare(i, query.size(), query) == 0)
            return true;
        i += IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return false;
}

} // namespace

std::string SearchForm(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(b) && i + 1 < text.size()) {
            AddChar(b, static_cast<unsigned char>(text[++i]), out);
        } else if (IsHalfWidthKana(b)) {
            const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            if (AddHalfWidthKana(b, next, out))
                ++i;
        } else if (b == ' ') {
            continue;
        } else {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        }
    }
    return out;
}

bool PatientMatches(std::string_view query, std::string_view chartNo, std::string_view name,
                    std::string_view kanaName) {
    const std::string q = SearchForm(query);
    if (q.empty())
        return false;
    const std::string chart = SearchForm(chartNo);
    const std::string_view number = WithoutLeadingZeros(chart), wanted = WithoutLeadingZeros(q);
    if (number.substr(0, wanted.size()) == wanted)
        return true;
    return HoldsQuery(name, q) || HoldsQuery(kanaName, q);
}

bool HoldsQuery(std::string_view text, std::string_view queryForm) {
    return queryForm.empty() || HoldsAtCharacter(SearchForm(text), queryForm);
}

int FindPatient(const ClaimFile& file, std::string_view query, int from, int step,
                const std::function<bool(int index)>& shown) {
    const int count = file.PatientCount();
    if (count == 0 || SearchForm(query).empty())
        return -1;
    step = step < 0 ? -1 : 1;
    if (from < 0 || from >= count)
        from = step > 0 ? 0 : count - 1;
    for (int n = 0, i = from; n < count; ++n, i = (i + step + count) % count) {
        if (shown && !shown(i))
            continue;
        const std::string_view re = file.Lines()[file.FirstLine(i)];
        if (PatientMatches(query, FieldAt(re, 13), FieldAt(re, 4), FieldAt(re, 36)))
            return i;
    }
    return -1;
}
