#pragma once

#include "claim/Claim.h"
#include "claim/ClaimFile.h"

class Lookups;

// What a pass over a whole claim file reports, patient by patient, to whoever shows it.
class PassListener {
public:
    virtual ~PassListener() = default;
    // Patient `index` is about to be checked; what this shows stays when its check fails.
    virtual void PatientStarted(int index) { (void)index; }
    virtual void PatientChecked(int index, const Claim& claim) = 0;
};

// The open pass over a loaded file: every patient in file order as CheckPatient checks it, in
// one pass of the lookups (Lookups::Pass). The file belongs to the caller; nothing is kept. A
// failure ends the pass where it happens and is raised; what the listener was told before
// stays told, and the links of the last batch are not stored. Another program's lock on the
// learned data is no failure: see Lookups::StoreDerivedLinks.
void CheckFile(const ClaimFile& file, Lookups& lookups, PassListener& listener);
