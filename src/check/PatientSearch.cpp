#include "PatientSearch.h"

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
    return HoldsAtCharacter(SearchForm(name), q) || HoldsAtCharacter(SearchForm(kanaName), q);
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
