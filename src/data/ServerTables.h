#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/Statement.h"
#include "db/TableSchema.h"

// The tables of data.dll and AutoStudy.SQ3 as a PostgreSQL server holds them for a clinic's
// terminals: the same names and columns (TableSchema::CreateOnServer), so that every read that
// SQLite answers in the order rows were stored is answered so by the server too.
namespace server {

std::vector<TableSchema> LearnedTables();    // brain, musi, musi_group
std::vector<TableSchema> StatisticsTables(); // Auto, CountIY, Months
// What the server keeps of the statistics it was given: its own identity (Identity: one row,
// made by its set-up) and the identities of the folders uploaded to it (Uploads: identity, when,
// from where). Only the set-up, the upload and the download read them.
std::vector<TableSchema> UploadTables();
// Every one of them, in the order above.
std::vector<TableSchema> AllTables();

// The indexes of those tables, in the order the set-up makes them.
std::vector<IndexSchema> Indexes();

// Whether the server holds the data file named (data.dll, AutoStudy.SQ3) instead of a folder.
bool HoldsFile(std::string_view file);

// What makes the tables named (by the names here) and every index that is missing, in order: the
// tables first, then the indexes as the files have them.
std::vector<std::string> CreateStatements(const std::vector<std::string>& tables);

} // namespace server
