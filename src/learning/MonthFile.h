#pragma once

#include <functional>
#include <string>

#include "claim/ClaimFile.h"

// A month as a pass counts it: the claim file's name (without its folder), the SHA-256 of its
// bytes, and, once counted, when (LocalTimeNow). The bytes tell the month: a file of the same
// name may be next month's, and a copy under another name is the same month.
struct CountedMonth {
    std::string name, checksum, when;
};

// A claim file read for a pass: what it holds, and the month it is (its name and checksum).
struct MonthFile {
    ClaimFile file;
    CountedMonth month;
};
// Reads the file as ClaimFile::Load does (ClaimFileError) and takes the checksum of its bytes.
MonthFile LoadMonthFile(const std::string& path);

// Whether to count once more a month that was counted before (`before`: its latest count).
// Asked after the pass counted nothing, outside its transaction; none answers no.
using CountAgain = std::function<bool(const CountedMonth& before)>;
