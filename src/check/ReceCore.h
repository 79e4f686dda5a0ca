#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "claim/ClaimIndex.h"
#include "claim/CurrentClaim.h"
#include "db/DataFiles.h"

// The working data of the main window without the window: the loaded claim file, the current
// claim and the three long-lived connections, with the lookups and the check over them. The
// desktop program, the command line and the tests all drive this one class.
class ReceCore {
public:
    ClaimIndex File;
    CurrentClaim Claim;
    MainConnections Db;

    // Opens the three database files of dataDir and ensures their indexes (raises on the first
    // failure; see MainConnections).
    void OpenDatabases(const std::filesystem::path& dataDir);
    // Maintenance and close at the end of the program.
    void CloseDatabases();

    // Empties the file, resets the current claim, then reads and indexes the file. Raises
    // ClaimFileError; the file and claim are then left empty.
    void LoadFile(const std::string& path);

    void InterpretRece(int index) { ::InterpretRece(File, index, Claim); }

    // Names of the current claim's codes through the masters (Shift_JIS).
    void ConvertSyoubyou();
    void ConvertRece();
    std::string ConvertIY(const std::string& code);

    // Flags every item of the current claim and answers how many no disease backs. Stores a
    // link for every disease named in an unbacked drug's indication.
    int AnalyzeRece();

private:
    // The master's name of a code, or notFoundPrefix followed by the code.
    std::string LookUpName(const char* sql, const std::string& code,
                           const std::string& notFoundPrefix);
    bool KeyExists(const char* sql, std::string key);
    std::string Indication(const std::string& code);
    void StoreDerivedLink(const std::string& key, const std::string& drugName,
                          const std::string& diseaseName);
    TSQLiteDatabase& Connection(const std::unique_ptr<TSQLiteDatabase>& db, const char* file);
    void ClearItemFlags();

    std::filesystem::path dataDir_;
    SqlParams keyParam_{SqlParam::Text("")}; // reused: the check asks a million keys per file
};

// The value of a code made only of decimal digits; none for anything else (empty, signs,
// blanks, letters, more than a 64-bit integer holds). Such a code is found in no master.
std::optional<std::int64_t> CodeNumber(std::string_view code);
