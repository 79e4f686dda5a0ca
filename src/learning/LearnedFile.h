#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataPlace.h"

// The learned-data file: every brain, musi and musi_group row of data.dll as UTF-8
// tab-separated text, for looking at, backing up and moving to another machine without SQL.
//
//   table<TAB>c1<TAB>c2<TAB>c3             the header line
//   brain<TAB>key<TAB>item<TAB>disease     a link: three values
//   musi<TAB>key<TAB>item                  an exemption: two values
//   musi_group<TAB>key<TAB>item<TAB>group  which group stored an exemption: three values
//
// Files written before groups existed have no musi_group rows and read as they always did.
// A value is its text with \\ for a backslash, \t, \n and \r for tab, line feed and carriage
// return, and \xHH for a zero byte and a byte that is no part of well-formed UTF-8 (values go
// out and come back with every byte, zero bytes included); \N alone is NULL, kept
// apart from the empty text. Lines end with LF (CR LF is read as well). Rows come in the
// database's order, repeats included.

// A malformed learned-data file; the message names the file and the line.
class LearnedFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using LearnedValue = std::optional<std::string>; // nullopt: NULL

enum class LearnedTable { Links, Exemptions, GroupNotes }; // brain, musi, musi_group

struct LearnedRow {
    LearnedTable table = LearnedTable::Links;
    std::vector<LearnedValue> values; // c1 … c3; c1 and c2 of an exemption
    bool operator==(const LearnedRow&) const = default;
};

std::string WriteLearnedText(const std::vector<LearnedRow>& rows);

// Raises LearnedFileError "<source>: line N: <reason>" for a wrong header, a wrong table name or
// field count, a bad escape, or text that is not UTF-8.
std::vector<LearnedRow> ReadLearnedText(std::string_view text, const std::string& source);

struct LearnedCounts {
    std::int64_t links = 0, exemptions = 0, groupNotes = 0;
};

// Writes every row of place's data.dll into `file` (replaced whole, never half-written), read
// as one snapshot: an export while another terminal applies a group holds the group's
// exemptions with their notes or neither.
LearnedCounts ExportLearned(const DataPlace& place, const std::filesystem::path& file);

struct LearnedImportCounts {
    LearnedCounts added, present;
    std::int64_t ownKept = 0; // group notes left out: the exemption was this data.dll's already
    // Values a server could not store as they were, each said in a line: stored as the file
    // writes them (ServerStorable).
    std::vector<std::string> converted;
};

// Adds the rows of the file that data.dll lacks, in one transaction: a row counts as present
// when data.dll holds a row with all its columns equal (NULL equal to NULL), as many times as
// the file holds it. A group note is added only with an exemption this import adds: one that
// data.dll held already stays the clerk's (or its group's). Into a server, a value it cannot
// store goes as the file writes it (MakeServerStorable). Nothing is written when the file is
// malformed (LearnedFileError) or a statement fails (DatabaseError).
LearnedImportCounts ImportLearned(const DataPlace& place, const std::filesystem::path& file);

// A value as a learned-data file writes it (its escapes).
std::string EscapedLearnedValue(std::string_view value);
// Whether a server can store a text as it is: well-formed UTF-8 without a zero byte. SQLite
// stores any bytes, and a data.dll may hold such a value (a name cut in half by another program).
bool ServerStorable(std::string_view value);
// Makes every value of `rows` that a server cannot store what the learned-data file writes for
// it, so that one such byte does not refuse a whole move; answers a line for each, naming where
// it was (`source`: the file), its table, its row and column, and what it became.
std::vector<std::string> MakeServerStorable(std::vector<LearnedRow>& rows,
                                            const std::string& source);

class Database;
// Every row of the learned data, links first, then exemptions and group notes, each in the
// database's order.
std::vector<LearnedRow> ReadLearnedRows(Database& db);
// The rows of `incoming` that `db` lacks, added by ImportLearned's rule, inside the caller's
// transaction.
LearnedImportCounts AddLearnedRows(Database& db, const std::vector<LearnedRow>& incoming);
