#include "CheckRun.h"

#include <exception>

#include "check/ClaimLines.h"
#include "check/ReceCore.h"
#include "check/ResultCsv.h"
#include "common/Sjis.h"
#include "db/DataSetup.h"
#include "db/SQLiteException.h"

namespace {

class Printer {
public:
    Printer(std::ostream& out, bool cp932) : out_(out), cp932_(cp932) {}
    void Line(const std::string& sjis) const { out_ << (cp932_ ? sjis : SjisToUtf8(sjis)) << '\n'; }
    void Lines(const std::vector<std::string>& lines) const {
        for (const auto& l : lines)
            Line(l);
    }

private:
    std::ostream& out_;
    bool cp932_;
};

// The summary, then a verdict line per patient as the open pass checks it. A file converted from
// UTF-8 is noted on the error stream, which stays apart from the verdicts.
class VerdictPrinter : public OpenPassListener {
public:
    VerdictPrinter(const ReceCore& core, const Printer& print, std::ostream& err,
                   const std::string& path)
        : core_(core), print_(print), err_(err), path_(path) {}
    void FileLoaded() override {
        if (!quiet)
            print_.Line(core_.File().SummaryText());
        if (core_.LoadedFromUtf8())
            err_ << Utf8ClaimNote(path_) << '\n';
    }
    void PatientChecked(int index, int unbacked) override {
        if (!quiet)
            print_.Line(VerdictLine(core_.Claim().ChartNo,
                                    core_.File().PatientNames[static_cast<size_t>(index)],
                                    unbacked));
        anyUnbacked = anyUnbacked || unbacked > 0;
    }
    bool anyUnbacked = false;
    bool quiet = false; // standard output is for something else

private:
    const ReceCore& core_;
    const Printer& print_;
    std::ostream& err_;
    const std::string& path_;
};

void PrintDetail(ReceCore& core, const Printer& out) {
    for (int p = 0; p < core.File().PatientCount(); ++p) {
        core.ReadPatientForView(p);
        const CurrentClaim& claim = core.Claim();
        out.Line("[patient] " + std::to_string(p));
        out.Line("[basic]");
        out.Lines(PrintBasic(claim));
        out.Line("[sy]");
        out.Lines(PrintSY(claim));
        const std::pair<const char*, ItemLines> items[] = {
            {"[si]", PrintSI(claim)},
            {"[iy]", PrintIY(claim)},
            {"[to]", PrintTO(claim)},
        };
        for (const auto& [tag, list] : items) {
            out.Line(tag);
            out.Lines(list.lines);
            out.Line("[selected] " + std::to_string(list.selected));
        }
    }
}

} // namespace

std::string Utf8ClaimNote(const std::string& path) {
    return "Note: \"" + path +
           "\" is UTF-8, not Shift_JIS as claim files are: it was read converted to Shift_JIS";
}

int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    // Opening a missing file would leave an empty one behind in the user's directory; working
    // in a file that is no data file would write indexes and statistics into it.
    const std::string problem =
        DataFolderProblem(request.dataDir, {kMasterFileName, kLearnFileName, kIndicationFileName});
    if (!problem.empty()) {
        err << problem << "\n";
        return 2;
    }
    const Printer print(out, request.cp932);
    ReceCore core;
    int status = 0;
    bool started = false;
    try {
        core.OpenDatabases(request.dataDir);
        started = true;
        core.SetStraightforward(request.straightforward);
        VerdictPrinter verdicts(core, print, err, request.claimFile);
        if (request.csv) {
            // The CSV reads every patient as the view does, which checks it as the open pass
            // would (and learns the same links): one pass is enough.
            verdicts.quiet = true;
            core.LoadFile(request.claimFile);
            verdicts.FileLoaded();
            out << ResultCsv(
                core, [&](int index, int unbacked) { verdicts.PatientChecked(index, unbacked); });
        } else {
            core.OpenPass(request.claimFile, verdicts);
        }
        status = verdicts.anyUnbacked ? 1 : 0;
        if (core.File().PatientCount() == 0) {
            // 0 would say every patient is "○": a picture or a master file is no clean claim.
            out.flush();
            err << "The file \"" << request.claimFile
                << "\" holds no patient: it has no RE record, so it is no claim file\n";
            status = 2;
        }
        if (request.detail)
            PrintDetail(core, print);
    } catch (const std::exception& e) {
        out.flush();
        err << FailureText(e) << '\n';
        status = 2;
    }
    // The program's end comes after a failed check too: statistics, compaction, close. Not
    // after a failed start-up: the files it could open are then not known to be this
    // system's files (an empty file, a file of something else) and must not be written.
    if (started) {
        try {
            core.CloseDatabases();
        } catch (const std::exception& e) {
            err << FailureText(e) << '\n';
            status = 2;
        }
    }
    return status;
}
