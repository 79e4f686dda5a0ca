// How often the candidates offered for an unbacked item name the disease that truly backs it, on
// the generator's planned month, whose true links it knows (sorinel-benchgen --plan):
//
//   sorinel-bench-candidates DATADIR
//       DATADIR holds the generated files, PLANNED.UKE and PLAN.txt. The planned month is cut in
//       two: its first half is the earlier month the automatic learning counted, its second
//       half the month checked. Each disease of a second-half claim that truly backs one of its
//       items is left out in turn, as a clinic that forgot to write it: the
//       claim is checked without it, and for every item it truly backs that is then unbacked the
//       candidates are asked: the bench counts how often the first is that disease and how
//       often it is among the first three, in all and by the source of the first candidate.
//       Three settings, each on a fresh copy of DATADIR: the true links taught (as a clinic
//       that taught them on other patients has them), the statistics of the earlier month
//       alone, and both. The month's counts of items beside diseases are those of the file as
//       written, the disease left out included.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/Candidates.h"
#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "data/DataFiles.h"
#include "data/LearningKeys.h"
#include "data/Session.h"
#include "db/FileDatabase.h"
#include "learning/AutoLearning.h"

namespace {

// The planned month cut in two at its middle patient, each half a claim file of its own.
std::pair<std::string, std::string> Halves(const std::filesystem::path& month) {
    std::ifstream in(month, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    std::vector<std::size_t> starts;
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n].rfind("RE,", 0) == 0)
            starts.push_back(n);
    const std::size_t cut = starts[starts.size() / 2];
    std::string first = lines[0], second = lines[0];
    for (std::size_t n = 1; n < lines.size(); ++n)
        (n < cut ? first : second) += lines[n];
    return {first, second};
}

struct Tally {
    int asked = 0, first = 0, topThree = 0, none = 0;
    std::map<Candidate::Source, std::pair<int, int>> bySource; // first candidates, right
};

const char* SourceWord(Candidate::Source s) {
    switch (s) {
    case Candidate::Source::Taught:
        return "taught";
    case Candidate::Source::SameDrug:
        return "same drug";
    case Candidate::Source::Statistics:
        return "statistics";
    case Candidate::Source::Indication:
        break;
    }
    return "indication";
}

std::string Percent(int part, int whole) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << (whole ? 100.0 * part / whole : 0.0) << " %";
    return out.str();
}

Tally Measure(const std::filesystem::path& base, const std::filesystem::path& work,
              const std::set<std::string>& truth, bool taught, bool statistics,
              const std::filesystem::path& earlier, const std::filesystem::path& later) {
    std::filesystem::remove_all(work);
    std::filesystem::copy(base, work, std::filesystem::copy_options::recursive);
    {
        FileDatabase learned((work / kLearnFileName).string());
        learned.BeginTransaction();
        learned.ExecSQL("DELETE FROM brain;");
        if (taught)
            for (const std::string& key : truth)
                learned.ExecSQL("INSERT INTO brain (c1, c2, c3) VALUES (?, '', '');",
                                {SqlParam::Text(key)});
        learned.Commit();
    }
    DataSession session(work);
    session.Start();
    Lookups lookups(session);
    if (statistics) {
        AutoLearning learning(work);
        learning.SetKinds(LearnKinds{ItemKind::Procedure, ItemKind::Drug, ItemKind::Material});
        learning.Collect(lookups, LoadMonthFile(earlier.string()));
    }
    const ClaimFile month = ClaimFile::Load(later.string());
    CandidateFinder finder(lookups, {&month}, CandidateFinder::Reads::OnePass);
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(month));
    Tally t;
    for (int p = 0; p < month.PatientCount(); ++p) {
        Claim whole = InterpretPatient(month, p);
        LookUpNames(whole, lookups);
        // Each disease that truly backs an item left out in turn, as a clerk who forgot it.
        for (std::size_t left = 0; left < whole.diseases.size(); ++left) {
            Claim claim = whole;
            const std::string code = claim.diseases[left].code;
            claim.diseases.erase(claim.diseases.begin() + static_cast<long>(left));
            if (std::any_of(claim.diseases.begin(), claim.diseases.end(),
                            [&](const Disease& d) { return d.code == code; }))
                continue; // written twice: nothing is left out
            CheckClaim(claim, lookups);
            const CandidateFinder::OfClaim ofClaim = finder.Of(claim);
            for (const ItemKind kind : kItemKinds)
                for (std::size_t n = 0; n < claim.Items(kind).size(); ++n) {
                    const ClaimItem& item = claim.Items(kind)[n];
                    if (!item.unbacked ||
                        !truth.count(LearningKey(ExemptionKey(item.code, kind), code)))
                        continue;
                    const std::vector<Candidate>& found = ofClaim.For(kind, n);
                    ++t.asked;
                    if (found.empty()) {
                        ++t.none;
                        continue;
                    }
                    const bool right = found[0].code == code;
                    t.first += right;
                    for (std::size_t k = 0; k < found.size() && k < 3; ++k)
                        t.topThree += found[k].code == code;
                    auto& [firsts, rights] = t.bySource[found[0].source];
                    ++firsts;
                    rights += right;
                }
        }
    }
    pass.Finish();
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sorinel-bench-candidates DATADIR\n";
        return 2;
    }
    const std::filesystem::path base = argv[1];
    std::set<std::string> truth;
    {
        std::ifstream in(base / "PLAN.txt");
        for (std::string key; std::getline(in, key);)
            truth.insert(key);
    }
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("sorinel-candidates-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    const auto [firstHalf, secondHalf] = Halves(base / "PLANNED.UKE");
    const std::filesystem::path earlier = scratch / "EARLIER.UKE", later = scratch / "LATER.UKE";
    std::ofstream(earlier, std::ios::binary) << firstHalf;
    std::ofstream(later, std::ios::binary) << secondHalf;
    const struct {
        const char* what;
        bool taught, statistics;
    } settings[] = {{"taught links", true, false},
                    {"statistics of the earlier month", false, true},
                    {"both", true, true}};
    for (const auto& s : settings) {
        const Tally t =
            Measure(base, scratch / "data", truth, s.taught, s.statistics, earlier, later);
        std::cout << s.what << ": " << t.asked << " items whose disease was left out; first "
                  << "candidate right " << Percent(t.first, t.asked) << ", among the first three "
                  << Percent(t.topThree, t.asked) << ", none offered " << Percent(t.none, t.asked)
                  << "\n";
        for (const auto& [source, counts] : t.bySource)
            std::cout << "  first from " << SourceWord(source) << ": " << counts.first << ", right "
                      << Percent(counts.second, counts.first) << "\n";
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
