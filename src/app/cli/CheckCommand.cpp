#include "CheckCommand.h"

#include <algorithm>
#include <ctime>

#include "app/cli/ReportPdf.h"
#include "app/cli/Runner.h"
#include "check/Candidates.h"
#include "check/Check.h"
#include "check/ClaimLines.h"
#include "check/FilePass.h"
#include "check/Lookups.h"
#include "check/MonthReport.h"
#include "check/ResultCsv.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "data/Session.h"
#include "db/DatabaseError.h"

namespace {

// The day, YYYYMMDD, in local time.
std::string TodayAsDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// A verdict line per patient as the open pass checks it.
class VerdictPrinter : public PassListener {
public:
    VerdictPrinter(const ClaimFile& file, const Printer& print, bool quiet)
        : file_(file), print_(print), quiet_(quiet) {}
    void PatientChecked(int index, const Claim& claim) override {
        const Verdict verdict = VerdictOf(claim);
        if (!quiet_)
            print_.Line({claim.chartNo, VerdictLineAfterChart(file_.PatientName(index), verdict)});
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

void PrintDetail(const ClaimFile& file, Lookups& lookups, const Printer& out, bool candidates) {
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    std::optional<CandidateFinder> finder;
    if (candidates)
        finder.emplace(lookups, std::vector<const ClaimFile*>{&file},
                       CandidateFinder::Reads::OnePass);
    for (int p = 0; p < file.PatientCount(); ++p) {
        const Claim claim = ReadPatientForView(file, p, lookups);
        out.Line("[patient] " + std::to_string(p));
        out.Line("[basic]");
        out.Lines(BasicInfoLines(claim));
        out.Line("[sy]");
        out.Lines(DiseaseLines(claim));
        // The claim's candidates are ordered for it once, for all three lists.
        std::optional<CandidateFinder::OfClaim> ofClaim;
        if (finder)
            ofClaim.emplace(finder->Of(claim));
        const std::pair<const char*, ItemKind> lists[] = {
            {"[si]", ItemKind::Procedure}, {"[iy]", ItemKind::Drug}, {"[to]", ItemKind::Material}};
        for (const auto& [tag, kind] : lists) {
            const ItemLines list = ItemListLines(claim, kind);
            out.Line(tag);
            out.Lines(list.lines);
            out.Line("[selected] " + std::to_string(list.selected));
            if (!ofClaim)
                continue;
            const std::vector<ClaimItem>& items = claim.Items(kind);
            for (std::size_t n = 0; n < items.size(); ++n) {
                if (!items[n].unbacked)
                    continue;
                // The item's line in the list above, then its candidates, best first.
                std::string line = "[candidates] " + std::to_string(n);
                const std::vector<Candidate>& found = ofClaim->For(kind, n);
                for (std::size_t k = 0; k < found.size(); ++k)
                    line += (k == 0 ? " " : SJIS("、")) + found[k].code + " " +
                            CandidateWithSource(found[k]);
                out.Line(line);
            }
        }
    }
    pass.Finish();
}

std::string NotCheckedNote(const VerdictPrinter& verdicts) {
    std::string types;
    for (const std::string& type : verdicts.unreadTypes)
        types += (types.empty() ? "" : ", ") + SjisToUtf8(type);
    const bool one = verdicts.notChecked == 1;
    return "Note: " + std::to_string(verdicts.notChecked) +
           (one ? " patient was not checked (対象外): the claim holds"
                : " patients were not checked (対象外): their claims hold") +
           " records that the check does not read and that may carry points (" + types + ")";
}

// One file: its summary, verdicts and what else was asked; answers its status. The report, when
// asked for, is read in the pass that gives the verdicts, as the CSV is.
int CheckOne(const CheckRequest& request, const std::string& path, const ClaimFile& file,
             Lookups& lookups, const std::string& printDate, const Printer& print,
             std::ostream& out, std::ostream& err, std::optional<Printout>& report) {
    // Said once for the file, however many of its passes met the lock.
    std::size_t notStored = 0;
    std::string heldFile;
    lookups.OnLinksNotStored([&](std::size_t links, const std::string& held) {
        notStored = std::max(notStored, links);
        heldFile = held;
    });
    struct Unhear {
        Lookups& lookups;
        ~Unhear() { lookups.OnLinksNotStored({}); }
    } unhear{lookups};
    if (!request.csv)
        print.Line(file.SummaryText());
    if (file.FromUtf8())
        err << Utf8ClaimNote(path) << '\n';
    VerdictPrinter verdicts(file, print, request.csv);
    const auto heard = [&](int index, const Claim& claim) {
        verdicts.PatientChecked(index, claim);
    };
    if (request.csv) {
        // The CSV reads every patient as the view does, which checks it as the open pass would
        // (and learns the same links): one pass is enough.
        WriteResultCsv(
            file, lookups, [&](std::string_view piece) { out << piece; }, heard);
        if (!request.report.empty())
            report = MonthReportOf(file, lookups, printDate);
    } else if (!request.report.empty()) {
        report = MonthReportOf(file, lookups, printDate, heard);
    } else {
        CheckFile(file, lookups, verdicts);
    }
    if (verdicts.notChecked > 0) {
        out.flush();
        err << NotCheckedNote(verdicts) << '\n';
    }
    // 0 would say every patient is "○": a picture or a master file is no clean claim.
    RequirePatients(file);
    if (request.detail)
        PrintDetail(file, lookups, print, request.candidates);
    if (notStored > 0) {
        out.flush();
        err << NotStoredNote(notStored, heldFile, "check") << '\n';
    }
    return verdicts.anyUnbacked ? kExitUnbacked : kExitOk;
}

} // namespace

int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    const Printer print(out, request.cp932);
    const bool several = request.claimFiles.size() > 1;
    int worst = kExitOk;
    const auto account = [&](int status) { worst = std::max(worst, status); };
    // Per file in the order given, why it was not checked; the report names them.
    std::vector<std::optional<std::string>> refusals(request.claimFiles.size());
    // Every file read and its kind known before any data file is opened.
    std::vector<std::pair<std::size_t, ClaimFile>> files;
    for (std::size_t n = 0; n < request.claimFiles.size(); ++n) {
        std::string failure;
        std::optional<ClaimFile> loaded = LoadMedicalClaims(request.claimFiles[n], err, &failure);
        if (loaded) {
            files.emplace_back(n, std::move(*loaded));
        } else {
            refusals[n] = failure;
            account(kExitFailed);
        }
    }
    const std::string printDate = TodayAsDate();
    std::vector<Printout> reports;
    const auto checkEach = [&](DataSession& s) {
        Lookups lookups(s, request.rules);
        lookups.SetStraightforward(request.straightforward);
        int status = kExitOk;
        for (const auto& [n, file] : files) {
            const std::string& path = request.claimFiles[n];
            if (several && !request.csv)
                print.Line("[file] " + path);
            try {
                std::optional<Printout> report;
                status = std::max(status, CheckOne(request, path, file, lookups, printDate, print,
                                                   out, err, report));
                if (report)
                    reports.push_back(std::move(*report));
            } catch (const std::exception& e) {
                // A file that fails leaves the others to be checked.
                out.flush();
                refusals[n] = FailureText(e);
                err << *refusals[n] << '\n';
                status = kExitFailed;
            }
        }
        return status;
    };
    if (!files.empty())
        account(WithSession(request.place, DataSession::CheckFiles(), ReadsClaims::Yes, out, err,
                            checkEach));
    if (request.report.empty())
        return worst;
    if (reports.empty()) {
        err << "Note: the report \"" << request.report
            << "\" was not written: no claim file was checked\n";
        return kExitFailed;
    }
    std::vector<RefusedFile> refused;
    for (std::size_t n = 0; n < refusals.size(); ++n)
        if (refusals[n])
            refused.push_back({request.claimFiles[n], *refusals[n]});
    NoteRefusedFiles(reports.front(), refused);
    try {
        WriteReportPdf(request.report, reports);
    } catch (const std::exception& e) {
        err << FailureText(e) << '\n';
        return kExitFailed;
    }
    if (!refused.empty())
        err << "Note: the report \"" << request.report << "\" holds " << reports.size() << " of "
            << request.claimFiles.size()
            << " claim files: its first page names those that were not checked\n";
    return worst;
}
