// sorinel-cli: the claim check without windows, for scripted monthly runs.
#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check/CheckRun.h"
#include "claim/ClaimFile.h"
#include "claim/ClaimIndex.h"
#include "common/Sjis.h"
#include "db/DataFiles.h"
#include "db/DataSetup.h"
#include "db/IndicationImport.h"
#include "db/MasterImport.h"
#include "db/SQLiteException.h"
#include "learning/LearnRun.h"
#include "learning/LearnedFile.h"
#include "learning/Teaching.h"

namespace {

// The raw string ends only at its usage delimiter, so quotes, a ")" right before a quote, as in
// the 学習不要項目 heading, and backslashes such as \N reach the screen as typed. Usage() fills in
// %DATADIR%, so the text has to go through it before it is printed.
const char* const kUsage =
    R"usage(usage: sorinel-cli init [--data-dir DIR]
       sorinel-cli check [--data-dir DIR] [--detail] [--encoding utf-8|cp932] FILE
       sorinel-cli check [--data-dir DIR] --csv FILE
       sorinel-cli list FILE
       sorinel-cli import-masters [--data-dir DIR] [--full|--update] FILE...
       sorinel-cli import-indications [--data-dir DIR] FILE
       sorinel-cli exempt-basic-fees [--data-dir DIR]
       sorinel-cli learned list [--data-dir DIR] [--encoding utf-8|cp932]
       sorinel-cli learned export [--data-dir DIR] FILE
       sorinel-cli learned import [--data-dir DIR] FILE
       sorinel-cli learn [--data-dir DIR] [--encoding utf-8|cp932] FILE
       sorinel-cli proposals [--data-dir DIR] [--encoding utf-8|cp932]
                             [--register [--lines N,N,...] | --skip | --reset]

The data folder holds analyzE3.dll (code masters), data.dll (learned links and exemptions),
analyzE4.dll (drug indications) and AutoStudy.SQ3 (automatic-learning statistics). It is the
folder given with --data-dir; otherwise the program's own folder when it holds any of them or
can be written (an installed program's never); otherwise $XDG_DATA_HOME/sorinel
(~/.local/share/sorinel). Here and now that is:
  %DATADIR%

init    Makes whichever of the four files is missing, with its tables and indexes and no
        row; a file that is there is never touched. Says what it made.
check   Checks every patient of the claim file FILE as the desktop program does when it opens
        the file: prints the summary (lines, patients), then one verdict line per patient
        ("○" every item backed, "病名もれ" at least one not). Links found in drug indications
        are stored in data.dll on the way, as in the desktop program.
          --data-dir DIR   where analyzE3.dll, data.dll and analyzE4.dll are
                           (default: the program's own directory)
          --detail         after the verdicts, per patient what the individual view shows:
                           [patient] N, [basic], [sy], [si], [iy], [to] and the [selected]
                           line of each item list (-1: none)
          --encoding E     utf-8 (default; a byte that is no character, such as half a
                           character cut by a column, prints as "?") or cp932 (the bytes as
                           built)
          --csv            instead of the summary and verdicts, the result as CSV (UTF-8
                           with a byte-order mark): a header, one row per unbacked item
                           (chart number, name, verdict, kind SI/IY/TO, code, item name,
                           points, count), one row per patient without any; for example
                           sorinel-cli check --csv FILE > result.csv
list    Prints the summary of FILE and every patient's name.
import-masters
        Imports official code master files (drugs, procedures, disease names, special
        materials; recognised by their content) into analyzE3.dll, each file in one
        transaction; prints per master the rows before, inserted, updated, deleted and after.
        A file with rows of change kind 0 replaces its table, any other is applied as an
        update by code.
          --data-dir DIR   where analyzE3.dll is or is to be created (default: the
                           program's own directory)
          --full           every file replaces its table
          --update         every file is applied as an update
import-indications
        Replaces the drug indications (table spine of analyzE4.dll) with FILE: per line a
        drug code and the indication text, comma- or tab-separated, UTF-8 or CP932.
          --data-dir DIR   where analyzE4.dll is or is to be created
exempt-basic-fees
        Stores, for every basic fee of the imported procedure master (section A of the fee
        schedule: 初診料, 再診料, ...), the exemption "学習不要" would store, skipping those
        already stored; says how many it added. Undo it in the review window
        ("学習データの確認"), line by line.
learned list
        Prints what the review window shows: the learned links (item--disease) under
        "学習済み項目", then the items that need no disease under "学習不要項目（傷病名不要項目)".
learned export
        Writes every learned link and exemption of data.dll into FILE, losslessly, as UTF-8
        tab-separated text: the header "table, c1, c2, c3", then one row per link (brain, key,
        item, disease) and per exemption (musi, key, item); \N is NULL, \\, \t, \n, \r and
        \xHH escape a backslash, tab, line feed, carriage return and a byte that is no UTF-8.
learned import
        Adds the rows of such a FILE that data.dll lacks (a row is there when all its values
        are equal), in one transaction; a malformed FILE is refused naming the line, and then
        nothing is written. Prints how many rows were added and how many were there already.
          --data-dir DIR   where data.dll is (default: the program's own directory)
learn   The automatic learning's pass over the claim file FILE, as "レセプト読み込み" does:
        every drug that nothing backs is scored against the diseases of its claim in
        AutoStudy.SQ3 and counted (links derived from indications are stored on the way).
        Then prints what the window shows: the proposed drug (or "自動学習終了"), then per
        proposed disease its line ("disease - score", "+" when the disease rule chose it),
        a tab, and 1 when the line is selected, 0 when not.
proposals
        Prints the same for the statistics as they stand. First, when asked:
          --register       store the selected lines as learned links ("登録"); the drug
                           leaves the proposals, its scores stay
          --lines N,N,...  with --register: exactly these lines, counted from 0 ("" for none),
                           instead of the computed selection
          --skip           drop the drug, its scores and its count ("次項目")
          --reset          erase all statistics ("データリセット"); prints "データなし"
        Both need all four database files in the data directory.

A claim file written in UTF-8 instead of Shift_JIS is read converted, with a note on standard
error.

Exit status: 0 every patient "○" (check) or the import done; 1 at least one "病名もれ"; 2 an
error (its message on standard error), for check also a file without any patient (no RE
record: no claim file).
)usage";

// What Parse makes of the command line, read by the commands without further checks. An empty
// file, an unset lines and the action Show stand for "not asked for"; dataDir is the exception,
// since Parse fills it in before it returns.
struct Options {
    std::string command;
    std::filesystem::path dataDir;
    bool detail = false;
    bool cp932 = false;
    // cp932 alone cannot tell an explicit "--encoding utf-8" from no option at all. This flag can,
    // and so lets Parse refuse --csv together with either value.
    bool encodingGiven = false;
    bool csv = false;
    MasterFileMode mode = MasterFileMode::Detect;
    // Empty unless the command is learned, so a test for "list" here means "learned list" and does
    // not match the plain list command, whose name is in command.
    std::string learned; // list, export, import
    LearnRequest::Action action = LearnRequest::Action::Show;
    // Unset and empty differ: unset leaves the computed selection in force, while --lines "" gives
    // an empty vector, that is, no line at all.
    std::optional<std::vector<int>> lines; // proposals --register --lines
    std::string file;
    // Kept apart from file because import-masters takes any number of files and the other commands
    // one at most. Parse looks at both before it calls a file missing.
    std::vector<std::filesystem::path> files; // import-masters
};

// The nullopt tells ChooseDataDir that no folder was given, which leaves the program's folder and
// the user's to choose from. Parse and Usage both come here, so the help names the very folder a
// run without --data-dir would use.
std::filesystem::path DefaultDataDir() {
    return ChooseDataDir(std::nullopt, ProgramDirectory(), UserDataDir());
}

// Only the first %DATADIR% is replaced, and kUsage must hold one: without it find gives npos and
// replace throws std::out_of_range.
std::string Usage() {
    std::string usage = kUsage;
    const std::string mark = "%DATADIR%";
    usage.replace(usage.find(mark), mark.size(), DefaultDataDir().string());
    return usage;
}

// Sets a mistake in the command line apart from a failure during the work. main answers this type
// with the message and the usage text, other exceptions with their message alone; the exit status
// is 2 either way.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "N,N,..." counted from 0; the empty text for none.
std::vector<int> ParseLines(const std::string& text) {
    // For "0,12" the first round cuts "0" before the comma at 1 and goes on at 2; the second finds
    // no comma, takes the size 4 as the end, cuts "12" and sets start to 5, which ends the loop.
    // Order and duplicates stay as typed.
    std::vector<int> lines;
    for (std::size_t start = 0; start < text.size();) {
        // With no comma left find gives npos, the largest size_t. Without the min, comma + 1 below
        // would wrap round to 0 and the loop would start over from the first number.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        // Digits only, so signs and blanks are refused, and nine of them at most: 999999999 still
        // fits a 32-bit int, so stoi below cannot run out of range. "1,,2" fails here too, on its
        // empty middle item.
        if (item.empty() || item.size() > 9 ||
            item.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError("--lines takes line numbers from 0, separated by commas: " + text);
        lines.push_back(std::stoi(item));
        start = comma + 1;
    }
    return lines;
}

// Works in two passes: the loop takes options and files in whatever order they come, and the
// checks after it judge combinations, which cannot be known until everything is read. The command
// has to come first, because it decides which options the loop accepts.
Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        throw UsageError("a command is missing");
    o.command = args[0];
    const bool importing = o.command == "import-masters" || o.command == "import-indications";
    const bool learned = o.command == "learned";
    const bool autoLearning = o.command == "learn" || o.command == "proposals";
    // Commands that take nothing but the data folder.
    const bool folderOnly = o.command == "init" || o.command == "exempt-basic-fees";
    // The gate for command names. main relies on it: its last line takes whatever is neither check
    // nor handled earlier for list, so a command added here needs its own branch there.
    if (o.command != "check" && o.command != "list" && !importing && !learned && !autoLearning &&
        !folderOnly)
        throw UsageError("unknown command: " + o.command);
    size_t first = 1;
    if (learned) {
        // The subcommand must follow learned directly; "learned --data-dir D list" is refused. It
        // is used up here, hence the loop starts at index 2 instead of 1.
        if (args.size() < 2 || (args[1] != "list" && args[1] != "export" && args[1] != "import"))
            throw UsageError("learned takes list, export or import");
        o.learned = args[1];
        first = 2;
    }
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Hands out the argument after the option and moves i onto it, so the loop does not read
        // the value again as a file or option. The reference a still names the option afterwards,
        // since args is not changed.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        // Each branch tests the command along with the option. An option that belongs to another
        // command therefore matches none of them and falls through to "unknown option", as "list
        // --data-dir D" does.
        if (a == "--data-dir" &&
            (o.command == "check" || importing || learned || autoLearning || folderOnly)) {
            o.dataDir = value();
        } else if (a == "--detail" && o.command == "check") {
            o.detail = true;
        } else if ((a == "--register" || a == "--skip" || a == "--reset") &&
                   o.command == "proposals") {
            // Show means that no action was chosen yet. Giving the same action twice is refused as
            // well, unlike a repeated --full or --update further down.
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
            o.encodingGiven = true;
        } else if (a == "--csv" && o.command == "check") {
            o.csv = true;
        } else if ((a == "--full" || a == "--update") && o.command == "import-masters") {
            const MasterFileMode m = a == "--full" ? MasterFileMode::Full : MasterFileMode::Update;
            // A repeat of the same mode passes; only the opposite one is refused, whichever came
            // first.
            if (o.mode != MasterFileMode::Detect && o.mode != m)
                throw UsageError("--full and --update exclude each other");
            o.mode = m;
        } else if (a.size() > 1 && a[0] == '-') {
            // Must stay behind the known options and ahead of the file branches, or a mistyped
            // option would be taken for a file name. A lone "-" is too short for this test and
            // counts as a file.
            throw UsageError("unknown option: " + a);
        } else if (o.learned == "list" || o.command == "proposals" || folderOnly) {
            throw UsageError(o.command + " takes no file: " + a);
        } else if (o.command == "import-masters") {
            o.files.emplace_back(a);
        } else if (o.file.empty()) {
            // The first free argument becomes the file. An empty argument leaves it empty, so it
            // is later reported as missing unless another one follows.
            o.file = a;
        } else {
            const char* what = importing ? "only one indication file"
                               : learned ? "only one learned-data file"
                                         : "only one claim file";
            throw UsageError(std::string(what) + ", please: " + a);
        }
    }
    // Even "--encoding utf-8" is refused here, although it asks for what --csv writes anyway.
    if (o.csv && (o.detail || o.encodingGiven))
        throw UsageError("--csv goes with neither --detail nor --encoding: it is always UTF-8");
    if (o.command == "import-masters" && o.files.empty())
        throw UsageError("the master files are missing");
    if (o.command == "import-indications" && o.file.empty())
        throw UsageError("the indication file is missing");
    if (learned && o.learned != "list" && o.file.empty())
        throw UsageError("the learned-data file is missing");
    if (o.lines && o.action != LearnRequest::Action::Register)
        throw UsageError("--lines goes with --register");
    // The earlier checks have dealt with the import commands and learned, each with its own
    // wording, so what is left to fail here is check, list or learn without a file.
    if (o.file.empty() && o.files.empty() && o.learned != "list" && o.command != "proposals" &&
        !folderOnly)
        throw UsageError("the claim file is missing");
    // Runs after all the checks, so a wrong command line is reported before a folder is chosen. An
    // empty --data-dir value also ends up with the default.
    if (o.dataDir.empty())
        o.dataDir = DefaultDataDir();
    return o;
}

// Copies the options over and passes on RunCheck's result as the exit status. The results go to
// the first stream and messages to the second, which keeps redirected CSV output free of notes.
int Check(const Options& o) {
    CheckRequest request;
    request.dataDir = o.dataDir;
    request.claimFile = o.file;
    request.detail = o.detail;
    request.cp932 = o.cp932;
    request.csv = o.csv;
    return RunCheck(request, std::cout, std::cerr);
}

int List(const Options& o) {
    ClaimIndex file;
    bool fromUtf8 = false;
    // The lines must be in place before ListUp, which takes no argument and works on the object;
    // the summary and names are read after it. fromUtf8 is filled by the loader and decides about
    // the note below.
    file.FileLines = LoadClaimLines(o.file, &fromUtf8);
    file.ListUp();
    if (fromUtf8)
        std::cerr << Utf8ClaimNote(o.file) << '\n';
    // Summary and names are held in Shift_JIS and are converted on output. list has no --encoding,
    // so it prints UTF-8 in every case.
    std::cout << SjisToUtf8(file.SummaryText()) << '\n';
    for (const std::string& name : file.PatientNames)
        std::cout << SjisToUtf8(name) << '\n';
    return 0;
}

int ImportMasterFiles(const Options& o) {
    // ImportMasters is called once, before the first round, so the count lines appear after all
    // files are through. If it throws, none of them is printed.
    for (const ImportCounts& n : ImportMasters(o.dataDir, o.files, o.mode, std::cout))
        std::cout << FormatCounts(n) << '\n';
    return 0;
}

int ImportIndicationFile(const Options& o) {
    // The import has to finish before its counts can be formatted, so whatever it writes to
    // std::cout itself comes ahead of the count line.
    std::cout << FormatCounts(ImportIndications(o.dataDir, o.file, std::cout)) << '\n';
    return 0;
}

int Init(const Options& o) {
    const std::vector<std::string> made = InitDataDir(o.dataDir);
    std::cout << o.dataDir.string() << ": "
              << (made.empty() ? "every data file is there already; nothing was made"
                               : "made the missing data files, empty")
              << '\n';
    for (const std::string& line : made)
        std::cout << "made " << line << '\n';
    // Checked after the making, so that files which were there before are judged too. A problem
    // gives exit status 2 even when the missing files were made.
    const std::vector<DataFileProblem> problems = CheckDataFiles(o.dataDir);
    for (const DataFileProblem& p : problems)
        std::cerr << DescribeProblem(o.dataDir, p) << '\n';
    return problems.empty() ? 0 : 2;
}

// The number covers only exemptions added by this run. 0 is therefore an ordinary result, and the
// exit status stays 0.
int ExemptBasics(const Options& o) {
    std::cout << "exempted " << ExemptBasicFees(o.dataDir)
              << " basic fees (section A of the procedure master) that were not exempt yet\n";
    return 0;
}

// Parse has let through only list, export and import, so what remains after the two early returns
// is list. Export and import report the links as brain and the exemptions as musi.
int Learned(const Options& o) {
    if (o.learned == "export") {
        const LearnedCounts n = ExportLearned(o.dataDir, o.file);
        std::cout << "brain: " << n.links << " rows, musi: " << n.exemptions << " rows written to "
                  << o.file << '\n';
        return 0;
    }
    if (o.learned == "import") {
        const LearnedImportCounts n = ImportLearned(o.dataDir, o.file);
        std::cout << "brain: added " << n.added.links << ", already there " << n.present.links
                  << "\nmusi: added " << n.added.exemptions << ", already there "
                  << n.present.exemptions << '\n';
        return 0;
    }
    LearnedLists lists;
    // Comes before Reprint so that a missing data.dll is dealt with before anything is read or
    // printed. No result is tested here; a refusal reaches main as an exception.
    RequireDataFiles(o.dataDir, {kLearnFileName});
    Reprint(o.dataDir, lists);
    // Takes Shift_JIS and either passes the bytes on untouched or converts them to UTF-8.
    const auto print = [&](const std::string& sjis) {
        std::cout << (o.cp932 ? sjis : SjisToUtf8(sjis)) << '\n';
    };
    // The headings are wrapped in SJIS because they go through the same print as the stored lines;
    // a plain UTF-8 literal would be converted a second time.
    print(SJIS("学習済み項目"));
    for (const std::string& line : lists.linkLines)
        print(line);
    print(SJIS("学習不要項目（傷病名不要項目)"));
    for (const std::string& line : lists.exemptions)
        print(line);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the first output. From here on the C++ streams keep their own buffers, so
    // printf and the like must not be mixed in, or the order of the output is lost.
    std::ios::sync_with_stdio(false);
    // Looks through all arguments before Parse sees them, so --help and --version work in an
    // otherwise wrong command line, and whichever stands first wins. A file really called -h has
    // to be given as ./-h.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << Usage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "sorinel-cli " SORINEL_VERSION "\n";
            return 0;
        }
    }
    try {
        const Options o = Parse(argc, argv);
        if (o.command == "import-masters")
            return ImportMasterFiles(o);
        if (o.command == "import-indications")
            return ImportIndicationFile(o);
        if (o.command == "learned")
            return Learned(o);
        if (o.command == "init")
            return Init(o);
        if (o.command == "exempt-basic-fees")
            return ExemptBasics(o);
        if (o.command == "learn" || o.command == "proposals") {
            // One request serves both commands, since Parse keeps the unused parts at their
            // defaults: learn gets the action Show and no lines, proposals an empty claimFile.
            LearnRequest request;
            request.dataDir = o.dataDir;
            request.claimFile = o.file;
            request.cp932 = o.cp932;
            request.action = o.action;
            request.lines = o.lines;
            return o.command == "learn" ? RunLearn(request, std::cout, std::cerr)
                                        : RunProposals(request, std::cout, std::cerr);
        }
        return o.command == "check" ? Check(o) : List(o);
    } catch (const UsageError& e) {
        // This handler must stand before the one for std::exception, from which UsageError
        // descends; handlers are tried in order, and the general one would swallow it without the
        // usage text.
        std::cerr << "sorinel-cli: " << e.what() << "\n\n" << Usage();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << FailureText(e) << '\n';
        return 2;
    }
}
