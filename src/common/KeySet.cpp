#include "KeySet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

void KeySet::FreeBytes::operator()(char* p) const { std::free(p); }

std::uint32_t KeySet::Hash(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    const auto folded = static_cast<std::uint32_t>(h ^ (h >> 32));
    return folded == 0 ? 1 : folded;
}

std::string_view KeySet::Key(std::size_t number) const {
    if (number >= Size())
        throw std::out_of_range("no key numbered " + std::to_string(number));
    return KeyOf(static_cast<std::uint32_t>(number));
}

std::size_t KeySet::SlotOf(std::string_view key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.hash == 0 || (s.hash == hash && KeyOf(s.number) == key))
            return i;
    }
}

void KeySet::Grow() {
    if (slots_.size() > std::numeric_limits<std::uint32_t>::max() / 2)
        throw std::length_error("too many keys to hold in memory");
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    // Every key is distinct: its place is the first empty slot from its hash.
    for (const Slot& s : old)
        if (s.hash != 0) {
            std::size_t i = s.hash & mask;
            while (slots_[i].hash != 0)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
}

void KeySet::Append(std::string_view key) {
    const std::size_t used = starts_.back();
    if (key.size() > std::numeric_limits<std::uint32_t>::max() - used)
        throw std::length_error("too many keys to hold in memory");
    const std::size_t needed = used + key.size();
    if (needed > keysCapacity_) {
        const std::size_t capacity = std::max<std::size_t>({needed, 2 * keysCapacity_, 256});
        char* grown = static_cast<char*>(std::realloc(keys_.get(), capacity));
        if (!grown)
            throw std::bad_alloc();
        (void)keys_.release();
        keys_.reset(grown);
        keysCapacity_ = capacity;
    }
    if (!key.empty())
        std::memcpy(keys_.get() + used, key.data(), key.size());
    starts_.push_back(static_cast<std::uint32_t>(needed));
}

std::size_t KeySet::Insert(std::string_view key) {
    // At most half full, so that a miss meets an empty slot within a step or two.
    if ((Size() + 1) * 2 > slots_.size())
        Grow();
    const std::uint32_t hash = Hash(key);
    Slot& slot = slots_[SlotOf(key, hash)];
    if (slot.hash != 0)
        return slot.number;
    const auto number = static_cast<std::uint32_t>(Size());
    Append(key);
    slot = {hash, number};
    return number;
}

std::size_t KeySet::Find(std::string_view key) const {
    if (Size() == 0)
        return kNone;
    const Slot& slot = slots_[SlotOf(key, Hash(key))];
    return slot.hash == 0 ? kNone : slot.number;
}
