// Which server a run uses, and how a statement in SQLite's words reads on the server: no server
// needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "check/CheckRules.h"
#include "data/LearnedTables.h"
#include "data/ServerSetting.h"
#include "data/ServerTables.h"
#include "data/StatisticsTables.h"
#include "db/DatabaseError.h"
#include "db/PgDatabase.h"
#include "db/ServerWait.h"
#include "support/TempDir.h"

namespace {

TEST(ServerSetting, TheSettingsFileIsReadAsTheDesktopProgramWritesIt) {
    const struct {
        const char* text;
        const char* expected; // nullptr: no value
    } cases[] = {
        {"Server=postgresql://a@h/db\n", "postgresql://a@h/db"},
        {"[General]\r\nSiteBase=https://x\r\nServer = postgresql://a@h/db?sslmode=require \r\n",
         "postgresql://a@h/db?sslmode=require"},
        {"Server=\"postgresql://a@h/db\"\n", "postgresql://a@h/db"},
        {"; Server=postgresql://commented\n# Server=postgresql://too\n", nullptr},
        {"[Other]\nServer=postgresql://elsewhere\n", nullptr},
        {"Server=postgresql://first\nServer=postgresql://last\n", "postgresql://last"},
        {"ServerName=postgresql://not-this\n", nullptr},
        {"", nullptr},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string file = dir.write("sorinel.conf", c.text);
        const std::optional<std::string> v = SettingValue(file, "Server");
        if (c.expected)
            EXPECT_EQ(v, std::optional<std::string>(c.expected)) << c.text;
        else
            EXPECT_EQ(v, std::nullopt) << c.text;
    }
    EXPECT_EQ(SettingValue(dir.file("missing.conf"), "Server"), std::nullopt);
}

TEST(ServerSetting, TheFlagBeatsTheEnvironmentWhichBeatsTheSettingsFile) {
    TempDir dir;
    const std::string conf = dir.write("sorinel.conf", "Server=postgresql://conf@h/db\n");
    unsetenv("SORINEL_SERVER");
    EXPECT_EQ(ServerFor(std::nullopt, conf), "postgresql://conf@h/db");
    EXPECT_EQ(ServerFor(std::nullopt, dir.file("none.conf")), "");
    setenv("SORINEL_SERVER", "postgresql://env@h/db", 1);
    EXPECT_EQ(ServerFor(std::nullopt, conf), "postgresql://env@h/db");
    EXPECT_EQ(ServerFor(std::string("postgres://flag@h/db"), conf), "postgres://flag@h/db");
    setenv("SORINEL_SERVER", "", 1); // set but empty: as if unset
    EXPECT_EQ(ServerFor(std::nullopt, conf), "postgresql://conf@h/db");
    unsetenv("SORINEL_SERVER");
}

// Each rule of the check is on unless its switch or its setting turns it off, the others
// untouched.
TEST(ServerSetting, TheCheckRulesAreOnUnlessTurnedOff) {
    const struct {
        const char* text;
        CheckRules rules;
    } cases[] = {
        {"", {true, true, true}},
        {"AdditionsRule=on\n", {true, true, true}},
        {"AdditionsRule=off\n", {false, true, true}},
        {"AdditionsRule = OFF\n", {false, true, true}},
        {"AdditionsRule=0\n", {false, true, true}},
        {"AdditionsRule=no\n", {false, true, true}},
        {"AdditionsRule=False\n", {false, true, true}},
        {"SuspectedRule=off\n", {true, false, true}},
        {"SuspectedRule=yes\nAdditionsRule=no\n", {false, true, true}},
        {"SameDrugRule=off\n", {true, true, false}},
        {"[Other]\nAdditionsRule=off\nSuspectedRule=off\nSameDrugRule=off\n",
         {true, true, true}}, // not the general part
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string file = dir.write("sorinel.conf", c.text);
        const CheckRules& r = c.rules;
        EXPECT_EQ(CheckRulesFor({}, file), r) << c.text;
        EXPECT_EQ(CheckRulesFor({true, false, false}, file),
                  (CheckRules{false, r.suspected, r.sameDrug}))
            << c.text;
        EXPECT_EQ(CheckRulesFor({false, true, false}, file),
                  (CheckRules{r.additions, false, r.sameDrug}))
            << c.text;
        EXPECT_EQ(CheckRulesFor({false, false, true}, file),
                  (CheckRules{r.additions, r.suspected, false}))
            << c.text;
    }
    EXPECT_EQ(CheckRulesFor({}, dir.file("missing.conf")), (CheckRules{true, true, true}));
}

TEST(ServerSetting, ASettingThatIsNoServerAddressIsRefusedWithoutRepeatingIt) {
    TempDir dir;
    unsetenv("SORINEL_SERVER");
    const std::string conf = dir.write("sorinel.conf", "Server=host=h password=hunter2\n");
    const struct {
        std::optional<std::string> flag;
        const char* env;
        const char* where;
    } cases[] = {
        {std::string("mysql://u:hunter2@h/db"), nullptr, "--server"},
        {std::nullopt, "hunter2@h", "SORINEL_SERVER"},
        {std::nullopt, nullptr, "sorinel.conf"},
    };
    for (const auto& c : cases) {
        if (c.env)
            setenv("SORINEL_SERVER", c.env, 1);
        else
            unsetenv("SORINEL_SERVER");
        try {
            ServerFor(c.flag, conf);
            ADD_FAILURE() << c.where << ": accepted";
        } catch (const ServerSettingError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.where), std::string::npos) << what;
            EXPECT_EQ(what.find("hunter2"), std::string::npos) << what;
        }
    }
    unsetenv("SORINEL_SERVER");
}

