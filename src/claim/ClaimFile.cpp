#include "ClaimFile.h"

#include <algorithm>
#include <limits>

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

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Calls f with the first byte of every line.
template <class F> void ForEachLineStart(std::string_view bytes, F&& f) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!IsLineEnd(bytes[i]))
            continue;
        f(start);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        f(start);
}

} // namespace

std::string_view TextLines::operator[](std::size_t n) const {
    const std::size_t begin = starts_[n];
    std::size_t end = starts_[n + 1];
    if (end > begin && IsLineEnd(bytes_[end - 1])) {
        --end;
        if (bytes_[end] == '\n' && end > begin && bytes_[end - 1] == '\r')
            --end;
    }
    return std::string_view(bytes_).substr(begin, end - begin);
}

TextLines SplitLines(std::string bytes) {
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("it is 4 GiB or larger");
    TextLines lines;
    // Counted first, so that the list of starts is allocated once, at its size.
    std::size_t count = 0;
    ForEachLineStart(bytes, [&](std::size_t) { ++count; });
    lines.starts_.reserve(count + 1);
    ForEachLineStart(bytes, [&](std::size_t start) {
        lines.starts_.push_back(static_cast<std::uint32_t>(start));
    });
    if (count > 0)
        lines.starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
    lines.bytes_ = std::move(bytes);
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

TextLines LoadClaimLines(const std::string& path, bool* fromUtf8) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const FileReadError& e) {
        throw ClaimFileError(path, e.what());
    }
    const bool converted = ConvertUtf8Claim(bytes);
    if (fromUtf8)
        *fromUtf8 = converted;
    try {
        return SplitLines(std::move(bytes));
    } catch (const std::length_error& e) {
        throw ClaimFileError(path, e.what());
    }
}
