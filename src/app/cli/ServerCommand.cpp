// server init, upload, download and status: the clinic's shared knowledge set up, filled, copied
// back into a folder and looked at.
#include <iostream>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "db/PgDatabase.h"
#include "learning/ServerSetup.h"

namespace {

// Groups the two counts of a kind on one line under the table's name: brain for links, musi for
// exemptions, musi_group for the groups' notes.
void PrintLearned(const LearnedImportCounts& n) {
    std::cout << "brain: added " << n.added.links << ", already there " << n.present.links
              << "\nmusi: added " << n.added.exemptions << ", already there "
              << n.present.exemptions << "\nmusi_group: added " << n.added.groupNotes
              << ", already there " << n.present.groupNotes << '\n';
}

} // namespace

// Chooses by serverAction, and whatever is not init, upload or download falls through to the
// status listing at the end. The first three answer kExitOk once their work returns; their
// failures travel as exceptions to main, which prints them and exits 2.
int RunServerCommand(const Options& o) {
    const std::string shown = ServerDisplayName(o.place.server);
    if (o.serverAction == "init") {
        const std::vector<std::string> made = InitServer(o.place.server);
        // An empty list means that nothing was missing. The loop below then prints nothing, so
        // init run a second time gives this one line.
        if (made.empty())
            std::cout << shown << ": every table is there already; nothing was made\n";
        for (const std::string& table : made)
            std::cout << shown << ": made " << table << '\n';
        return kExitOk;
    }
    if (o.serverAction == "upload") {
        const ServerUploadCounts n = UploadToServer(o.place);
        for (const std::string& line : n.converted)
            std::cerr << "Note: " << line << '\n';
        PrintLearned(n.learned);
        // The order of the tests matters. Without statistics there is nothing to report, and
        // serversOwn must be asked before the plain earlier case, or a folder filled from this
        // server would be described as one uploaded before. The last branch is the one where
        // counts were added.
        if (!n.statistics)
            std::cout << "AutoStudy.SQ3: not in " << o.dataDir.string()
                      << "; no statistics copied\n";
        else if (n.earlier && n.earlier->serversOwn)
            std::cout << "AutoStudy.SQ3: its statistics were downloaded from this server; "
                         "nothing of them was added again\n";
        else if (n.earlier)
            std::cout << "AutoStudy.SQ3: its statistics were added on " << n.earlier->when
                      << " (from " << n.earlier->from << "); nothing of them was added again\n";
        else
            std::cout << "Auto: added " << n.scoresAdded
                      << ", added to the server's row of the key " << n.scoresSummed
                      << "\nCountIY: added " << n.drugsAdded
                      << ", added to the server's count of the drug " << n.drugsSummed
                      << "\nMonths: added " << n.monthsAdded << ", already there "
                      << n.monthsPresent << '\n';
        std::cout << "to " << shown << '\n';
        return kExitOk;
    }
    if (o.serverAction == "download") {
        const ServerDownloadCounts n = DownloadFromServer(o.place, o.replace);
        for (const std::string& line : n.made)
            std::cout << "made " << line << '\n';
        // The two conditions on replaced work as a pair: true gives "from S, replacing what DIR
        // held", false gives "from S into DIR". Change both together.
        std::cout << "brain: " << n.learned.links << " rows, musi: " << n.learned.exemptions
                  << " rows, musi_group: " << n.learned.groupNotes << " rows\nAuto: " << n.scores
                  << " rows, CountIY: " << n.drugs << " rows, Months: " << n.months
                  << " rows\nfrom " << shown << (n.replaced ? ", replacing what " : " into ")
                  << o.dataDir.string() << (n.replaced ? " held\n" : "\n");
        return kExitOk;
    }
    bool complete = true;
    std::cout << shown << '\n';
    for (const ServerTableState& t : ServerStatus(o.place.server)) {
        if (t.present) {
            std::cout << t.name << ": " << t.rows << " rows";
            // The first column brings the opening words and later ones a comma: with c5 and c6
            // missing from a table of 12 rows, the line ends "12 rows, without the columns c5,
            // c6".
            for (std::size_t c = 0; c < t.missingColumns.size(); ++c)
                std::cout << (c ? ", " : ", without the columns ") << t.missingColumns[c];
            std::cout << '\n';
        } else {
            std::cout << t.name << ": missing\n";
        }
        // Once false it stays false, yet the loop goes on, so the listing names each table even
        // after a missing one.
        complete = complete && t.present && t.missingColumns.empty();
    }
    if (!complete)
        std::cerr << shown
                  << ": not set up: \"sorinel-cli server init\" makes the missing tables and "
                     "columns\n";
    return complete ? kExitOk : kExitFailed;
}
