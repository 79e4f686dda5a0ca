#include "Verdicts.h"

#include <algorithm>

#include "common/Sjis.h"

void Verdicts::Set(int index, int unbacked) {
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= unbacked_.size())
        unbacked_.resize(static_cast<size_t>(index) + 1, -1);
    unbacked_[static_cast<size_t>(index)] = std::max(unbacked, 0);
}

int Verdicts::CleanCount() const {
    return static_cast<int>(std::count(unbacked_.begin(), unbacked_.end(), 0));
}

int Verdicts::UnbackedCount() const {
    return static_cast<int>(
        std::count_if(unbacked_.begin(), unbacked_.end(), [](int n) { return n > 0; }));
}

int Verdicts::NextUnbacked(int from, int step) const {
    const int count = static_cast<int>(unbacked_.size());
    if (step >= 0) {
        for (int i = std::max(from + 1, 0); i < count; ++i)
            if (unbacked_[static_cast<size_t>(i)] > 0)
                return i;
    } else {
        for (int i = std::min(from, count) - 1; i >= 0; --i)
            if (unbacked_[static_cast<size_t>(i)] > 0)
                return i;
    }
    return -1;
}

std::string VerdictCountsText(const Verdicts& verdicts) {
    return SJIS("○ ") + std::to_string(verdicts.CleanCount()) + SJIS("人　病名もれ ") +
           std::to_string(verdicts.UnbackedCount()) + SJIS("人");
}
