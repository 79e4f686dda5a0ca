#include "CheckRun.h"

#include <exception>

#include "check/ClaimLines.h"
#include "check/ReceCore.h"
#include "common/Sjis.h"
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

// The summary, then a verdict line per patient as the open pass checks it.
class VerdictPrinter : public OpenPassListener {
public:
    VerdictPrinter(const ReceCore& core, const Printer& print) : core_(core), print_(print) {}
    void FileLoaded() override { print_.Line(core_.File().SummaryText()); }
    void PatientChecked(int index, int unbacked) override {
        print_.Line(VerdictLine(core_.Claim().ChartNo,
                                core_.File().PatientNames[static_cast<size_t>(index)], unbacked));
        anyUnbacked = anyUnbacked || unbacked > 0;
    }
    bool anyUnbacked = false;

private:
    const ReceCore& core_;
    const Printer& print_;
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

int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    // Opening a missing file would leave an empty one behind in the user's directory.
    const std::string missing = MissingDataFile(request.dataDir);
    if (!missing.empty()) {
        err << "The data directory \"" << request.dataDir.string() << "\" has no " << missing
            << "\n";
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
        VerdictPrinter verdicts(core, print);
        core.OpenPass(request.claimFile, verdicts);
        status = verdicts.anyUnbacked ? 1 : 0;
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
