/*
 * Holds the rows of a finished query in memory and reads them through a cursor, current_, that
 * moves only forward here. The field readers go through Cell, which checks the cursor and the
 * column before the value is turned into text or an integer, and a read that cannot be met raises
 * DatabaseError. AsString needs no table, so a single fetched cell can be worded by the same
 * rules, with FormatReal writing the real numbers.
 */
#include "ResultTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DatabaseError.h"
#include "common/ByteText.h"

ResultTable::ResultTable(std::vector<std::string> upperNames, std::vector<ColumnType> types,
                         std::vector<Row> rows)
    : names_(std::move(upperNames)), types_(std::move(types)), rows_(std::move(rows)) {}

// Needs no current row, but a table built without types, as PgDatabase does for an empty result,
// has every column out of range.
ResultTable::ColumnType ResultTable::ColumnTypeAt(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= types_.size())
        throw DatabaseError("Column index out of range: " + std::to_string(column));
    return types_[static_cast<std::size_t>(column)];
}

// Letter case is ignored and the first of several equal names wins. A table without rows raises
// even for a name the query had.
int ResultTable::FieldIndex(std::string_view name) const {
    if (names_.empty() || rows_.empty())
        throw DatabaseError("Field " + std::string(name) + " Not found. Empty dataset");
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (EqualsIgnoringAsciiCase(names_[i], name))
            return static_cast<int>(i);
    throw DatabaseError("Field not found in dataset: " + std::string(name));
}

// The reference points into rows_, so it must not outlive the table.
const std::optional<ResultTable::Value>& ResultTable::Cell(int column) const {
    if (Eof())
        throw DatabaseError("Table is at End of File");
    const Row& row = rows_[current_];
    if (column < 0 || static_cast<std::size_t>(column) >= row.size())
        throw DatabaseError("Column index out of range: " + std::to_string(column));
    return row[static_cast<std::size_t>(column)];
}

bool ResultTable::FieldIsNull(int column) const { return !Cell(column); }

std::string ResultTable::FieldAsString(int column) const {
    const auto& cell = Cell(column);
    return AsString(cell, ColumnTypeAt(column));
}

std::string ResultTable::AsString(const std::optional<Value>& cell, ColumnType type) {
    // A column typed by a null first value shows nothing, even where later rows hold values.
    if (!cell || type == ColumnType::Null)
        return {};
    struct Reader {
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return FormatReal(v); }
        // Text ends at its first zero byte, while a blob keeps all its bytes; without a zero byte,
        // find gives npos and substr keeps the whole.
        std::string operator()(const std::string& v) const { return v.substr(0, v.find('\0')); }
        std::string operator()(const Blob& v) const { return v.bytes; }
    };
    return std::visit(Reader{}, *cell);
}

// Unlike FieldAsString, tells null from empty, and gives a text whole, past a zero byte and
// whatever the column's type.
std::optional<std::string> ResultTable::StoredText(int column) const {
    const auto& cell = Cell(column);
    if (!cell)
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*cell))
        return *text;
    return FieldAsString(column);
}

std::optional<std::int64_t> ResultTable::FieldAsOptionalInt64(int column) const {
    const auto& cell = Cell(column);
    if (!cell || ColumnTypeAt(column) == ColumnType::Null)
        return std::nullopt;
    if (const auto* number = std::get_if<std::int64_t>(&*cell))
        return *number;
    // Nothing is converted: a real, or a text of digits, raises too.
    throw DatabaseError("Field " + std::to_string(column) + " is not an integer: \"" +
                        FieldAsString(column) + "\"");
}

std::int64_t ResultTable::FieldAsInt64(int column) const {
    if (const std::optional<std::int64_t> number = FieldAsOptionalInt64(column))
        return *number;
    throw DatabaseError("Field " + std::to_string(column) + " is not an integer: NULL");
}

// True means that the cursor moved, not that a row is there: with one row, the first call from it
// returns true and leaves the cursor past the end.
bool ResultTable::Next() {
    if (current_ >= rows_.size())
        return false;
    ++current_;
    return true;
}

std::string FormatReal(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    // Round to 15 significant digits first; the rounded exponent decides the notation, so
    // 999999999999999.9 becomes 1E15 rather than a 16-digit integer.
    char buf[40];
    // One digit before the point and 14 after make the 15; the sign is left out here and put back
    // below.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    // 0.00001234 has exponent -5 and digits 1234, so four zeros follow "0."; 0.000001 has exponent
    // -6 and becomes 1E-6.
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const auto intDigits = static_cast<std::size_t>(exponent) + 1;
            // 1500 leaves digits 15 and needs four, so two zeros are put back; 12.5 leaves 125 and
            // is split after two.
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}
