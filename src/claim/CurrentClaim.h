#pragma once

#include <string>
#include <vector>

#include "claim/ClaimIndex.h"
#include "common/Int32List.h"

// The patient interpreted last: texts as they stand in the claim file (Shift_JIS) or as words,
// with parallel lists per record type.
struct CurrentClaim {
    std::string TreatDateText;
    std::string PatientName;
    std::string BirthDateText;
    std::string ChartNo;
    std::string RealDays;
    std::string TotalPoints;

    std::vector<std::string> SyCodes, SyStartText, SyOutcome, SyNames;
    std::vector<std::string> SiCodes, SiPoints, SiCounts, SiNames;
    std::vector<std::string> IyCodes, IyAmounts, IyPoints, IyCounts, IyNames;
    std::vector<std::string> ToCodes, ToPoints, ToCounts, ToNames;
    TInt32List SiMissing, IyMissing, ToMissing;

    // Empties the texts and the lists read from the records, RealDays and TotalPoints included
    // (a claim without an HO record must not show the previous patient's). Names and flags
    // are left to the lookups and the check, which empty them before filling.
    void InitGrobalVar();
};

// The outcome word of an SY record's outcome code.
std::string OutcomeWord(const std::string& code);

// Fills `claim` from patient `index`'s lines: those after its RE line up to the next RE line, or
// for the last patient up to the file's last line inclusive; a GO record ends them earlier.
// Raises std::out_of_range for an index outside 0 .. patients - 1, after the reset.
void InterpretRece(const ClaimIndex& file, int index, CurrentClaim& claim);
