#include "KeySet.h"

#include <functional>
#include <limits>
#include <stdexcept>

std::uint64_t KeySet::Hash(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return h == 0 ? 1 : h;
}

std::size_t KeySet::Find(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.hash == 0 ||
            (s.hash == hash && std::string_view(keys_).substr(s.offset, s.length) == key))
            return i;
    }
}

void KeySet::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& s : old)
        if (s.hash != 0)
            slots_[Find(std::string_view(keys_).substr(s.offset, s.length), s.hash)] = s;
}

void KeySet::Insert(std::string_view key) {
    // At most half full, so that a miss meets an empty slot within a step or two.
    if ((size_ + 1) * 2 > slots_.size())
        Grow();
    const std::uint64_t hash = Hash(key);
    Slot& slot = slots_[Find(key, hash)];
    if (slot.hash != 0)
        return;
    if (keys_.size() + key.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many learned keys to hold in memory");
    slot = {hash, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size())};
    keys_.append(key);
    ++size_;
}

bool KeySet::Contains(std::string_view key) const {
    if (size_ == 0)
        return false;
    return slots_[Find(key, Hash(key))].hash != 0;
}
