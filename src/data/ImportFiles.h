#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the imports of masters and indications share: reading and splitting their files, and
// what they report.

// A refused or failed import. The message names the file and, when a line is at fault, its
// number and the reason.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<file>: line <line>: <reason>".
[[noreturn]] void FailAt(const std::filesystem::path& file, int line, const std::string& reason);

// What an import did to one table; codes decide what counts as inserted, updated or deleted.
struct ImportCounts {
    std::string table;
    std::string label;         // what the table holds, for people
    std::int64_t before = 0;   // rows
    std::int64_t inserted = 0; // codes new to the table
    std::int64_t updated = 0;  // codes already there, rewritten
    std::int64_t deleted = 0;  // codes removed
    std::int64_t after = 0;    // rows
    std::int64_t notFound = 0; // changed or abolished rows whose code the table lacked
};

// "iyakuhin (drugs): before 0, inserted 3, updated 0, deleted 0, after 3"
std::string FormatCounts(const ImportCounts& counts);

// What an import reports while it works, for whoever shows its progress: first every file is
// read and checked, then written. Rows count over the whole run, every file's rows once.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    // File `index` (from 0) of `files` is about to be read.
    virtual void Reading(const std::filesystem::path& file, int index, int files) {
        (void)file, (void)index, (void)files;
    }
    // It was read and checked: what it holds, in words ("drugs (iyakuhin), full, 3 rows, …").
    virtual void Read(const std::filesystem::path& file, const std::string& what) {
        (void)file, (void)what;
    }
    // The import made a data file the folder lacked ("data.dll: brain, musi").
    virtual void Made(const std::string& what) { (void)what; }
    // File `index` of `files` is about to be written.
    virtual void Writing(const std::filesystem::path& file, int index, int files) {
        (void)file, (void)index, (void)files;
    }
    // Rows written so far, of every file, and how many there are in all.
    virtual void Rows(std::size_t done, std::size_t total) { (void)done, (void)total; }
    // The file is written and committed.
    virtual void Written(const std::filesystem::path& file) { (void)file; }
};

// The file's bytes, raising ImportError naming it when it cannot be read.
std::string ReadImportFile(const std::filesystem::path& file);

// The text as UTF-8: kept when it already is well-formed UTF-8 (a leading byte order mark
// dropped), read as CP932 otherwise.
std::string DecodeImportText(std::string_view bytes);

// The non-empty lines with their numbers counted from 1; CR LF or LF, a final 0x1A ignored.
struct NumberedLine {
    int number;
    std::string_view text;
};
std::vector<NumberedLine> SplitNumberedLines(std::string_view text);

// The fields of one comma-separated line in one buffer: a master file holds millions of
// mostly tiny fields.
struct PackedFields {
    std::string packed;
    std::vector<std::uint32_t> ends;

    std::size_t size() const { return ends.size(); }
    std::string_view field(std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(packed).substr(begin, ends[i] - begin);
    }
};

// The fields of a tab-separated line, as views into it: the text before the first tab, between
// tabs and after the last one (a line without a tab is one field).
std::vector<std::string_view> SplitTabs(std::string_view line);

// One line of comma-separated values: a field is either bare (no quote in it) or quoted, with
// "" standing for a quote. Answers the reason for a malformed line, or "" with the fields
// appended to `out`.
std::string ParseCsvLine(std::string_view line, PackedFields& out);
// The same as separate texts. Raises std::invalid_argument with the reason.
std::vector<std::string> SplitCsvLine(std::string_view line);

// The value of a code (see common/Code.h). Raises std::invalid_argument with the reason for an
// empty code, a non-digit or more than 18 significant digits.
std::int64_t ParseCode(std::string_view code);
