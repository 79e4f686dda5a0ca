#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The complete result of one query, held in memory after its statement has been reset, so a
// result never holds a statement or a lock.
class ResultTable {
public:
    enum class ColumnType { Integer, Real, Text, Blob, Null };

    // A blob is kept apart from text so that its bytes read back unchanged.
    struct Blob {
        std::string bytes;
        bool operator==(const Blob&) const = default;
    };
    using Value = std::variant<std::int64_t, double, std::string, Blob>;
    using Row = std::vector<std::optional<Value>>; // nullopt: SQL NULL

    ResultTable() = default;
    ResultTable(std::vector<std::string> upperNames, std::vector<ColumnType> types,
                std::vector<Row> rows);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColCount() const { return static_cast<int>(names_.size()); }
    const std::vector<std::string>& ColumnNames() const { return names_; }
    ColumnType ColumnTypeAt(int column) const;

    // Raises DatabaseError "Field <name> Not found. Empty dataset" on a result without rows,
    // "Field not found in dataset: <name>" when no column bears the name (case ignored).
    int FieldIndex(std::string_view name) const;

    // Raises DatabaseError "Table is at End of File" past the last row, and a message naming
    // the position when the column does not exist. NULL reads as the empty text.
    std::string FieldAsString(int column) const;
    // Whether the current row's value is NULL (FieldAsString reads it as the empty text). Raises
    // as FieldAsString does.
    bool FieldIsNull(int column) const;
    // A text value exactly as stored, zero bytes included, or none for NULL: what binds back to
    // find the same row. Raises as FieldAsString does.
    std::optional<std::string> StoredText(int column) const;

    // An integer value as stored (a count, a rowid), without a round trip through its text;
    // raises DatabaseError naming the column for NULL or a value of another type.
    std::int64_t FieldAsInt64(int column) const;
    // The same, none for NULL (and for a column typed by a null first value, which FieldAsString
    // reads as empty in every row).
    std::optional<std::int64_t> FieldAsOptionalInt64(int column) const;

    bool Next();
    bool Eof() const { return current_ >= rows_.size(); }

    // What FieldAsString shows for a value of a column of the type.
    static std::string AsString(const std::optional<Value>& value, ColumnType type);

private:
    const std::optional<Value>& Cell(int column) const;

    std::vector<std::string> names_;
    std::vector<ColumnType> types_;
    std::vector<Row> rows_;
    std::size_t current_ = 0;
};

// General format, at most 15 significant digits, "." as decimal separator, no decimal part for
// an integral value (3, not 3.0); exponent form "1.5E-7" / "1E20" outside the fixed range.
std::string FormatReal(double value);
