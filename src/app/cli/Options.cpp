/*
 * Turns the command line into one Options value or raises UsageError. The command word comes first
 * and decides which options and files the loop over the remaining arguments accepts; small parsers
 * turn the values of --lines, --link and --exempt into numbers and items. Rules that tie options
 * to each other are checked only after the loop, so the order in which options are typed does not
 * matter for them. The data folder, the server and the check's rules are settled last, from what
 * the loop collected.
 */
#include "Options.h"

#include <algorithm>

#include "data/DataFolder.h"
#include "data/ServerSetting.h"
#include "learning/ExemptionGroups.h"

namespace {

// "N,N,..." counted from 0; the empty text for none.
std::vector<int> ParseLines(const std::string& text) {
    // "0,3" gives 0 and 3: the last item has no comma, so the search result is cut to the text's
    // length and start ends up past it. A trailing comma is accepted for the same reason, but a
    // leading or doubled one leaves an empty item and is refused.
    std::vector<int> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        // Nine digits at most keep std::stoi within a 32-bit int, and digits alone rule out signs
        // and blanks.
        if (item.empty() || item.size() > 9 ||
            item.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError("--lines takes line numbers from 0, separated by commas: " + text);
        lines.push_back(std::stoi(item));
        start = comma + 1;
    }
    return lines;
}

// An item of month-items' table: KIND:CODE, or its row counted from 1.
MonthChoice Choice(const std::string& option, const std::string& text) {
    MonthChoice choice;
    // A colon decides the form. With one, the text must be a full KIND:CODE and is never tried as
    // a row; a failed test in either form falls through to the one error at the end. The kind is
    // matched in capitals only.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        choice.kind = text.substr(0, colon);
        choice.code = text.substr(colon + 1);
        if ((choice.kind == "SI" || choice.kind == "IY" || choice.kind == "TO") &&
            !choice.code.empty() && choice.code.size() <= 20 &&
            choice.code.find_first_not_of("0123456789") == std::string::npos)
            return choice;
    } else if (!text.empty() && text.size() <= 9 &&
               text.find_first_not_of("0123456789") == text.npos && std::stoi(text) != 0) {
        // The row stays 1-based here, so "3" is stored as 3 and "0" has been refused. Whether the
        // table has that many rows cannot be known yet; ItemOf checks it.
        choice.row = std::stoi(text);
        return choice;
    }
    throw UsageError(option +
                     " takes the item as KIND:CODE (SI:160062610; SI, IY or TO as the "
                     "table shows them) or its row of the table, counted from 1: " +
                     text);
}

} // namespace

