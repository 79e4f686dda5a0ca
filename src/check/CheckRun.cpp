#include "CheckRun.h"

#include <exception>
#include <optional>

#include "check/ClaimLines.h"
#include "check/Pass.h"
#include "check/ReceCore.h"
#include "common/Sjis.h"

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

void PrintDetail(ReceCore& core, const Printer& out) {
    for (int p = 0; p < core.File.PatientCount(); ++p) {
        ReadPatientForView(core, p);
        out.Line("[patient] " + std::to_string(p));
        out.Line("[basic]");
        out.Lines(PrintBasic(core.Claim));
        out.Line("[sy]");
        out.Lines(PrintSY(core.Claim));
        const std::pair<const char*, ItemLines> items[] = {
            {"[si]", PrintSI(core.Claim)},
            {"[iy]", PrintIY(core.Claim)},
            {"[to]", PrintTO(core.Claim)},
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
    try {
        core.OpenDatabases(request.dataDir);
        for (auto* db : {&core.Db.MasterDb, &core.Db.LearnDb, &core.Db.IndicationDb})
            (*db)->SetReuseStatements(!request.straightforward);
        core.LoadFile(request.claimFile);
        print.Line(core.File.SummaryText());
        std::optional<ReadBatch> batch;
        if (!request.straightforward)
            batch.emplace(core.Db);
        for (int i = 0; i < core.File.PatientCount(); ++i) {
            const int unbacked = CheckPatient(core, i);
            print.Line(VerdictLine(core.Claim.ChartNo, core.File.PatientNames[i], unbacked));
            if (unbacked > 0)
                status = 1;
        }
        if (request.detail)
            PrintDetail(core, print);
    } catch (const std::exception& e) {
        out.flush();
        err << e.what() << '\n';
        status = 2;
    }
    // The program's end comes after an error too: statistics, compaction, close.
    try {
        core.CloseDatabases();
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        status = 2;
    }
    return status;
}
