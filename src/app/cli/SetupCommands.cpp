// init, import-masters, import-indications and the exemption groups (exempt-…): setting a
// data folder up.
#include <iostream>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "data/DataSetup.h"
#include "data/IndicationImport.h"
#include "data/MasterImport.h"
#include "data/ServerSetting.h"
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

// After a procedure master's import: every fee that needs no disease (初診料, 処方箋料, …) is
// "病名もれ" until it is exempt, and a clinic that sets up would not know that the groups do it.
// On standard error, beside the other notes, so that what reads the counts reads them as before.
void NoteGroupsToApply(const Options& o) {
    std::vector<ExemptionGroup> groups;
    try {
        groups = ExemptionGroupsToOffer(DataPlace(o.dataDir, ServerFor(o.server)));
    } catch (const std::exception&) {
        return; // the import is done; exempt-all-groups says what stands in its way itself
    }
    if (groups.empty())
        return;
    std::string ids;
    for (const ExemptionGroup& g : groups)
        ids += (ids.empty() ? "" : ", ") + std::string(g.id);
    std::cerr << "Note: the fees that need no disease (初診料, 再診料, 処方箋料, ...) show as "
                 "\"病名もれ\" until they are exempt: \"sorinel-cli exempt-all-groups\" exempts "
                 "them by groups (not applied yet: "
              << ids << ")\n";
}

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
    bool procedures = false;
    for (const ImportCounts& n : ImportMasters(o.dataDir, o.files, o.mode, progress)) {
        std::cout << FormatCounts(n) << '\n';
        procedures = procedures || n.table == "sinryoukoui";
    }
    if (procedures) {
        std::cout.flush();
        NoteGroupsToApply(o);
    }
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
