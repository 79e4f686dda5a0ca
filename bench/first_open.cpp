// Times the open pass over a month in this process: the first, which derives the links from the
// indications and stores them, against the second, which finds them stored. Each first pass runs
// on a fresh copy of DATADIR in a session of its own, each second on the copy one first pass
// left, in a session of its own too, so that neither finds the other's caches. The claim file is
// loaded once, outside the timing: only the pass differs between the two. Beside the wall time,
// the wall time less what the pass waited for a processor (the kernel's run-queue wait): on a
// machine loaded by other work that is near what the pass takes on an idle one, the waits for
// the disk included.
//
//   sorinel-bench-first DATADIR FILE RUNS
//       prints: first-ms second-ms ratio first-unqueued-ms second-unqueued-ms ratio
//       derived-links (medians of RUNS)
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Timing.h"
#include "check/FilePass.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "data/Session.h"

namespace {

class Quiet : public PassListener {
public:
    void PatientChecked(int, const Claim&) override {}
};

// How long this thread has waited for a processor, in ms (the second field of schedstat).
double QueuedMs() {
    std::ifstream in("/proc/thread-self/schedstat");
    double onCpu = 0, queued = 0;
    in >> onCpu >> queued;
    return queued / 1e6;
}

struct Times {
    double wall, unqueued;
};

Times PassMs(const std::filesystem::path& dir, const ClaimFile& file) {
    DataSession session(DataPlace{dir.string()});
    session.Start();
    Lookups lookups(session);
    Quiet quiet;
    const double queuedBefore = QueuedMs();
    const double ms = 1000 * Seconds([&] { CheckFile(file, lookups, quiet); });
    const double queued = QueuedMs() - queuedBefore;
    session.Finish();
    return {ms, ms - queued};
}

long LinkCount(const std::filesystem::path& dir) {
    DataSession session(DataPlace{dir.string()});
    session.Start();
    const long links =
        std::stol(session.Learned().GetTable("SELECT count(*) FROM brain;").FieldAsString(0));
    session.Finish();
    return links;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: sorinel-bench-first DATADIR FILE RUNS\n";
        return 2;
    }
    namespace fs = std::filesystem;
    try {
        const fs::path base = argv[1];
        const ClaimFile file = ClaimFile::Load(argv[2]);
        const int runs = std::max(1, std::atoi(argv[3]));
        const fs::path copy =
            fs::temp_directory_path() / ("sorinel-bench-first-" + std::to_string(::getpid()));
        const long before = LinkCount(base);
        std::vector<double> first, second, firstUnqueued, secondUnqueued;
        long derived = 0;
        for (int r = 0; r < runs; ++r) {
            fs::remove_all(copy);
            fs::copy(base, copy, fs::copy_options::recursive);
            const Times f = PassMs(copy, file);
            const Times s = PassMs(copy, file);
            first.push_back(f.wall);
            second.push_back(s.wall);
            firstUnqueued.push_back(f.unqueued);
            secondUnqueued.push_back(s.unqueued);
            derived = LinkCount(copy) - before;
        }
        fs::remove_all(copy);
        const double f = Median(first), s = Median(second);
        const double fu = Median(firstUnqueued), su = Median(secondUnqueued);
        std::cout << f << ' ' << s << ' ' << f / s << ' ' << fu << ' ' << su << ' ' << fu / su
                  << ' ' << derived << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "sorinel-bench-first: " << e.what() << '\n';
        return 1;
    }
}
