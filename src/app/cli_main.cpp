// sorinel-cli: the claim check without windows, for scripted monthly runs.
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "check/CheckRun.h"
#include "claim/ClaimFile.h"
#include "claim/ClaimIndex.h"
#include "common/Sjis.h"
#include "db/DataFiles.h"
#include "db/IndicationImport.h"
#include "db/MasterImport.h"
#include "db/SQLiteException.h"

namespace {

const char* const kUsage =
    R"(usage: sorinel-cli check [--data-dir DIR] [--detail] [--encoding utf-8|cp932] FILE
       sorinel-cli list FILE
       sorinel-cli import-masters [--data-dir DIR] [--full|--update] FILE...
       sorinel-cli import-indications [--data-dir DIR] FILE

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

Exit status: 0 every patient "○" (check) or the import done; 1 at least one "病名もれ"; 2 an
error (its message on standard error).
)";

struct Options {
    std::string command;
    std::filesystem::path dataDir;
    bool detail = false;
    bool cp932 = false;
    MasterFileMode mode = MasterFileMode::Detect;
    std::string file;
    std::vector<std::filesystem::path> files; // import-masters
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        throw UsageError("a command is missing");
    o.command = args[0];
    const bool importing = o.command == "import-masters" || o.command == "import-indications";
    if (o.command != "check" && o.command != "list" && !importing)
        throw UsageError("unknown command: " + o.command);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--data-dir" && (o.command == "check" || importing)) {
            o.dataDir = value();
        } else if (a == "--detail" && o.command == "check") {
            o.detail = true;
        } else if (a == "--encoding" && o.command == "check") {
            const std::string& e = value();
            if (e != "utf-8" && e != "cp932")
                throw UsageError("unknown encoding: " + e);
            o.cp932 = e == "cp932";
        } else if ((a == "--full" || a == "--update") && o.command == "import-masters") {
            const MasterFileMode m = a == "--full" ? MasterFileMode::Full : MasterFileMode::Update;
            if (o.mode != MasterFileMode::Detect && o.mode != m)
                throw UsageError("--full and --update exclude each other");
            o.mode = m;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option: " + a);
        } else if (o.command == "import-masters") {
            o.files.emplace_back(a);
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            const char* what = importing ? "only one indication file" : "only one claim file";
            throw UsageError(std::string(what) + ", please: " + a);
        }
    }
    if (o.command == "import-masters" && o.files.empty())
        throw UsageError("the master files are missing");
    if (o.command == "import-indications" && o.file.empty())
        throw UsageError("the indication file is missing");
    if (o.file.empty() && o.files.empty())
        throw UsageError("the claim file is missing");
    if (o.dataDir.empty())
        o.dataDir = ProgramDirectory();
    return o;
}

int Check(const Options& o) {
    CheckRequest request;
    request.dataDir = o.dataDir;
    request.claimFile = o.file;
    request.detail = o.detail;
    request.cp932 = o.cp932;
    return RunCheck(request, std::cout, std::cerr);
}

int List(const Options& o) {
    ClaimIndex file;
    file.FileLines = LoadClaimLines(o.file);
    file.ListUp();
    std::cout << SjisToUtf8(file.SummaryText()) << '\n';
    for (const std::string& name : file.PatientNames)
        std::cout << SjisToUtf8(name) << '\n';
    return 0;
}

int ImportMasterFiles(const Options& o) {
    for (const ImportCounts& n : ImportMasters(o.dataDir, o.files, o.mode, std::cout))
        std::cout << FormatCounts(n) << '\n';
    return 0;
}

int ImportIndicationFile(const Options& o) {
    std::cout << FormatCounts(ImportIndications(o.dataDir, o.file, std::cout)) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    try {
        const Options o = Parse(argc, argv);
        if (o.command == "import-masters")
            return ImportMasterFiles(o);
        if (o.command == "import-indications")
            return ImportIndicationFile(o);
        return o.command == "check" ? Check(o) : List(o);
    } catch (const UsageError& e) {
        std::cerr << "sorinel-cli: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << FailureText(e) << '\n';
        return 2;
    }
}
