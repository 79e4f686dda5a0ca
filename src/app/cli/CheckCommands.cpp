// check and list: what a claim file holds.
#include <iostream>

#include "app/cli/CheckCommand.h"
#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"

// Carries the parsed options over one by one; straightforward is not set here and so stays false.
// The exit status is whatever RunCheck answers.
int RunCheckCommand(const Options& o) {
    CheckRequest request;
    request.place = o.place;
    for (const std::filesystem::path& file : o.files)
        request.claimFiles.push_back(file.string());
    request.detail = o.detail;
    request.candidates = o.candidates;
    request.cp932 = o.cp932;
    request.csv = o.csv;
    request.report = o.report;
    request.rules = o.rules;
    return RunCheck(request, std::cout, std::cerr);
}

int RunListCommand(const Options& o) {
    const ClaimFile file = ClaimFile::Load(o.file);
    if (file.FromUtf8())
        std::cerr << Utf8ClaimNote(o.file) << '\n';
    std::cout << SjisToUtf8(file.SummaryText()) << '\n';
    for (int i = 0; i < file.PatientCount(); ++i)
        std::cout << SjisToUtf8(file.PatientName(i)) << '\n';
    // Comes after the printing, so a file without patients still shows its summary before the
    // error; kExitOk is reached only when there is at least one patient.
    RequirePatients(file);
    return kExitOk;
}
