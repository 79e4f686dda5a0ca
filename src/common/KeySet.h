#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A set of byte strings made for very many lookups, most of them misses: the hashes lie in one
// array with open addressing and the keys in one buffer, so that a lookup reads one or two
// neighbouring slots instead of a chain of separate nodes, and a million keys cost no million
// allocations. Each key has a number, its place in the order of insertion (0, 1, 2, ...), by
// which callers keep what belongs to it in plain arrays.
class KeySet {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The key's number; a key inserted before keeps the number it had.
    std::size_t Insert(std::string_view key);
    // The key's number, or kNone.
    std::size_t Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != kNone; }
    std::string_view Key(std::size_t number) const;
    std::size_t Size() const { return starts_.size(); }

private:
    struct Slot {
        std::uint64_t hash = 0; // 0: empty
        std::uint32_t number = 0, length = 0;
    };
    static std::uint64_t Hash(std::string_view key);
    std::string_view KeyOf(const Slot& slot) const {
        return std::string_view(keys_).substr(starts_[slot.number], slot.length);
    }
    // The slot of the key, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view key, std::uint64_t hash) const;
    void Grow();

    std::vector<Slot> slots_;
    std::string keys_;                  // every key, one after the other
    std::vector<std::uint32_t> starts_; // where each key begins in keys_
};
