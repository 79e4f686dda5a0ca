#pragma once

#include <filesystem>

#include "data/ServerSetting.h"

// The rules of "backed" beyond what the clinic taught, each on unless the clinic's settings or a
// run's switch turns it off. A run reads them once (CheckRulesFor) and gives them to the lookups
// that all its passes ask, so that the check, the month's table, the report, the CSV and the
// automatic learning decide alike.
struct CheckRules {
    // An addition is backed when the base it is charged with is (CheckClaim).
    bool additions = true;
    // A suspected disease backs only items charged as tests, pathology or imaging.
    bool suspected = true;
    // What was taught for a drug holds for the same drug of another maker (Lookups::SameDrugs).
    bool sameDrug = true;

    bool operator==(const CheckRules&) const = default;
};

// The switches of a run that turn a rule off: --no-additions-rule, --no-suspected-rule,
// --no-same-drug-rule.
struct RulesOff {
    bool additions = false;
    bool suspected = false;
    bool sameDrug = false;
};

// The rules of a run: each on, unless its switch is given or its setting in the settings file
// (AdditionsRule=, SuspectedRule=, SameDrugRule=) turns it off (SettingOn).
CheckRules CheckRulesFor(const RulesOff& off = {},
                         const std::filesystem::path& settings = SettingsFile());
