#include "Redact.h"

#include "common/ByteText.h"

namespace {

constexpr std::string_view kHidden = "***";

bool EndsAddress(char c) { return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t'; }

// "user:secret@host" -> "user:***@host", from `at` (just after "://") on.
std::size_t HideUserPassword(std::string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !EndsAddress(text[end]))
        ++end;
    const std::size_t userEnd = text.rfind('@', end == 0 ? 0 : end - 1);
    if (userEnd == std::string::npos || userEnd < at)
        return end;
    const std::size_t colon = text.find(':', at);
    if (colon == std::string::npos || colon > userEnd)
        return end;
    text.replace(colon + 1, userEnd - colon - 1, kHidden);
    return colon + 1 + kHidden.size();
}

// The value after "password=" at `at`: up to '&' or a blank, or a quoted one whole.
void HideValue(std::string& text, std::size_t at) {
    std::size_t end = at;
    if (end < text.size() && text[end] == '\'') {
        for (++end; end < text.size() && text[end] != '\''; ++end)
            if (text[end] == '\\')
                ++end;
        end = end < text.size() ? end + 1 : text.size();
    } else {
        while (end < text.size() && text[end] != '&' && text[end] != ' ' && text[end] != '\t')
            ++end;
    }
    text.replace(at, end - at, kHidden);
}

} // namespace

std::string WithoutPasswords(std::string_view input) {
    std::string text(input);
    const std::string lower = AsciiLower(text);
    // Found in the lower-cased copy; the replacements keep positions from the end backwards.
    for (std::size_t i = lower.size(); i-- > 0;) {
        if (lower.compare(i, 9, "password=") == 0) {
            const bool keyword = i == 0 || lower[i - 1] == ' ' || lower[i - 1] == '\t' ||
                                 lower[i - 1] == '?' || lower[i - 1] == '&';
            if (keyword)
                HideValue(text, i + 9);
        } else if (lower.compare(i, 3, "://") == 0 &&
                   ((i >= 10 && lower.compare(i - 10, 10, "postgresql") == 0) ||
                    (i >= 8 && lower.compare(i - 8, 8, "postgres") == 0))) {
            HideUserPassword(text, i + 3);
        }
    }
    return text;
}
