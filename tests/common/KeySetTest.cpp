#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/KeySet.h"

namespace {

// Keys that differ only where a careless comparison or a C string would stop: a zero byte, a
// prefix, the empty key; and enough of them for the table to grow several times while the
// earlier ones must still be found.
TEST(KeySet, FindsWhatWasInsertedAndNothingElse) {
    KeySet set;
    std::set<std::string> inserted;
    std::vector<std::string> inOrder;
    const auto insert = [&](const std::string& k) {
        const std::size_t number = set.Insert(k);
        if (inserted.insert(k).second)
            inOrder.push_back(k);
        // Numbered in the order first inserted; a key inserted again keeps its number.
        EXPECT_EQ(set.Key(number), k);
        EXPECT_EQ(inOrder[number], k);
    };
    insert("");
    insert(std::string("620000001\0"
                       "8840001",
                       17));
    insert("6200000018840001");
    insert("62000000188400");
    for (int i = 0; i < 5000; ++i)
        insert("key" + std::to_string(i * 7));
    insert("key0"); // a second time: no second entry

    EXPECT_EQ(set.Size(), inserted.size());
    for (std::size_t n = 0; n < inOrder.size(); ++n) {
        EXPECT_EQ(set.Find(inOrder[n]), n) << inOrder[n];
        EXPECT_EQ(set.Key(n), inOrder[n]);
    }
    for (const std::string& miss :
         {std::string("620000001"), std::string("6200000018840001 "), std::string("\0", 1),
          std::string("key1"), std::string("key34994")})
        EXPECT_EQ(set.Find(miss), KeySet::kNone) << miss;
}

TEST(KeySet, AnEmptySetContainsNothing) {
    const KeySet set;
    EXPECT_FALSE(set.Contains(""));
    EXPECT_FALSE(set.Contains("x"));
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_THROW(set.Key(0), std::out_of_range);
}

// The check empties its key sets by moving a fresh one in, and hands them on by moving: a set
// moved from must stay usable, since its owner fills it again.
TEST(KeySet, AMovedFromSetIsEmptyAndUsable) {
    KeySet original;
    for (int i = 0; i < 300; ++i)
        original.Insert("620000001IY-" + std::to_string(i) + "SY");

    KeySet moved = std::move(original);
    EXPECT_EQ(moved.Key(7), "620000001IY-7SY");
    EXPECT_EQ(original.Size(), 0u); // NOLINT(bugprone-use-after-move): what is left is the point
    EXPECT_FALSE(original.Contains("620000001IY-7SY"));
    EXPECT_EQ(original.Insert("again"), 0u);
    EXPECT_EQ(original.Key(0), "again");

    original = std::move(moved);
    EXPECT_EQ(original.Size(), 300u);
    EXPECT_FALSE(original.Contains("again"));
    EXPECT_EQ(original.Find("620000001IY-299SY"), 299u);
    EXPECT_EQ(moved.Size(), 0u); // NOLINT(bugprone-use-after-move)
    original = KeySet();
    EXPECT_EQ(original.Size(), 0u);
    EXPECT_EQ(original.Insert(""), 0u);
    EXPECT_EQ(original.Find(""), 0u);
}

} // namespace
