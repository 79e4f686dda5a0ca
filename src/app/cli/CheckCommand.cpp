#include "CheckCommand.h"

#include "app/cli/Runner.h"
#include "check/Check.h"
#include "check/ClaimLines.h"
#include "check/FilePass.h"
#include "check/Lookups.h"
#include "check/ResultCsv.h"
#include "claim/ClaimFile.h"
#include "data/Session.h"

namespace {

// A verdict line per patient as the open pass checks it.
class VerdictPrinter : public PassListener {
public:
    VerdictPrinter(const ClaimFile& file, const Printer& print, bool quiet)
        : file_(file), print_(print), quiet_(quiet) {}
    void PatientChecked(int index, const Claim& claim) override {
        const int unbacked = claim.UnbackedCount();
        if (!quiet_)
            print_.Line(VerdictLine(claim.chartNo, file_.PatientName(index), unbacked));
        anyUnbacked = anyUnbacked || unbacked > 0;
    }
    bool anyUnbacked = false;

private:
    const ClaimFile& file_;
    const Printer& print_;
    bool quiet_; // standard output is for something else
};

void PrintDetail(const ClaimFile& file, Lookups& lookups, const Printer& out) {
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    for (int p = 0; p < file.PatientCount(); ++p) {
        const Claim claim = ReadPatientForView(file, p, lookups);
        out.Line("[patient] " + std::to_string(p));
        out.Line("[basic]");
        out.Lines(BasicInfoLines(claim));
        out.Line("[sy]");
        out.Lines(DiseaseLines(claim));
        const std::pair<const char*, ItemKind> lists[] = {
            {"[si]", ItemKind::Procedure}, {"[iy]", ItemKind::Drug}, {"[to]", ItemKind::Material}};
        for (const auto& [tag, kind] : lists) {
            const ItemLines list = ItemListLines(claim, kind);
            out.Line(tag);
            out.Lines(list.lines);
            out.Line("[selected] " + std::to_string(list.selected));
        }
    }
    pass.Finish();
}

} // namespace

int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    const Printer print(out, request.cp932);
    return WithSession(request.dataDir, DataSession::CheckFiles(), ReadsClaims::Yes, out, err,
                       [&](DataSession& s) {
                           Lookups lookups(s);
                           lookups.SetStraightforward(request.straightforward);
                           const ClaimFile file = ClaimFile::Load(request.claimFile);
                           if (!request.csv)
                               print.Line(file.SummaryText());
                           if (file.FromUtf8())
                               err << Utf8ClaimNote(request.claimFile) << '\n';
                           VerdictPrinter verdicts(file, print, request.csv);
                           if (request.csv) {
                               // The CSV reads every patient as the view does, which checks it as
                               // the open pass would (and learns the same links): one pass is
                               // enough.
                               out << ResultCsv(file, lookups, [&](int index, const Claim& claim) {
                                   verdicts.PatientChecked(index, claim);
                               });
                           } else {
                               CheckFile(file, lookups, verdicts);
                           }
                           // 0 would say every patient is "○": a picture or a master file is no
                           // clean claim.
                           RequirePatients(file);
                           if (request.detail)
                               PrintDetail(file, lookups, print);
                           return verdicts.anyUnbacked ? kExitUnbacked : kExitOk;
                       });
}
