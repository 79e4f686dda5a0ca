#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

// An ordered list of 32-bit signed integers: the patient line index and the item flags.
class TInt32List {
public:
    // Appends and answers the new element's index.
    int Add(std::int32_t value) {
        items_.push_back(value);
        return static_cast<int>(items_.size()) - 1;
    }
    // Both raise std::out_of_range for an index outside 0 .. Count() - 1.
    std::int32_t Get(int index) const { return items_.at(Checked(index)); }
    void Set(int index, std::int32_t value) { items_.at(Checked(index)) = value; }
    std::int32_t operator[](int index) const { return Get(index); }

    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const TInt32List&) const = default;

private:
    static std::size_t Checked(int index) {
        if (index < 0)
            throw std::out_of_range("list index out of bounds (" + std::to_string(index) + ")");
        return static_cast<std::size_t>(index);
    }
    std::vector<std::int32_t> items_;
};
