#include "ClaimFile.h"

#include "common/FileBytes.h"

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

std::vector<std::string> LoadClaimLines(const std::string& path) {
    try {
        return SplitLines(ReadWholeFile(path));
    } catch (const FileReadError& e) {
        throw ClaimFileError("Cannot read the claim file \"" + path + "\": " + e.what());
    }
}
