// learned list, export and import: what the clinic taught, without SQL.
#include <iostream>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "learning/ExemptionGroups.h"
#include "learning/LearnedFile.h"
#include "learning/Review.h"

// Export and import answer in their own branches, groups in a third, and whatever is left is taken
// as list. That last step needs no test because ParseOptions refuses any other word after learned.
int RunLearnedCommand(const Options& o) {
    if (o.learned == "export") {
        const LearnedCounts n = ExportLearned(o.place, o.file);
        std::cout << "brain: " << n.links << " rows, musi: " << n.exemptions << " rows";
        if (n.groupNotes > 0)
            std::cout << ", musi_group: " << n.groupNotes << " rows";
        std::cout << " written to " << o.file << '\n';
        return kExitOk;
    }
    if (o.learned == "import") {
        const LearnedImportCounts n = ImportLearned(o.place, o.file);
        for (const std::string& line : n.converted)
            std::cerr << "Note: " << line << '\n';
        std::cout << "brain: added " << n.added.links << ", already there " << n.present.links
                  << "\nmusi: added " << n.added.exemptions << ", already there "
                  << n.present.exemptions << '\n';
        // The line appears when any of the three counts is above zero, so an import that only left
        // out two notes still prints "added 0, already there 0" and then the 2.
        if (n.added.groupNotes + n.present.groupNotes + n.ownKept > 0)
            std::cout << "musi_group: added " << n.added.groupNotes << ", already there "
                      << n.present.groupNotes << ", left out (the exemption was here already) "
                      << n.ownKept << '\n';
        return kExitOk;
    }
    // Reached only for groups and list, as export and import have returned by now. The learning
    // file has to be in the folder only when no server is set for the run.
    if (!o.place.OnServer())
        RequireDataFiles(o.dataDir, {kLearnFileName});
    if (o.learned == "groups") {
        const std::vector<AppliedGroup> groups = AppliedExemptionGroups(o.place);
        if (groups.empty())
            std::cout << "no exemption group is applied\n";
        for (const AppliedGroup& g : groups)
            std::cout << g.id << '\t' << g.exemptions << " exemptions\t" << ExemptionGroupName(g.id)
                      << '\n';
        return kExitOk;
    }
    LearnedLists lists;
    ReadLearnedLists(o.place, lists);
    const Printer print(std::cout, o.cp932);
    print.Line(SJIS("学習済み項目"));
    print.Lines(lists.linkLines);
    print.Line(SJIS("学習不要項目（傷病名不要項目）"));
    // The groups' exemptions under their heading, indented, as the window folds them.
    for (const ExemptionPart& part : ExemptionParts(lists)) {
        // A part with an empty group has neither heading nor indent. The numbers in part.lines are
        // positions in lists.exemptionLines, not texts.
        if (!part.group.empty())
            print.Line(ExemptionPartHeading(part.group, part.lines.size()));
        for (std::size_t line : part.lines)
            print.Line((part.group.empty() ? "" : "  ") + lists.exemptionLines[line]);
    }
    return kExitOk;
}

int RunLearnCommand(const Options& o) {
    LearnRequest request;
    request.place = o.place;
    request.claimFile = o.file;
    request.again = o.again;
    request.rules = o.rules;
    // Without --kinds the request keeps the default of LearnKinds.
    if (o.kinds)
        request.kinds = *o.kinds;
    request.cp932 = o.cp932;
    request.action = o.action;
    // Copied as an optional: unset leaves the computed selection in force, while a set but empty
    // list means exactly no lines.
    request.lines = o.lines;
    return o.command == "learn" ? RunLearn(request, std::cout, std::cerr)
                                : RunProposals(request, std::cout, std::cerr);
}
