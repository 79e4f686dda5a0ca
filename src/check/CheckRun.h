#pragma once

#include <filesystem>
#include <ostream>
#include <string>

// What `sorinel-cli check` does, as a whole: the program's life without windows.
struct CheckRequest {
    std::filesystem::path dataDir;
    std::string claimFile;
    bool detail = false; // the individual view of every patient after the verdicts
    bool cp932 = false;  // write the Shift_JIS bytes as built instead of UTF-8
    bool csv = false;    // the result as CSV (ResultCsv) instead of the summary and verdicts
    // The pass the straightforward way (see ReceCore::SetStraightforward); only the benchmark
    // asks for it.
    bool straightforward = false;
};

// Opens the databases, loads and checks the file as the main window's open pass does, prints
// the summary and the verdict lines (and the detail), then runs the end-of-program maintenance
// (only when all three files opened and were prepared). Answers 0 when every patient is "○",
// 1 when one is "病名もれ", 2 on an error, whose message goes to `err`, a database failure's
// after the path of its file, and 2 for a file without any patient (no RE record), said on
// `err` after the summary; what was printed before an error stays. A file read converted from
// UTF-8 is noted on `err`.
int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err);

// What the command line says of a claim file read converted from UTF-8.
std::string Utf8ClaimNote(const std::string& path);
