/*
 * Runs one learning command: a request goes in, the resulting proposal is printed to one stream,
 * and errors go to another with status 2. RunLearn and RunProposals each hand Run a piece of work.
 * Run checks the data folder, opens the databases, prints what the work answers, and tries to
 * close the databases whether or not the work succeeded.
 */
#include "LearnRun.h"

#include <stdexcept>

#include "check/ReceCore.h"
#include "common/Sjis.h"
#include "db/DataFiles.h"
#include "db/DataSetup.h"
#include "learning/AutoLearning.h"

namespace {

void Print(const Proposal& p, bool cp932, std::ostream& out) {
    const auto text = [&](const std::string& sjis) { return cp932 ? sjis : SjisToUtf8(sjis); };
    out << text(p.label) << '\n';
    for (std::size_t i = 0; i < p.lines.size(); ++i)
        out << text(p.lines[i]) << '\t' << (p.selected[i] ? '1' : '0') << '\n';
}

// Turns line numbers counted from 0 into one flag per proposal line: 0 and 2 with a count of 3
// give true, false, true. A repeated number changes nothing.
std::vector<bool> Selection(const std::vector<int>& lines, std::size_t count) {
    std::vector<bool> selected(count, false);
    for (int line : lines) {
        if (line < 0 || static_cast<std::size_t>(line) >= count)
            throw std::out_of_range("--lines: the proposal has no line " + std::to_string(line) +
                                    " (it has " + std::to_string(count) + ")");
        selected[static_cast<std::size_t>(line)] = true;
    }
    return selected;
}

// Opens what the window has open, runs `work`, prints its proposal, then ends the program's
// way: maintenance and close.
template <class Work>
int Run(const LearnRequest& request, std::ostream& out, std::ostream& err, Work work) {
    // All four files must be there and be data files: opening a missing one would leave it
    // behind empty, working in a foreign one would write indexes into it.
    if (const std::string problem =
            DataFolderProblem(request.dataDir, {kMasterFileName, kLearnFileName,
                                                kIndicationFileName, kAutoStudyFileName});
        !problem.empty()) {
        err << problem << '\n';
        return 2;
    }
    ReceCore core;
    int status = 0;
    try {
        core.OpenDatabases(request.dataDir);
        core.SetStraightforward(request.straightforward);
        AutoLearning learning(request.dataDir, request.straightforward);
        // The work ends before Print starts, so one that raises prints no part of a proposal.
        Print(work(core, learning), request.cp932, out);
    } catch (const std::exception& e) {
        // Sends out what was printed so far ahead of the error text, in case both streams end in
        // the same place.
        out.flush();
        err << e.what() << '\n';
        status = 2;
    }
    // Has its own try because it also runs after a failure above; a failed close gives status 2
    // even when the work succeeded.
    try {
        core.CloseDatabases();
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        status = 2;
    }
    return status;
}

} // namespace

int RunLearn(const LearnRequest& request, std::ostream& out, std::ostream& err) {
    return Run(request, out, err, [&](ReceCore& core, AutoLearning& learning) {
        return learning.Collect(
            core, [&] { return request.claimFile; }, [] {}, [] {});
    });
}

int RunProposals(const LearnRequest& request, std::ostream& out, std::ostream& err) {
    return Run(request, out, err, [&](ReceCore& core, AutoLearning& learning) {
        // Fetched for every action: its line count bounds Selection, and its flags are what
        // Register takes when the request names no lines.
        const Proposal shown = learning.PrintList();
        switch (request.action) {
        case LearnRequest::Action::Register:
            return learning.Register(request.lines ? Selection(*request.lines, shown.lines.size())
                                                   : shown.selected,
                                     core.LearnDb());
        case LearnRequest::Action::Skip:
            return learning.NextItem();
        case LearnRequest::Action::Reset:
            return learning.Reset();
        case LearnRequest::Action::Show:
            break;
        }
        return shown;
    });
}
