#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/LearnCommands.h"
#include "check/CheckRules.h"
#include "common/Redact.h"
#include "data/DataPlace.h"
#include "data/MasterImport.h"

// The item of month-items' table a choice is for: by its kind and code (SI:160062610), which
// names it whatever its row when another terminal has taught meanwhile, or by its row (from 1).
struct MonthChoice {
    std::optional<int> row;
    std::string kind; // SI, IY or TO
    std::string code;
};

// sorinel-cli's command line, read.
struct Options {
    std::string command;
    std::filesystem::path dataDir;
    std::optional<std::string> server; // --server URL as given
    DataPlace place;                   // the data folder and the server of this run
    bool detail = false;
    bool candidates = false; // check --detail --candidates
    bool cp932 = false;
    bool encodingGiven = false;
    bool csv = false;
    // check, learn, month-items: --no-additions-rule, --no-suspected-rule, --no-same-drug-rule;
    // and the rules of the run they leave, with the settings file's.
    RulesOff rulesOff;
    CheckRules rules;
    bool remove = false;             // exempt-<group>, exempt-all-groups: take the group back
    bool again = false;              // learn: count a month counted before once more
    std::optional<LearnKinds> kinds; // learn --kinds
    bool replace = false;            // server download: over learned rows the folder holds
    std::string report;              // check --report
    MasterFileMode mode = MasterFileMode::Detect;
    std::string learned;      // list, groups, export, import
    std::string serverAction; // server init, upload, download, status
    LearnRequest::Action action = LearnRequest::Action::Show;
    std::optional<std::vector<int>> lines; // proposals --register --lines
    // month-items --link ITEM DISEASE and --exempt ITEM: the disease by its code.
    std::optional<MonthChoice> link, exempt;
    std::optional<std::string> linkDisease;
    // month-items --yes: a choice that reaches further than its row (学習不要 for a drug, a
    // material or an item beside diseases; a link to the uncoded disease) is meant.
    bool yes = false;
    std::string file;
    std::vector<std::filesystem::path> files; // import-masters, check, month-items
};

// A command line that asks for nothing this program does.
// A command line the program cannot take. Its message may repeat what was typed, a server
// address among it: a password in it is never repeated.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(std::string_view message) : std::runtime_error(WithoutPasswords(message)) {}
};

// exempt-<group id> (exempt-basic-fees, …) or exempt-all-groups.
bool IsExemptionGroupCommand(const std::string& command);

// Raises UsageError. The data folder is chosen (DataDirFor) when none is given, the server by
// ServerFor (which raises ServerSettingError for a setting that is no server address).
Options ParseOptions(int argc, char** argv);

// The commands, each in a file of its own; every one answers its exit status.
int RunCheckCommand(const Options& o);
int RunMonthItemsCommand(const Options& o);
int RunListCommand(const Options& o);
int RunInitCommand(const Options& o);
int RunExemptionGroupCommand(const Options& o);
int RunImportMastersCommand(const Options& o);
int RunImportIndicationsCommand(const Options& o);
int RunLearnedCommand(const Options& o);
int RunLearnCommand(const Options& o);
int RunServerCommand(const Options& o);
