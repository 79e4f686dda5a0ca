#include "ByteText.h"

#include <algorithm>

// The fields are cut from the text before anything is copied: a name may be as long as the line
// it stands in, and the field keeps a few bytes of it.
std::string PadCutLeft(std::string_view text, std::size_t spaces, std::size_t keep) {
    std::string field(text.substr(0, keep));
    field.append(std::min(spaces, keep - field.size()), ' ');
    return field;
}

std::string PadCutRight(std::string_view text, std::size_t spaces, std::size_t keep) {
    if (text.size() >= keep)
        return std::string(text.substr(text.size() - keep));
    std::string field(std::min(spaces, keep - text.size()), ' ');
    field.append(text);
    return field;
}

std::string NumberField(std::string_view text, std::size_t spaces, std::size_t keep) {
    if (text.size() > keep)
        return std::string(text);
    return PadCutRight(text, spaces, keep);
}

std::string NameField(std::string_view text, std::size_t width) {
    std::string field(text);
    if (field.size() < width)
        field.append(width - field.size(), ' ');
    return field;
}

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}
