// sorinel-cli: the claim check without windows, for scripted monthly runs.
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

namespace {

const char* const kUsage = R"(usage: sorinel-cli check [--data-dir DIR] [--detail] [--encoding utf-8|cp932] FILE
       sorinel-cli list FILE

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

Exit status: 0 every patient "○"; 1 at least one "病名もれ"; 2 an error (its message on
standard error).
)";

struct Options {
    std::string command;
    std::filesystem::path dataDir;
    bool detail = false;
    bool cp932 = false;
    std::string file;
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
    if (o.command != "check" && o.command != "list")
        throw UsageError("unknown command: " + o.command);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--data-dir" && o.command == "check") {
            o.dataDir = value();
        } else if (a == "--detail" && o.command == "check") {
            o.detail = true;
        } else if (a == "--encoding" && o.command == "check") {
            const std::string& e = value();
            if (e != "utf-8" && e != "cp932")
                throw UsageError("unknown encoding: " + e);
            o.cp932 = e == "cp932";
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option: " + a);
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            throw UsageError("only one claim file, please: " + a);
        }
    }
    if (o.file.empty())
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

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    try {
        const Options o = Parse(argc, argv);
        return o.command == "check" ? Check(o) : List(o);
    } catch (const UsageError& e) {
        std::cerr << "sorinel-cli: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
