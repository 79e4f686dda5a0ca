// learned list, export and import: what the clinic taught, without SQL.
#include <iostream>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "learning/LearnedFile.h"
#include "learning/Review.h"

int RunLearnedCommand(const Options& o) {
    if (o.learned == "export") {
        const LearnedCounts n = ExportLearned(o.place, o.file);
        std::cout << "brain: " << n.links << " rows, musi: " << n.exemptions << " rows written to "
                  << o.file << '\n';
        return kExitOk;
    }
    if (o.learned == "import") {
        const LearnedImportCounts n = ImportLearned(o.place, o.file);
        std::cout << "brain: added " << n.added.links << ", already there " << n.present.links
                  << "\nmusi: added " << n.added.exemptions << ", already there "
                  << n.present.exemptions << '\n';
        return kExitOk;
    }
    if (!o.place.OnServer())
        RequireDataFiles(o.dataDir, {kLearnFileName});
    LearnedLists lists;
    ReadLearnedLists(o.place, lists);
    const Printer print(std::cout, o.cp932);
    print.Line(SJIS("学習済み項目"));
    print.Lines(lists.linkLines);
    print.Line(SJIS("学習不要項目（傷病名不要項目)"));
    print.Lines(lists.exemptionLines);
    return kExitOk;
}

int RunLearnCommand(const Options& o) {
    LearnRequest request;
    request.place = o.place;
    request.claimFile = o.file;
    request.cp932 = o.cp932;
    request.action = o.action;
    request.lines = o.lines;
    return o.command == "learn" ? RunLearn(request, std::cout, std::cerr)
                                : RunProposals(request, std::cout, std::cerr);
}
