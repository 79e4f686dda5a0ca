#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "db/SQLiteDatabase.h"

// The rows a query answers on a database file, in its order, each row's values joined by "|",
// NULL written as `null` (the empty text unless told).
inline std::vector<std::string> RowsOf(const std::filesystem::path& file, const std::string& sql,
                                       const std::string& null = "") {
    TSQLiteDatabase db(file.string());
    TSQLiteTable t = db.GetTable(sql);
    std::vector<std::string> rows;
    for (; !t.Eof(); t.Next()) {
        std::string row;
        for (int c = 0; c < t.ColCount(); ++c)
            row += (c ? "|" : "") + (t.FieldIsNull(c) ? null : t.FieldAsString(c));
        rows.push_back(row);
    }
    return rows;
}
