// init, import-masters, import-indications and the exemption groups (exempt-…): setting a
// data folder up.
#include <iostream>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "data/DataSetup.h"
#include "data/IndicationImport.h"
#include "data/MasterImport.h"
#include "learning/ExemptionGroups.h"

namespace {

// The import's progress as lines on standard output.
class ProgressLines : public ImportProgress {
public:
    void Read(const std::filesystem::path& file, const std::string& what) override {
        std::cout << file.string() << ": " << what << std::endl;
    }
    void Made(const std::string& what) override { std::cout << "made " << what << std::endl; }
    void Writing(const std::filesystem::path& file, int, int) override {
        if (masters_)
            std::cout << file.string() << ": importing..." << std::flush;
    }
    void Written(const std::filesystem::path&) override {
        if (masters_)
            std::cout << " done" << std::endl;
    }
    explicit ProgressLines(bool masters) : masters_(masters) {}

private:
    bool masters_; // the masters say when each file is written; the indications are one file
};

} // namespace

int RunInitCommand(const Options& o) {
    const std::vector<std::string> made = InitDataDir(o.dataDir);
    std::cout << o.dataDir.string() << ": "
              << (made.empty() ? "every data file is there already; nothing was made"
                               : "made the missing data files, empty")
              << '\n';
    for (const std::string& line : made)
        std::cout << "made " << line << '\n';
    const std::vector<DataFileProblem> problems = CheckDataFiles(o.dataDir);
    for (const DataFileProblem& p : problems)
        std::cerr << DescribeProblem(o.dataDir, p) << '\n';
    return problems.empty() ? kExitOk : kExitFailed;
}

int RunImportMastersCommand(const Options& o) {
    ProgressLines progress(true);
    for (const ImportCounts& n : ImportMasters(o.dataDir, o.files, o.mode, progress))
        std::cout << FormatCounts(n) << '\n';
    return kExitOk;
}

int RunImportIndicationsCommand(const Options& o) {
    ProgressLines progress(false);
    std::cout << FormatCounts(ImportIndications(o.dataDir, o.file, progress)) << '\n';
    return kExitOk;
}

int RunExemptionGroupCommand(const Options& o) {
    if (o.command == "exempt-all-groups") {
        const std::vector<GroupCount> counts =
            o.remove ? RemoveAllExemptionGroups(o.place) : ApplyAllExemptionGroups(o.place);
        for (const GroupCount& c : counts)
            std::cout << (o.remove ? "removed " : "exempted ") << c.exemptions << ' ' << c.id
                      << '\n';
        std::cout << (o.remove ? "every group taken back; the exemptions stored otherwise stay\n"
                               : "every group applied\n");
        return kExitOk;
    }
    const std::string id = o.command.substr(std::string("exempt-").size());
    const char* what = id == "basic-fees"    ? " basic fees (section A of the procedure master)"
                       : id == "common-fees" ? " common fees (the sections listed under --help)"
                                             : nullptr;
    const std::string shown = what ? what : " " + id + " (the sections listed under --help)";
    if (o.remove)
        std::cout << "removed " << RemoveExemptionGroup(o.place, id) << shown
                  << " that the group had exempted; the exemptions stored otherwise stay\n";
    else
        std::cout << "exempted " << ApplyExemptionGroup(o.place, id) << shown
                  << " that were not exempt yet\n";
    return kExitOk;
}
