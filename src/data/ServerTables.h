#pragma once

#include <string>
#include <vector>

#include "db/PgDatabase.h"

// The tables of data.dll and AutoStudy.SQ3 as a PostgreSQL server holds them for a clinic's
// terminals: the same names and columns, the texts compared byte by byte as SQLite compares
// them (COLLATE "C"), the integers 64 bits wide, and before the columns a rowid that numbers
// the rows in the order they were stored, as SQLite's rowid does, so that every read that SQLite
// answers in that order is answered so by the server too.
namespace server {

std::vector<PgTable> LearnedTables();    // brain, musi, musi_group
std::vector<PgTable> StatisticsTables(); // Auto, CountIY, Months
// What the server keeps of the statistics it was given: its own identity (Identity: one row,
// made by its set-up) and the identities of the folders uploaded to it (Uploads: identity, when,
// from where). Only the set-up, the upload and the download read them.
std::vector<PgTable> UploadTables();
// Every one of them, in the order above.
std::vector<PgTable> AllTables();

// What makes the tables named (by the names here) and every index that is missing, in order: the
// tables' own statements here, the indexes as the files have them.
std::vector<std::string> CreateStatements(const std::vector<std::string>& tables);

} // namespace server
