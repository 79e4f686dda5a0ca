#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "claim/Claim.h"

// Which items a pass gathers: drugs alone unless more are asked for, as earlier versions did.
class LearnKinds {
public:
    LearnKinds() = default;
    explicit LearnKinds(std::initializer_list<ItemKind> kinds);
    static LearnKinds None() { return LearnKinds(std::initializer_list<ItemKind>{}); }
    bool Has(ItemKind kind) const { return (bits_ & Bit(kind)) != 0; }
    bool Empty() const { return bits_ == 0; }
    LearnKinds With(ItemKind kind) const;
    LearnKinds Without(LearnKinds other) const;
    // "procedures,drugs,materials", the kinds there in that order.
    std::string Text() const;
    bool operator==(const LearnKinds&) const = default;

private:
    static unsigned Bit(ItemKind kind) { return 1u << static_cast<unsigned>(kind); }
    unsigned bits_ = Bit(ItemKind::Drug);
};
// "drugs", "procedures" and "materials" separated by commas, in any order, each once. Raises
// std::invalid_argument saying what is wrong.
LearnKinds ParseLearnKinds(std::string_view text);