// Addresses that begin as one but that the server's client library cannot read: refused, wherever
// set, before any window or command uses them.
TEST(ServerSetting, AnAddressTheClientLibraryCannotReadIsRefusedWithoutRepeatingIt) {
    TempDir dir;
    unsetenv("SORINEL_SERVER");
    for (const std::string address : {
             "postgresql://clerk:hunter2@h/db?bogus=1",
             "postgresql://clerk:hunter2@h/db?sslmode",
             "postgres://%zz:hunter2@host/db",
             "postgresql://clerk:hunter2@[::1:5432/sil",
             "postgresql://clerk:hunter2@h/db?sslmode=require&x",
             "postgresql://clerk:hunter2@h:notaport/db",
             "postgresql://clerk:hunter2@h:65536/db",
             "postgresql://clerk:hunter2@h/db?sslmode=bogus",
         }) {
        const std::string conf = dir.write("sorinel.conf", "Server=" + address + "\n");
        enum class From { Flag, Environment, File };
        const std::pair<From, std::string> places[] = {
            {From::Flag, "--server"},
            {From::Environment, "SORINEL_SERVER"},
            {From::File, conf + " (Server=)"},
        };
        for (const auto& [from, where] : places) {
            SCOPED_TRACE(address + " in " + where);
            if (from == From::Environment)
                setenv("SORINEL_SERVER", address.c_str(), 1);
            else
                unsetenv("SORINEL_SERVER");
            try {
                ServerFor(from == From::Flag ? std::optional(address) : std::nullopt, conf);
                ADD_FAILURE() << "accepted";
            } catch (const ServerSettingError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find("The server set in " + where + " is no PostgreSQL address"),
                          std::string::npos)
                    << what;
                EXPECT_EQ(what.find("hunter2"), std::string::npos) << what;
            }
        }
    }
    unsetenv("SORINEL_SERVER");
    // What the library reads is taken as it is.
    for (const std::string address : {"postgresql://a@[::1]:5432/db?sslmode=require",
                                      "postgresql://a@h1:5432,h2:5433/db?sslmode=verify-full",
                                      "postgres://a@h,h2/db", "postgresql:///db"})
        EXPECT_EQ(ServerFor(address), address);
}

TEST(ServerSetting, TheTimeoutComesFromTheEnvironmentElseTheSettingsFileInSeconds) {
    using std::chrono::milliseconds;
    TempDir dir;
    unsetenv("SORINEL_SERVER_TIMEOUT");
    EXPECT_EQ(ServerTimeoutFor(dir.file("none.conf")), kServerTimeout);
    EXPECT_EQ(ServerTimeoutFor(dir.write("a.conf", "ServerTimeout=\n")), kServerTimeout);
    const std::string conf = dir.write("b.conf", "[General]\nServerTimeout = 12\n");
    EXPECT_EQ(ServerTimeoutFor(conf), milliseconds(12000));
    setenv("SORINEL_SERVER_TIMEOUT", "2.5", 1);
    EXPECT_EQ(ServerTimeoutFor(conf), milliseconds(2500));
    const struct {
        const char* value;
        long long ms; // 0: refused
    } cases[] = {
        {"30", 30000},
        {"0.1", 100},
        {"3600", 3600000},
        {" 7 ", 7000},
        {"1.25", 1250},
        {"0", 0},
        {"0.05", 0},
        {"3601", 0},
        {"-1", 0},
        {"5s", 0},
        {"1e3", 0},
        {".5", 0},
        {"5.", 0},
        {"ten", 0},
        {"99999999999", 0},
        // Leading and trailing zeros read as the number they pad.
        {"00010", 10000},
        {"0.10000", 100},
        {"000000000003600", 3600000},
        {"3600.000", 3600000},
        {"1.2500000", 1250},
        {"0.0999", 0},
        {"3600.0001", 0},
        {"00000", 0},
    };
    for (const auto& c : cases) {
        for (const bool fromFile : {false, true}) {
            std::string where;
            if (fromFile) {
                unsetenv("SORINEL_SERVER_TIMEOUT");
                where = dir.write("c.conf", std::string("ServerTimeout=") + c.value + "\n");
            } else {
                setenv("SORINEL_SERVER_TIMEOUT", c.value, 1);
                where = conf;
            }
            try {
                const milliseconds got = ServerTimeoutFor(where);
                EXPECT_EQ(got.count(), c.ms) << c.value;
            } catch (const ServerSettingError& e) {
                EXPECT_EQ(c.ms, 0) << c.value << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find(fromFile ? "ServerTimeout="
                                                              : "SORINEL_SERVER_TIMEOUT"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    unsetenv("SORINEL_SERVER_TIMEOUT");
}

TEST(ServerSetting, MessagesNameTheServerWithoutItsPassword) {
    EXPECT_EQ(
        ServerDisplayName("postgresql://clerk:hunter2@db.clinic:5433/sorinel?sslmode=require"),
        "postgresql://clerk@db.clinic:5433/sorinel");
    EXPECT_EQ(ServerDisplayName("postgresql:///sorinel"), "postgresql://localhost/sorinel");
    try {
        ServerDisplayName("postgresql://clerk:hunter2@db:notaport:/x?bad=%zz");
        ADD_FAILURE() << "a malformed address was taken";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    }
}

} // namespace
