#include "CheckCommand.h"

#include <algorithm>

#include "app/cli/Runner.h"
#include "check/Check.h"
#include "check/ClaimLines.h"
#include "check/FilePass.h"
#include "check/Lookups.h"
#include "check/ResultCsv.h"
#include "claim/ClaimFile.h"
#include "data/Session.h"
#include "db/SQLiteException.h"

namespace {

// A verdict line per patient as the open pass checks it.
class VerdictPrinter : public PassListener {
public:
    VerdictPrinter(const ClaimFile& file, const Printer& print, bool quiet)
        : file_(file), print_(print), quiet_(quiet) {}
    void PatientChecked(int index, const Claim& claim) override {
        const Verdict verdict = VerdictOf(claim);
        if (!quiet_)
            print_.Line(VerdictLine(claim.chartNo, file_.PatientName(index), verdict));
        anyUnbacked = anyUnbacked || verdict == Verdict::Unbacked;
        if (verdict == Verdict::NotChecked) {
            ++notChecked;
            for (const std::string& type : claim.unreadRecordTypes)
                if (std::find(unreadTypes.begin(), unreadTypes.end(), type) == unreadTypes.end())
                    unreadTypes.push_back(type);
        }
    }
    bool anyUnbacked = false;
    int notChecked = 0;
    std::vector<std::string> unreadTypes;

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

std::string NotCheckedNote(const VerdictPrinter& verdicts) {
    std::string types;
    for (const std::string& type : verdicts.unreadTypes)
        types += (types.empty() ? "" : ", ") + type;
    const bool one = verdicts.notChecked == 1;
    return "Note: " + std::to_string(verdicts.notChecked) +
           (one ? " patient was not checked (対象外): the claim holds"
                : " patients were not checked (対象外): their claims hold") +
           " records that the check does not read and that may carry points (" + types + ")";
}

} // namespace

int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    const Printer print(out, request.cp932);
    const std::optional<ClaimFile> loaded = LoadMedicalClaims(request.claimFile, err);
    if (!loaded)
        return kExitFailed;
    const ClaimFile& file = *loaded;
    return WithSession(request.place, DataSession::CheckFiles(), ReadsClaims::Yes, out, err,
                       [&](DataSession& s) {
                           Lookups lookups(s);
                           lookups.SetStraightforward(request.straightforward);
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
                           if (verdicts.notChecked > 0) {
                               out.flush();
                               err << NotCheckedNote(verdicts) << '\n';
                           }
                           // 0 would say every patient is "○": a picture or a master file is no
                           // clean claim.
                           RequirePatients(file);
                           if (request.detail)
                               PrintDetail(file, lookups, print);
                           return verdicts.anyUnbacked ? kExitUnbacked : kExitOk;
                       });
}
