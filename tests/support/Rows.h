#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "db/FileDatabase.h"
#include "db/PgDatabase.h"

// A result's rows, each row's values joined by "|", NULL written as `null`.
inline std::vector<std::string> JoinedRows(ResultTable t, const std::string& null) {
    std::vector<std::string> rows;
    for (; !t.Eof(); t.Next()) {
        std::string row;
        for (int c = 0; c < t.ColCount(); ++c)
            row += (c ? "|" : "") + (t.FieldIsNull(c) ? null : t.FieldAsString(c));
        rows.push_back(row);
    }
    return rows;
}

// The rows a query answers on a database file, in its order (NULL the empty text unless told).
inline std::vector<std::string> RowsOf(const std::filesystem::path& file, const std::string& sql,
                                       const std::string& null = "") {
    FileDatabase db(file.string());
    return JoinedRows(db.GetTable(sql), null);
}

// The same on a server, the query in the server's words, in the order answered (NULL written
// "null").
inline std::vector<std::string> ServerRows(const std::string& address, const std::string& sql) {
    PgDatabase db(address, {});
    std::vector<std::string> rows =
        JoinedRows(db.GetTable(Statement({}, sql, Statement::Read)), "null");
    db.Close();
    return rows;
}
