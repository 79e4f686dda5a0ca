#include <gtest/gtest.h>

#include "common/Code.h"

namespace {

TEST(Code, RunsOfAtMostEighteenSignificantDigits) {
    const struct {
        const char* code;
        CodeFault fault;
        std::int64_t value;
    } cases[] = {
        {"0000999", CodeFault::None, 999},
        {"000000000000000000000111000110", CodeFault::None, 111000110},
        {"999999999999999999", CodeFault::None, 999999999999999999},
        {"", CodeFault::Empty, 0},
        {" 1", CodeFault::NotDigits, 0},
        {"1 ", CodeFault::NotDigits, 0},
        {"-1", CodeFault::NotDigits, 0},
        {"+1", CodeFault::NotDigits, 0},
        {"62000000A", CodeFault::NotDigits, 0},
        {"１", CodeFault::NotDigits, 0},
        {"1234567890123456789", CodeFault::TooLong, 0},
        {"9223372036854775808", CodeFault::TooLong, 0},
    };
    for (const auto& c : cases) {
        std::int64_t value = 0;
        EXPECT_EQ(ReadCode(c.code, value), c.fault) << c.code;
        EXPECT_EQ(value, c.value) << c.code;
        EXPECT_EQ(CodeNumber(c.code).has_value(), c.fault == CodeFault::None) << c.code;
    }
}

} // namespace
