/*
 * Checks a claim file's patients in order within one lookup pass.
 */
#include "FilePass.h"

#include "check/Check.h"
#include "check/Lookups.h"

void CheckFile(const ClaimFile& file, Lookups& lookups, PassListener& listener) {
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    for (int i = 0; i < file.PatientCount(); ++i) {
        listener.PatientStarted(i);
        const Claim claim = CheckPatient(file, i, lookups);
        listener.PatientChecked(i, claim);
    }
    // Skipped when a check or listener call throws, so the last batch goes unstored.
    pass.Finish();
}
