#pragma once

#include <string>
#include <vector>

#include "claim/ClaimFile.h"
#include "common/Int32List.h"

// The loaded claim file and its patient index. Patient i is the i-th RE line of the file.
struct ClaimIndex {
    TextLines FileLines;
    std::vector<std::string> PatientNames;
    // The RE line of every patient, then the file's last line number: the last line of the last
    // patient's records (inclusive). One element more than PatientNames.
    TInt32List PatientLineIndex;

    void ListUp();
    int PatientCount() const { return static_cast<int>(PatientNames.size()); }
    // "<lines>行<patients>人分".
    std::string SummaryText() const;
    // Position 6 of the header record on line 0 (empty for an empty file).
    std::string TitleField() const;
};
