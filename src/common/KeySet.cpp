#include "KeySet.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

std::uint64_t KeySet::Hash(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return h == 0 ? 1 : h;
}

std::string_view KeySet::Key(std::size_t number) const {
    if (number >= starts_.size())
        throw std::out_of_range("no key numbered " + std::to_string(number));
    const std::size_t end = number + 1 < starts_.size() ? starts_[number + 1] : keys_.size();
    return std::string_view(keys_).substr(starts_[number], end - starts_[number]);
}

std::size_t KeySet::SlotOf(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.hash == 0 || (s.hash == hash && s.length == key.size() && KeyOf(s) == key))
            return i;
    }
}

void KeySet::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& s : old)
        if (s.hash != 0)
            slots_[SlotOf(KeyOf(s), s.hash)] = s;
}

std::size_t KeySet::Insert(std::string_view key) {
    // At most half full, so that a miss meets an empty slot within a step or two.
    if ((starts_.size() + 1) * 2 > slots_.size())
        Grow();
    const std::uint64_t hash = Hash(key);
    Slot& slot = slots_[SlotOf(key, hash)];
    if (slot.hash != 0)
        return slot.number;
    if (keys_.size() + key.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many keys to hold in memory");
    slot = {hash, static_cast<std::uint32_t>(starts_.size()),
            static_cast<std::uint32_t>(key.size())};
    starts_.push_back(static_cast<std::uint32_t>(keys_.size()));
    keys_.append(key);
    return slot.number;
}

std::size_t KeySet::Find(std::string_view key) const {
    if (starts_.empty())
        return kNone;
    const Slot& slot = slots_[SlotOf(key, Hash(key))];
    return slot.hash == 0 ? kNone : slot.number;
}
