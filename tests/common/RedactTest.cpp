#include <gtest/gtest.h>

#include "common/Redact.h"

namespace {

TEST(WithoutPasswords, HidesEveryPasswordOfAnAddressOrConnectionString) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://clerk:hunter2@db/sorinel", "postgresql://clerk:***@db/sorinel"},
        {"unknown option: --server=POSTGRES://a:b:c@h:5432/d?sslmode=require",
         "unknown option: --server=POSTGRES://a:***@h:5432/d?sslmode=require"},
        {"postgresql://clerk@db/sorinel", "postgresql://clerk@db/sorinel"},
        {"postgresql://db/sorinel?sslmode=require&password=x%40y&user=a",
         "postgresql://db/sorinel?sslmode=require&password=***&user=a"},
        {"host=db password='two words' user=clerk", "host=db password=*** user=clerk"},
        {"password=secret", "password=***"},
        {"postgresql://clerk:pw@db1:5432,db2:5432/sorinel",
         "postgresql://clerk:***@db1:5432,db2:5432/sorinel"},
        // Not a password: a word that only ends so, an address of another kind.
        {"oldpassword=kept", "oldpassword=kept"},
        {"https://user:pw@example.com/", "https://user:pw@example.com/"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(WithoutPasswords(text), shown) << text;
}

} // namespace
