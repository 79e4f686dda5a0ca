#include "FilePass.h"

#include <optional>

#include "check/Check.h"
#include "check/Lookups.h"
#include "data/Session.h"

void CheckFile(const ClaimFile& file, Lookups& lookups, PassListener& listener) {
    std::optional<ReadBatch> batch;
    if (!lookups.Straightforward())
        batch.emplace(lookups.Session());
    for (int i = 0; i < file.PatientCount(); ++i) {
        listener.PatientStarted(i);
        const Claim claim = CheckPatient(file, i, lookups);
        listener.PatientChecked(i, claim);
    }
}
