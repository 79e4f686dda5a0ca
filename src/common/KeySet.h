#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A set of byte strings made for very many lookups, most of them misses: the hashes lie in one
// array with open addressing and the keys in one buffer, so that a lookup reads one or two
// neighbouring slots instead of a chain of separate nodes, and a million keys cost no million
// allocations. Each key has a number, its place in the order of insertion (0, 1, 2, ...), by
// which callers keep what belongs to it in plain arrays.
class KeySet {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    KeySet() = default;
    KeySet(const KeySet&) = delete;
    KeySet& operator=(const KeySet&) = delete;
    // What is moved from is left empty and usable.
    KeySet(KeySet&& other) noexcept { Swap(other); }
    KeySet& operator=(KeySet&& other) noexcept {
        KeySet taken(std::move(other));
        Swap(taken);
        return *this;
    }

    // The key's number; a key inserted before keeps the number it had.
    std::size_t Insert(std::string_view key);
    // The key's number, or kNone.
    std::size_t Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != kNone; }
    std::string_view Key(std::size_t number) const;
    std::size_t Size() const { return starts_.size() - 1; }

private:
    // Eight bytes a slot: a million keys' table is walked in half the memory. The key's length
    // is told by where the next key begins.
    struct Slot {
        std::uint32_t hash = 0; // 0: empty
        std::uint32_t number = 0;
    };
    // The keys one after the other, grown by realloc: a large buffer is moved by the system's
    // page tables, not copied, and the pages written before are not touched again.
    struct FreeBytes {
        void operator()(char* p) const;
    };

    static std::uint32_t Hash(std::string_view key);
    std::string_view KeyOf(std::uint32_t number) const {
        return {keys_.get() + starts_[number], starts_[number + 1] - starts_[number]};
    }
    // The slot of the key, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view key, std::uint32_t hash) const;
    void Grow();
    void Append(std::string_view key);
    void Swap(KeySet& other) noexcept {
        slots_.swap(other.slots_);
        keys_.swap(other.keys_);
        std::swap(keysCapacity_, other.keysCapacity_);
        starts_.swap(other.starts_);
    }

    std::vector<Slot> slots_;
    std::unique_ptr<char, FreeBytes> keys_;
    std::size_t keysCapacity_ = 0;
    // Where each key begins in keys_, and after the last where the next would.
    std::vector<std::uint32_t> starts_{0};
};
