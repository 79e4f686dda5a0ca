// Times one pass of the check over a claim file in this process, with the learned keys read
// into memory at its start and with every key looked up instead, and what reading the keys
// costs by itself; says which way the pass takes of itself. For weighing the keys' read against
// the lookups it saves on a clinic's learned data (bench/run.sh). Run it after one check has
// derived the links, so that the passes write nothing.
//
//   sorinel-bench-pass DATADIR FILE RUNS
//       prints: keys-read-ms in-memory-ms looked-up-ms chosen(memory|lookups) learned-keys
//       estimated-lookups
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "Timing.h"
#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "data/Session.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: sorinel-bench-pass DATADIR FILE RUNS\n";
        return 2;
    }
    try {
        DataSession session(DataPlace{argv[1]});
        session.Start();
        Lookups lookups(session);
        const ClaimFile file = ClaimFile::Load(argv[2]);
        const int runs = std::max(1, std::atoi(argv[3]));
        // The estimate that makes a pass read the keys, and one that never does.
        const std::size_t always = static_cast<std::size_t>(-1) / 2, never = 0;

        const auto pass = [&](std::size_t expected) {
            Lookups::Pass p(lookups, expected);
            for (int i = 0; i < file.PatientCount(); ++i)
                CheckPatient(file, i, lookups);
            p.Finish();
        };
        std::vector<double> read, memory, lookedUp;
        for (int r = 0; r < runs; ++r) {
            read.push_back(1000 * Seconds([&] { Lookups::Pass(lookups, always).Finish(); }));
            memory.push_back(1000 * Seconds([&] { pass(always); }));
            lookedUp.push_back(1000 * Seconds([&] { pass(never); }));
        }
        bool chosen = false;
        {
            Lookups::Pass p(lookups, Lookups::EstimatedLookups(file));
            chosen = p.HasSnapshot();
            p.Finish();
        }
        const auto keys = session.Learned().GetTable(
            "SELECT (SELECT count(*) FROM brain) + (SELECT count(*) FROM musi);");
        std::cout << Median(read) << ' ' << Median(memory) << ' ' << Median(lookedUp) << ' '
                  << (chosen ? "memory" : "lookups") << ' ' << keys.FieldAsString(0) << ' '
                  << Lookups::EstimatedLookups(file) << '\n';
        session.Finish();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "sorinel-bench-pass: " << e.what() << '\n';
        return 1;
    }
}
