#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Filling analyzE3.dll from the official code master files, and the pieces that the import of
// indications shares with it.

// A refused or failed import. The message names the file and, when a line is at fault, its
// number and the reason.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// Detect: a file with at least one row of change kind 0 is a full file, any other an update;
// unchanged rows are never part of a published update.
enum class MasterFileMode { Detect, Full, Update };

// Reads every file, recognising its master from column 2 of its rows, and refuses the whole
// run (ImportError) before anything is written when one of them cannot be read, recognised or
// parsed. Then applies the files in the order given, each in a transaction of its own, into
// dataDir/analyzE3.dll (created with its tables when missing). Progress goes to `progress`.
// Answers the counts per master, in the order the masters first appear.
std::vector<ImportCounts> ImportMasters(const std::filesystem::path& dataDir,
                                        const std::vector<std::filesystem::path>& files,
                                        MasterFileMode mode, std::ostream& progress);

// --- shared with the import of indications -------------------------------------------------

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

// One line of comma-separated values: a field is either bare (no quote in it) or quoted, with
// "" standing for a quote. Raises std::invalid_argument with the reason for a malformed line.
std::vector<std::string> SplitCsvLine(std::string_view line);

// The value of a code of decimal digits, leading zeros carrying no weight. Raises
// std::invalid_argument with the reason for an empty code, a non-digit or more than 18
// significant digits.
std::int64_t ParseCode(std::string_view code);
