/*
 * Holds a set of item kinds as a bit mask and turns it to and from text. One word table serves
 * both directions: Text writes the kinds present in the table's order, and ParseLearnKinds looks
 * each word up in it and adds the kind through With. With and Without answer a changed copy and
 * leave their own object as it is.
 */
#include "LearnKinds.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

constexpr struct {
    ItemKind kind;
    const char* word;
} kKindWords[] = {{ItemKind::Procedure, "procedures"},
                  {ItemKind::Drug, "drugs"},
                  {ItemKind::Material, "materials"}};

} // namespace

// Clears the bits first, since the member's default would put Drug into the set.
LearnKinds::LearnKinds(std::initializer_list<ItemKind> kinds) : bits_(0) {
    for (const ItemKind kind : kinds)
        bits_ |= Bit(kind);
}

LearnKinds LearnKinds::With(ItemKind kind) const {
    LearnKinds more = *this;
    more.bits_ |= Bit(kind);
    return more;
}

LearnKinds LearnKinds::Without(LearnKinds other) const {
    LearnKinds left = *this;
    left.bits_ &= ~other.bits_;
    return left;
}

std::string LearnKinds::Text() const {
    std::string text;
    for (const auto& [kind, word] : kKindWords)
        if (Has(kind))
            text += (text.empty() ? "" : ",") + std::string(word);
    return text;
}

LearnKinds ParseLearnKinds(std::string_view text) {
    // A default LearnKinds already holds Drug, so "drugs" would be refused as named twice.
    LearnKinds kinds = LearnKinds::None();
    std::size_t from = 0;
    do {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view word = text.substr(from, comma - from);
        const auto known = std::find_if(std::begin(kKindWords), std::end(kKindWords),
                                        [&](const auto& k) { return word == k.word; });
        if (known == std::end(kKindWords))
            throw std::invalid_argument(word.empty()
                                            ? "a kind is missing in \"" + std::string(text) + "\""
                                            : "unknown kind \"" + std::string(word) +
                                                  "\" (drugs, procedures or materials)");
        if (kinds.Has(known->kind))
            throw std::invalid_argument("\"" + std::string(word) + "\" is named twice");
        kinds = kinds.With(known->kind);
        // "drugs," gives from = 6 with size 6, so an empty word follows and is refused; "drugs"
        // gives 6 with size 5 and ends.
        from = comma + 1;
    } while (from <= text.size());
    return kinds;
}
