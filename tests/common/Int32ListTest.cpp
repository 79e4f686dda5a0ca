#include <gtest/gtest.h>

#include "common/Int32List.h"

namespace {

TEST(Int32List, AddGetSetClear) {
    TInt32List list;
    EXPECT_EQ(list.Add(7), 0);
    EXPECT_EQ(list.Add(-2147483647 - 1), 1);
    list.Set(0, 9);
    EXPECT_EQ(list.Get(0), 9);
    EXPECT_EQ(list[1], -2147483647 - 1);
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(Int32List, IndexOutsideRaises) {
    TInt32List list;
    list.Add(1);
    EXPECT_THROW(list.Get(1), std::out_of_range);
    EXPECT_THROW(list.Get(-1), std::out_of_range);
    EXPECT_THROW(list.Set(2, 0), std::out_of_range);
}

} // namespace
