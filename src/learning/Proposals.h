#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/DataPlace.h"
#include "db/Database.h"

// What the automatic-learning window shows.
struct Proposal {
    // The heading (Shift_JIS): the drug, the procedure or material after its kind ("［診療行為］",
    // "［特定機材］"), "自動学習終了" or "データなし"
    std::string label;
    std::vector<std::string> lines; // disease - score, "+" after a line the disease rule chose
    std::vector<bool> selected;     // one per line
    // One per line: what its score rests on, "3人・2か月" (patients, passes), "" where that was
    // not counted (a row of an earlier version).
    std::vector<std::string> support;
};

// 登録 with no line selected: nothing is stored, and the item stays proposed.
class NothingToRegister : public std::runtime_error {
public:
    NothingToRegister();
};

// The proposals made from the statistics, one item at a time, and what the clerk does with each:
// register its lines, drop it, or erase everything. Writes go through the statistics connection
// it is given (AutoLearning's); reads through connections of its own.
class Proposals {
public:
    Proposals(const DataPlace& place, Database& statistics);

    // The proposal of the statistics as they stand, through a connection of its own: the most
    // counted drug with its lines, less those whose key is a learned link of the place already
    // (its data.dll, or the server's brain read in the same snapshot). A drug all of whose lines
    // are linked is passed over for the next in count order, without writing anything; one
    // without any score row is still proposed, with no line, so that 次項目 can drop it. A line
    // whose score rests on a single patient is never selected.
    Proposal Current();
    // Stores the selected lines of the current proposal as learned links through `learnDb`,
    // each unless the same link is there already, then drops the drug from the counts (its
    // scores stay); answers the next proposal. With lines proposed and none selected, raises
    // NothingToRegister and changes nothing; with no line proposed, answers the proposal again.
    Proposal Register(const std::vector<bool>& selected, Database& learnDb);
    // Drops the proposed drug, its scores and its count; answers the next proposal.
    Proposal NextItem();
    // Erases all statistics, the months counted too; answers the erased state ("データなし", no
    // line).
    Proposal Reset();

    // The current proposal's Auto rows, one per line (UTF-8, unchanged).
    const std::vector<std::string>& CandKeys() const { return candKeys_; }
    const std::vector<std::string>& CandDrugs() const { return candDrugs_; }
    const std::vector<std::string>& CandDiseases() const { return candDiseases_; }

private:
    void Clear();
    static Proposal Erased();

    DataPlace place_;
    Database& autoDb_;
    std::vector<std::string> candKeys_, candDrugs_, candDiseases_;
    // UTF-8, as stored; none when no drug is proposed. A drug may be stored with an empty name
    // (a master row without one), and must still be the one that 次項目 drops.
    std::optional<std::string> proposedDrug_;
};
