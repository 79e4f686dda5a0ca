#pragma once

#include <string>
#include <unordered_set>

#include "claim/Claim.h"
#include "db/Database.h"

// The straightforward way of scoring a pass, which the benchmark times and the tests hold the
// gathered pass to: every score looked up, updated or inserted as the item is met, a commit
// after every new row; a patient and a pass are counted with the first score they add to a key.
// One per pass, inside its transaction.
class RowByRowScores {
public:
    explicit RowByRowScores(Database& db) : db_(db) {}
    void Score(const Claim& claim, int patient, ItemKind kind, const ClaimItem& item);

private:
    Database& db_;
    // The keys the pass, and its patient, scored already.
    std::unordered_set<std::string> passKeys_, patientKeys_;
    int patient_ = -1;
};
