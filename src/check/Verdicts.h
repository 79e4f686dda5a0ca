#pragma once

#include <string>
#include <vector>

// The verdict of every patient line of the main list as its latest check left it: what the
// counts beside the summary and the jumps between "病名もれ" patients read.
class Verdicts {
public:
    void Clear() { unbacked_.clear(); }
    // Patient `index` was checked and has `unbacked` items no disease backs. Patients not yet
    // set (a pass that failed before them) count as neither verdict.
    void Set(int index, int unbacked);
    int CleanCount() const;
    int UnbackedCount() const;
    // The nearest "病名もれ" patient after `from` (step 1) or before it (step -1), or -1 when
    // there is none that way. `from` may be -1 (nothing selected): step 1 then finds the first.
    int NextUnbacked(int from, int step) const;

private:
    std::vector<int> unbacked_; // -1 for a patient without a verdict
};

// "○ 12人　病名もれ 3人" (Shift_JIS), for beside the summary.
std::string VerdictCountsText(const Verdicts& verdicts);