bool IsExemptionGroupCommand(const std::string& command) {
    // "exempt-" is seven characters, so substr(7) leaves the group's id, and the prefix test
    // before it keeps substr within the text. The word for all groups is compared on its own,
    // before any lookup.
    return command == "exempt-all-groups" ||
           (command.starts_with("exempt-") && FindExemptionGroup(command.substr(7)));
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        throw UsageError("a command is missing");
    o.command = args[0];
    const bool importing = o.command == "import-masters" || o.command == "import-indications";
    const bool learned = o.command == "learned";
    const bool autoLearning = o.command == "learn" || o.command == "proposals";
    const bool server = o.command == "server";
    const bool monthItems = o.command == "month-items";
    // Commands that take nothing but the data folder.
    const bool groups = IsExemptionGroupCommand(o.command);
    const bool folderOnly = o.command == "init" || groups;
    if (o.command != "check" && o.command != "list" && !importing && !learned && !autoLearning &&
        !folderOnly && !server && !monthItems)
        throw UsageError("unknown command: " + o.command);
    // Index of the first argument still to be read: 1 after a plain command, 2 when learned or
    // server has taken its action word.
    size_t first = 1;
    if (learned) {
        if (args.size() < 2 || (args[1] != "list" && args[1] != "groups" && args[1] != "export" &&
                                args[1] != "import"))
            throw UsageError("learned takes list, groups, export or import");
        o.learned = args[1];
        first = 2;
    }
    if (server) {
        if (args.size() < 2 || (args[1] != "init" && args[1] != "upload" && args[1] != "download" &&
                                args[1] != "status"))
            throw UsageError("server takes init, upload, download or status");
        o.serverAction = args[1];
        first = 2;
    }
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i on, so the loop does not read it again as an option
        // or file. The value is not examined, so one beginning with a dash is accepted too.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        // Each branch tests the command along with the option's name. An option that belongs to
        // another command therefore matches none of them and ends as "unknown option" further
        // down.
        if (a == "--data-dir" && (o.command == "check" || importing || learned || autoLearning ||
                                  folderOnly || server || monthItems)) {
            o.dataDir = value();
        } else if (a == "--server" && (o.command == "check" || learned || autoLearning || groups ||
                                       server || monthItems)) {
            o.server = value();
        } else if ((a == "--no-additions-rule" || a == "--no-suspected-rule" ||
                    a == "--no-same-drug-rule") &&
                   (o.command == "check" || o.command == "learn" || monthItems)) {
            (a == "--no-additions-rule"   ? o.rulesOff.additions
             : a == "--no-suspected-rule" ? o.rulesOff.suspected
                                          : o.rulesOff.sameDrug) = true;
        } else if (a == "--detail" && o.command == "check") {
            o.detail = true;
        } else if (a == "--candidates" && o.command == "check") {
            o.candidates = true;
        } else if ((a == "--register" || a == "--skip" || a == "--reset") &&
                   o.command == "proposals") {
            // Any earlier action counts, so even the same one given twice is refused.
            if (o.action != LearnRequest::Action::Show)
                throw UsageError("--register, --skip and --reset exclude each other");
            o.action = a == "--register" ? LearnRequest::Action::Register
                       : a == "--skip"   ? LearnRequest::Action::Skip
                                         : LearnRequest::Action::Reset;
        } else if (a == "--lines" && o.command == "proposals") {
            o.lines = ParseLines(value());
        } else if (a == "--encoding" &&
                   (o.command == "check" || o.learned == "list" || autoLearning)) {
            const std::string& e = value();
            if (e != "utf-8" && e != "cp932")
                throw UsageError("unknown encoding: " + e);
            o.cp932 = e == "cp932";
            // Kept apart from cp932 because "--encoding utf-8" leaves that flag false, yet must
            // still be refused beside --csv.
            o.encodingGiven = true;
        } else if (a == "--remove" && groups) {
            o.remove = true;
        } else if (a == "--again" && o.command == "learn") {
            o.again = true;
        } else if (a == "--kinds" && o.command == "learn") {
            if (o.kinds)
                throw UsageError("--kinds is given twice");
            // Only the parser's std::invalid_argument is reworded. A missing value raises
            // UsageError, a std::runtime_error, which passes this handler unchanged.
            try {
                o.kinds = ParseLearnKinds(value());
            } catch (const std::invalid_argument& e) {
                throw UsageError(std::string("--kinds: ") + e.what());
            }
        } else if (a == "--replace" && o.serverAction == "download") {
            o.replace = true;
        } else if ((a == "--link" || a == "--exempt") && monthItems) {
            // Either option already set blocks both, so a second --link is refused like a --link
            // beside an --exempt.
            if (o.link || o.exempt)
                throw UsageError("--link and --exempt store one choice a run");
            (a == "--link" ? o.link : o.exempt) = Choice(a, value());
            if (a == "--link") {
                // --link reads two values, the item and then the disease's code, so "--link 3
                // CODE" moves i on twice.
                o.linkDisease = value();
                if (o.linkDisease->empty())
                    throw UsageError("--link takes the disease's code after the item");
            }
        } else if (a == "--yes" && monthItems) {
            o.yes = true;
        } else if (a == "--csv" && o.command == "check") {
            o.csv = true;
        } else if (a == "--report" && o.command == "check") {
            o.report = value();
        } else if ((a == "--full" || a == "--update") && o.command == "import-masters") {
            const MasterFileMode m = a == "--full" ? MasterFileMode::Full : MasterFileMode::Update;
            // Repeating the same mode is harmless; only a change from Full to Update or back is an
            // error.
            if (o.mode != MasterFileMode::Detect && o.mode != m)
                throw UsageError("--full and --update exclude each other");
            o.mode = m;
        } else if (a.size() > 1 && a[0] == '-') {
            // Must stand before the file branches, or a mistyped option would be taken for a file
            // name. A lone "-" is too short for this test and goes on as a file.
            throw UsageError("unknown option: " + a);
        } else if (o.learned == "list" || o.learned == "groups" || o.command == "proposals" ||
                   folderOnly || server) {
            throw UsageError(o.command + " takes no file: " + a);
        } else if (o.command == "import-masters" || o.command == "check" || monthItems) {
            o.files.emplace_back(a);
        } else if (o.file.empty()) {
            // Reached by list, learn, import-indications and learned export or import, which take
            // a single file; the next one finds the name filled and is refused.
            o.file = a;
        } else {
            const char* what = importing ? "only one indication file"
                               : learned ? "only one learned-data file"
                                         : "only one claim file";
            throw UsageError(std::string(what) + ", please: " + a);
        }
    }
    // From here on the options are checked against each other.
    if (o.candidates && !o.detail)
        throw UsageError("--candidates goes with --detail");
    if (o.csv && (o.detail || o.encodingGiven))
        throw UsageError("--csv goes with neither --detail nor --encoding: it is always UTF-8");
    if (o.csv && o.files.size() > 1)
        throw UsageError("--csv takes one claim file: one CSV per file keeps each file's rows "
                         "apart");
    if (o.command == "import-masters" && o.files.empty())
        throw UsageError("the master files are missing");
    if (o.command == "import-indications" && o.file.empty())
        throw UsageError("the indication file is missing");
    if (learned && o.learned != "list" && o.learned != "groups" && o.file.empty())
        throw UsageError("the learned-data file is missing");
    if (o.lines && o.action != LearnRequest::Action::Register)
        throw UsageError("--lines goes with --register");
    if (o.yes && !o.link && !o.exempt)
        throw UsageError("--yes goes with --link or --exempt");
    // The general case comes after the checks for masters, indications and learned data, which
    // have messages of their own. Left for it are check, list, learn and month-items.
    if (o.file.empty() && o.files.empty() && o.learned != "list" && o.learned != "groups" &&
        o.command != "proposals" && !folderOnly && !server)
        throw UsageError("the claim file is missing");
    if (o.dataDir.empty())
        o.dataDir = DataDirFor(std::nullopt);
    // The masters, the indications and their imports are the folder's on every terminal.
    const bool folderFiles = importing || o.command == "init";
    // ServerFor is not called for the imports and init, so a server setting it would reject with
    // ServerSettingError cannot stop them.
    o.place = DataPlace(o.dataDir, folderFiles ? std::string() : ServerFor(o.server));
    o.rules = CheckRulesFor(o.rulesOff);
    // Tested on the finished place, since the address may come from the option, the environment or
    // the settings file.
    if (server && !o.place.OnServer())
        throw UsageError("server " + o.serverAction +
                         " needs a server: --server URL, SORINEL_SERVER or Server= in " +
                         SettingsFile().string());
    return o;
}
