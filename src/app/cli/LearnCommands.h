#pragma once

#include <filesystem>

#include "check/CheckRules.h"
#include "data/DataPlace.h"
#include "learning/AutoLearning.h"
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// `sorinel-cli learn` and `sorinel-cli proposals`: the automatic-learning window without the
// window. Both print what the window shows: the label's text, then one line per line of the
// list: its text, a tab, 1 when it is selected and 0 when not.
struct LearnRequest {
    DataPlace place;       // the data folder, and the server when there is one
    std::string claimFile; // learn: the file the pass reads
    bool again = false;    // learn: count the month once more when it was counted before
    LearnKinds kinds;      // learn: what the pass gathers (drugs alone unless told)
    CheckRules rules;      // learn: the check's rules of the run (CheckRulesFor)
    bool cp932 = false;    // write the Shift_JIS bytes as built instead of UTF-8
    enum class Action { Show, Register, Skip, Reset } action = Action::Show;
    // Register: exactly these lines (counted from 0) instead of the computed selection.
    std::optional<std::vector<int>> lines;
    // The pass the straightforward way (statements prepared per use, no index in
    // AutoStudy.SQ3); only the benchmark asks for it.
    bool straightforward = false;
};

// The collection pass over the claim file, as if it had been chosen in the window's dialog.
// A month counted before is said on `err` and counted nothing, unless `again`; the proposal is
// printed all the same. Answers 0, or 2 with the error on `err`, naming its file.
int RunLearn(const LearnRequest& request, std::ostream& out, std::ostream& err);

// The proposal as the statistics stand, after registering, skipping or resetting first when
// asked. Answers 0, or 2 with the error on `err`, naming its file.
int RunProposals(const LearnRequest& request, std::ostream& out, std::ostream& err);
