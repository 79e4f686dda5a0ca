// server init, upload and status: the clinic's shared knowledge set up, filled and looked at.
#include <iostream>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "db/PgDatabase.h"
#include "learning/ServerSetup.h"

int RunServerCommand(const Options& o) {
    const std::string shown = ServerDisplayName(o.place.server);
    if (o.serverAction == "init") {
        const std::vector<std::string> made = InitServer(o.place.server);
        if (made.empty())
            std::cout << shown << ": every table is there already; nothing was made\n";
        for (const std::string& table : made)
            std::cout << shown << ": made " << table << '\n';
        return kExitOk;
    }
    if (o.serverAction == "upload") {
        const ServerUploadCounts n = UploadToServer(o.place);
        std::cout << "brain: added " << n.learned.added.links << ", already there "
                  << n.learned.present.links << "\nmusi: added " << n.learned.added.exemptions
                  << ", already there " << n.learned.present.exemptions << "\nmusi_group: added "
                  << n.learned.added.groupNotes << ", already there "
                  << n.learned.present.groupNotes << '\n';
        if (n.statistics)
            std::cout << "Auto: added " << n.scoresAdded << ", key already there "
                      << n.scoresPresent << "\nCountIY: added " << n.drugsAdded
                      << ", drug already there " << n.drugsPresent << '\n';
        else
            std::cout << "AutoStudy.SQ3: not in " << o.dataDir.string()
                      << "; no statistics copied\n";
        std::cout << "to " << shown << '\n';
        return kExitOk;
    }
    bool complete = true;
    std::cout << shown << '\n';
    for (const ServerTableState& t : ServerStatus(o.place.server)) {
        if (t.present)
            std::cout << t.name << ": " << t.rows << " rows\n";
        else
            std::cout << t.name << ": missing\n";
        complete = complete && t.present;
    }
    if (!complete)
        std::cerr << shown
                  << ": not set up: \"sorinel-cli server init\" makes the missing tables\n";
    return complete ? kExitOk : kExitFailed;
}
