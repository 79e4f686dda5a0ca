#include "ClaimFile.h"

#include <algorithm>

#include "common/FileBytes.h"
#include "common/Sjis.h"

void Explode(std::string_view separator, std::string_view line, FieldArray& fields) {
    for (auto& f : fields)
        f.clear();
    // The line is treated as if a separator followed it; the last separator closes the last
    // field and adds none of its own.
    size_t pos = 0;
    for (size_t start = 0; start < line.size() + 1 && pos < fields.size(); ++pos) {
        size_t end = line.find(separator, start);
        if (end == std::string_view::npos)
            end = line.size();
        fields[pos].assign(line.substr(start, end - start));
        start = end + separator.size();
        if (start > line.size())
            break;
    }
}

FieldArray Explode(std::string_view line) {
    FieldArray fields;
    Explode(",", line, fields);
    return fields;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.emplace_back(bytes.substr(start));
    return lines;
}

bool ConvertUtf8Claim(std::string& bytes) {
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    // A real Shift_JIS claim with any Japanese in it is practically never well-formed UTF-8.
    if (ascii || !IsWellFormedUtf8(bytes))
        return false;
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    bytes = Utf8TextToSjis(text);
    return true;
}

std::vector<std::string> LoadClaimLines(const std::string& path, bool* fromUtf8) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const FileReadError& e) {
        throw ClaimFileError("Cannot read the claim file \"" + path + "\": " + e.what());
    }
    const bool converted = ConvertUtf8Claim(bytes);
    if (fromUtf8)
        *fromUtf8 = converted;
    return SplitLines(bytes);
}
