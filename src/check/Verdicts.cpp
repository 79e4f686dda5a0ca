/*
 * Keeps one optional verdict per patient index, in a list that grows as verdicts are set, and
 * answers counts and searches for the nearest unbacked patient from it.
 */
#include "Verdicts.h"

#include <algorithm>

#include "common/Sjis.h"

void Verdicts::Set(int index, Verdict verdict) {
    if (index < 0)
        return;
    // Entries added on the way hold no verdict: setting index 4 in an empty list leaves 0 to 3
    // unset and uncounted.
    if (static_cast<size_t>(index) >= verdicts_.size())
        verdicts_.resize(static_cast<size_t>(index) + 1);
    verdicts_[static_cast<size_t>(index)] = verdict;
}

int Verdicts::Count(Verdict verdict) const {
    return static_cast<int>(std::count(verdicts_.begin(), verdicts_.end(), verdict));
}

int Verdicts::NextUnbacked(int from, int step) const {
    const int count = static_cast<int>(verdicts_.size());
    if (step >= 0) {
        for (int i = std::max(from + 1, 0); i < count; ++i)
            if (Unbacked(i))
                return i;
    } else {
        // With 5 verdicts, going back from 9 starts at 4; the search does not wrap round.
        for (int i = std::min(from, count) - 1; i >= 0; --i)
            if (Unbacked(i))
                return i;
    }
    return -1;
}

std::string VerdictCountsText(const Verdicts& verdicts) {
    std::string text = SJIS("○ ") + std::to_string(verdicts.CleanCount()) + SJIS("人　病名もれ ") +
                       std::to_string(verdicts.UnbackedCount()) + SJIS("人");
    if (verdicts.NotCheckedCount() > 0)
        text += SJIS("　対象外 ") + std::to_string(verdicts.NotCheckedCount()) + SJIS("人");
    return text;
}
