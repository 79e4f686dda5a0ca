/*
 * Runs automatic learning from the command line, either counting a claim file's month or working
 * on the current proposal. Both entry points pass their step as a callable to Run, which opens the
 * session, builds the lookups and the learning on it, and prints the proposal the step returns.
 * The claim file is read and its kind checked before that, so a refused file ends the command with
 * no session opened. Notes and errors go to err, leaving out to the proposal.
 */
#include "LearnCommands.h"

#include <stdexcept>

#include "app/cli/Runner.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "data/Session.h"
#include "db/DatabaseError.h"
#include "learning/AutoLearning.h"

namespace {

// After the label, each line is text, 1 or 0 for selected, and support, separated by tabs.
// selected and support are read by the index of lines, so they must be at least as long.
void Print(const Proposal& p, const Printer& print, std::ostream& out, bool cp932) {
    print.Line(p.label);
    const auto text = [&](const std::string& sjis) { return cp932 ? sjis : SjisToUtf8(sjis); };
    for (std::size_t i = 0; i < p.lines.size(); ++i)
        out << text(p.lines[i]) << '\t' << (p.selected[i] ? '1' : '0') << '\t' << text(p.support[i])
            << '\n';
}

// Turns line numbers counted from 0 into one flag per proposal line. With count 3, {2, 0, 2} gives
// true, false, true: order and repeats do not matter, while 3 or -1 throws. An empty list selects
// nothing.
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

// The window's files are all needed: opening a missing AutoStudy.SQ3 would leave it behind
// empty, working in a foreign one would write indexes into it.
template <class Work>
int Run(const LearnRequest& request, ReadsClaims readsClaims, std::ostream& out, std::ostream& err,
        Work work) {
    const Printer print(out, request.cp932);
    return WithSession(request.place, DataSession::AllFiles(), readsClaims, out, err,
                       [&](DataSession& s) {
                           Lookups lookups(s, request.rules);
                           lookups.SetStraightforward(request.straightforward);
                           lookups.OnLinksNotStored([&](std::size_t links, const std::string& f) {
                               err << NotStoredNote(links, f, "automatic learning") << '\n';
                           });
                           AutoLearning learning(request.place, request.straightforward);
                           // The work finishes before anything is printed, so a step that throws
                           // leaves no partial proposal on out.
                           Print(work(lookups, learning), print, out, request.cp932);
                           return kExitOk;
                       });
}

} // namespace

int RunLearn(const LearnRequest& request, std::ostream& out, std::ostream& err) {
    const std::string& path = request.claimFile;
    // Optional so that the month can be built inside the try and still be there for the lambda
    // below.
    std::optional<MonthFile> month;
    try {
        month.emplace(LoadMonthFile(path));
        RequireMedicalClaims(month->file);
    } catch (const std::exception& e) {
        err << FailureText(e) << '\n';
        return kExitFailed;
    }
    // The answer is the --again flag itself; the lambda only adds the matching message about the
    // earlier count.
    const CountAgain countAgain = [&](const CountedMonth& before) {
        const std::string counted = "counted on " + before.when + " (as " + before.name + ")";
        if (request.again)
            err << "Note: " << path << ": counted once more; it was " << counted << '\n';
        else
            err << path << ": already " << counted
                << ", the same bytes: nothing was counted now; --again counts it once more\n";
        return request.again;
    };
    return Run(request, ReadsClaims::Yes, out, err, [&](Lookups& lookups, AutoLearning& learning) {
        learning.SetKinds(request.kinds);
        return learning.Collect(lookups, *month, countAgain);
    });
}

int RunProposals(const LearnRequest& request, std::ostream& out, std::ostream& err) {
    return Run(request, ReadsClaims::No, out, err, [&](Lookups& lookups, AutoLearning& learning) {
        // Read before the action, because --lines is checked against this proposal's length and
        // its own selection is the default for registering.
        const Proposal shown = learning.CurrentProposal();
        switch (request.action) {
        case LearnRequest::Action::Register:
            try {
                return learning.Register(
                    request.lines ? Selection(*request.lines, shown.lines.size()) : shown.selected,
                    lookups.Session().Learned());
            } catch (const NothingToRegister& e) {
                // Rethrown to add the command's options to the message; an out-of-range line from
                // Selection is not caught here and keeps its own text.
                throw std::runtime_error(std::string(e.what()) +
                                         "; --lines N,N,... chooses lines (counted from 0), "
                                         "--skip goes on to the next item");
            }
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
