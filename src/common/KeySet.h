#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A set of byte strings made for very many lookups, most of them misses: the hashes lie in one
// array with open addressing and the keys in one buffer, so that a lookup reads one or two
// neighbouring slots instead of a chain of separate nodes.
class KeySet {
public:
    void Insert(std::string_view key);
    bool Contains(std::string_view key) const;
    std::size_t Size() const { return size_; }

private:
    struct Slot {
        std::uint64_t hash = 0; // 0: empty
        std::uint32_t offset = 0, length = 0;
    };
    static std::uint64_t Hash(std::string_view key);
    // The slot of the key, or the empty slot where it would go.
    std::size_t Find(std::string_view key, std::uint64_t hash) const;
    void Grow();

    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t size_ = 0;
};
