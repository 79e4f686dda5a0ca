/*
 * Settles each rule from the run's switch first, asking the settings file only when that switch is
 * absent.
 */
#include "CheckRules.h"

CheckRules CheckRulesFor(const RulesOff& off, const std::filesystem::path& settings) {
    CheckRules rules;
    rules.additions = !off.additions && SettingOn(settings, "AdditionsRule");
    rules.suspected = !off.suspected && SettingOn(settings, "SuspectedRule");
    rules.sameDrug = !off.sameDrug && SettingOn(settings, "SameDrugRule");
    return rules;
}
