#pragma once

#include <optional>
#include <string>
#include <vector>

#include "claim/Claim.h"

// The verdict of every patient line of the main list as its latest check left it: what the
// counts beside the summary and the jumps between "病名もれ" patients read.
class Verdicts {
public:
    void Clear() { verdicts_.clear(); }
    // Patient `index` was checked. Patients not yet set (a pass that failed before them) count
    // as no verdict.
    void Set(int index, Verdict verdict);
    // The verdict of patient `index`, if it has one.
    std::optional<Verdict> Of(int index) const {
        return index >= 0 && static_cast<size_t>(index) < verdicts_.size()
                   ? verdicts_[static_cast<size_t>(index)]
                   : std::nullopt;
    }
    int CleanCount() const { return Count(Verdict::Clean); }
    int UnbackedCount() const { return Count(Verdict::Unbacked); }
    int NotCheckedCount() const { return Count(Verdict::NotChecked); }
    // The nearest "病名もれ" patient after `from` (step 1) or before it (step -1), or -1 when
    // there is none that way. `from` may be -1 (nothing selected): step 1 then finds the first.
    int NextUnbacked(int from, int step) const;

private:
    int Count(Verdict verdict) const;
    bool Unbacked(int index) const {
        return verdicts_[static_cast<size_t>(index)] == Verdict::Unbacked;
    }

    std::vector<std::optional<Verdict>> verdicts_;
};

// "○ 12人　病名もれ 3人" (Shift_JIS), for beside the summary, followed by "　対象外 2人" when a
// patient could not be checked.
std::string VerdictCountsText(const Verdicts& verdicts);
