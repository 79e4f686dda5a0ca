/*
 * Turns the bytes of an import file into UTF-8 text, lines and fields. The steps fit one another:
 * ReadImportFile gets the bytes, DecodeImportText makes UTF-8 of them, SplitNumberedLines cuts
 * lines, and SplitTabs or the CSV functions cut fields. ParseCode and the CSV functions know
 * neither file nor line and report a bare reason, which FailAt can put behind both. SplitTabs
 * returns views, so the text of the line must outlive them.
 */
#include "ImportFiles.h"

#include <algorithm>

#include "common/Code.h"
#include "common/FileBytes.h"
#include "common/Sjis.h"

void FailAt(const std::filesystem::path& file, int line, const std::string& reason) {
    throw ImportError(file.string() + ": line " + std::to_string(line) + ": " + reason);
}

std::string FormatCounts(const ImportCounts& n) {
    std::string s = n.table + " (" + n.label + "): before " + std::to_string(n.before) +
                    ", inserted " + std::to_string(n.inserted) + ", updated " +
                    std::to_string(n.updated) + ", deleted " + std::to_string(n.deleted) +
                    ", after " + std::to_string(n.after);
    if (n.notFound > 0)
        s += ", not found " + std::to_string(n.notFound);
    return s;
}

std::string ReadImportFile(const std::filesystem::path& file) {
    try {
        return ReadWholeFile(file);
    } catch (const FileReadError& e) {
        throw ImportError(file.string() +
                          (e.Opening() ? ": cannot be opened: " : ": cannot be read: ") + e.what());
    }
}

std::string DecodeImportText(std::string_view bytes) {
    // UTF-8 is tested first because the other conversion accepts any bytes, putting "?" for what
    // it cannot read, and so could not tell the two apart.
    if (IsWellFormedUtf8(bytes)) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        return std::string(bytes);
    }
    return SjisToUtf8(bytes);
}

std::vector<NumberedLine> SplitNumberedLines(std::string_view text) {
    // 0x1A is the DOS end-of-file mark; left in after the last line break, it would count as a
    // line of its own.
    if (!text.empty() && text.back() == '\x1A')
        text.remove_suffix(1);
    std::vector<NumberedLine> lines;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // min turns npos into the end of the text, so a last line without a line break is kept.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++number;
        if (!line.empty())
            lines.push_back({number, line});
        start = end + 1;
    }
    return lines;
}

// Gives at least one field: "a\t\tb" makes three, the middle one empty, and an empty line makes
// one empty field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Appends the fields without their quotes end to end to packed and records where each one ends:
// a,"b""c", gives ab"c with the ends 1, 4, 4. An empty answer means success; after a reason, out
// keeps what was read so far. Nothing is cleared here, so out should come in empty.
std::string ParseCsvLine(std::string_view line, PackedFields& out) {
    std::string& packed = out.packed;
    std::size_t i = 0;
    while (true) {
        if (i < line.size() && line[i] == '"') {
            const std::size_t open = i++;
            while (true) {
                if (i >= line.size())
                    return "the quote opened at column " + std::to_string(open + 1) +
                           " is not closed";
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        packed += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                packed += line[i++];
            }
            if (i < line.size() && line[i] != ',')
                return "text after the closing quote at column " + std::to_string(i + 1);
        } else {
            const std::size_t comma = std::min(line.find(',', i), line.size());
            const std::string_view bare = line.substr(i, comma - i);
            // Columns count bytes from 1: in ab"c the quote is at column 3.
            if (const std::size_t q = bare.find('"'); q != std::string_view::npos)
                return "a quote inside an unquoted field at column " + std::to_string(i + q + 1);
            packed += bare;
            i = comma;
        }
        out.ends.push_back(static_cast<std::uint32_t>(packed.size()));
        // Tested after the field is stored, so a line ending in a comma still yields its last,
        // empty field.
        if (i >= line.size())
            return {};
        ++i; // the comma
    }
}

std::vector<std::string> SplitCsvLine(std::string_view line) {
    PackedFields fields;
    if (std::string reason = ParseCsvLine(line, fields); !reason.empty())
        throw std::invalid_argument(reason);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out.emplace_back(fields.field(i));
    return out;
}

std::int64_t ParseCode(std::string_view code) {
    std::int64_t value = 0;
    switch (ReadCode(code, value)) {
    case CodeFault::None:
        return value;
    case CodeFault::Empty:
        throw std::invalid_argument("the code is empty");
    case CodeFault::NotDigits:
        throw std::invalid_argument("code \"" + std::string(code) + "\" is not all digits");
    case CodeFault::TooLong:
        // Leaves the switch for the throw below, which ends the function on this path.
        break;
    }
    throw std::invalid_argument("code \"" + std::string(code) + "\" has more than " +
                                std::to_string(kMaxCodeDigits) + " significant digits");
}
