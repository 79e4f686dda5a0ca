#pragma once

#include <filesystem>

#include "check/CheckRules.h"
#include "data/DataPlace.h"
#include <ostream>
#include <string>
#include <vector>

// `sorinel-cli check`: the main window's open pass without a window.
struct CheckRequest {
    DataPlace place;                     // the data folder, and the server when there is one
    std::vector<std::string> claimFiles; // checked in turn
    bool detail = false;                 // the individual view of every patient after the verdicts
    bool candidates = false;             // with detail: each unbacked item's candidates
    bool cp932 = false;                  // write the Shift_JIS bytes as built instead of UTF-8
    bool csv = false;   // the result as CSV (ResultCsv) instead of the summary and verdicts
    std::string report; // where the month report of every file goes as one PDF, or ""
    CheckRules rules;   // the check's rules of the run (CheckRulesFor)
    // The pass the straightforward way (see Lookups::SetStraightforward); only the benchmark
    // asks for it.
    bool straightforward = false;
};

// Checks every patient of each claim file in turn as the open pass does, printing the summary and
// the verdict lines (and the detail); with several files each is introduced by "[file] PATH".
// Files that cannot be read are said on `err` and the others checked; the answer is the worst of
// the files'. The month reports ("病名もれ一覧") go to `report` as one PDF, each file's from a new
// page, the first page naming the files that were not checked and why; with none checked it is
// not written. Answers 0 when no patient is "病名もれ" (every
// one "○" or "対象外"; those not checked are noted on `err`), 1 when one is, 2 on an error (its
// message on `err`, naming the file) and for a file without any patient (no RE record), said on
// `err` after the summary; what was printed before an error stays. A file that holds no medical
// claims is refused before the data files are opened (2, naming its kind). A file read converted
// from UTF-8 is noted on `err`.
int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err);
