// What the clinic teaches on a PostgreSQL server: the commands say there what they say on the
// data folder's files, several terminals at once double nothing, and a server that is wrong,
// refuses or goes away is said, naming it, with nothing half-written. Every test runs against a
// real server of the test process's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/DataFiles.h"
#include "data/ServerTables.h"
#include "dataset/DataSet.h"
#include "db/PgDatabase.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A running sorinel-cli: its output and its standard error go to files of their own.
class Running {
public:
    Running(const std::string& args, const std::filesystem::path& dir, int n)
        : out_(dir / ("out" + std::to_string(n))), err_(dir / ("err" + std::to_string(n))) {
        const std::string cmd = std::string(SORINEL_CLI) + " " + args + " >" + out_.string() +
                                " 2>" + err_.string() + "; echo $? >" + out_.string() + ".rc";
        pipe_ = popen(cmd.c_str(), "r");
    }
    CliRun Wait() {
        pclose(pipe_);
        CliRun r;
        r.out = ReadFile(out_);
        r.err = ReadFile(err_);
        r.status = std::stoi(ReadFile(out_.string() + ".rc"));
        return r;
    }

private:
    std::filesystem::path out_, err_;
    FILE* pipe_ = nullptr;
};

// Rows of a query on the server, each row's values joined by "|", in the order answered.
std::vector<std::string> ServerRows(const std::string& address, const std::string& sql) {
    PgDatabase db(address, {});
    TSQLiteTable t = db.GetTable(sql);
    std::vector<std::string> rows;
    for (; !t.Eof(); t.Next()) {
        std::string row;
        for (int c = 0; c < t.ColCount(); ++c)
            row += (c ? "|" : "") + (t.FieldIsNull(c) ? std::string("null") : t.FieldAsString(c));
        rows.push_back(row);
    }
    db.Close();
    return rows;
}

class Server : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("SORINEL_SERVER");
        // The tests' own settings file: never the user's.
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        address_ = TestServer::Shared().NewDatabase();
    }

    CliRun Exec(const std::string& args) { return Start(args).Wait(); }
    Running Start(const std::string& args) { return Running(args, dir_.path(), runs_++); }

    // The demo data set in a folder of its own.
    std::filesystem::path Demo(const std::string& name) {
        const std::filesystem::path d = dir_.path() / name;
        std::filesystem::create_directories(d);
        BuildDataSet(d, ReadFile(std::filesystem::path(SORINEL_DEMO_DIR) / "demo-data.txt"));
        return d;
    }
    std::string DemoClaim() {
        return dir_.write("DEMO.UKE", ClaimBytes(ReadFile(std::filesystem::path(SORINEL_DEMO_DIR) /
                                                          "demo-claim.txt")));
    }
    std::string On(const std::string& address) { return " --server " + address + " "; }
    static std::string In(const std::filesystem::path& d) {
        return " --data-dir " + d.string() + " ";
    }

    void InitServer(const std::string& address) {
        const CliRun r = Exec("server init" + On(address));
        ASSERT_EQ(r.status, 0) << r.err;
    }

    TempDir dir_;
    std::string address_;
    int runs_ = 0;
};

// A month of `patients` patients, each with a disease and a drug whose indication names it, so
// that every patient derives one link of its own; and the data set that goes with it.
struct Month {
    std::string data, claim;
};
Month DerivingMonth(int patients, int firstCode = 0) {
    Month m;
    std::string diseases = "[syoubyoumei]\n", drugs = "[iyakuhin]\n", spine = "[spine]\n";
    m.claim = "IR,1,13,1,1310000000,,テスト医院,202410,00,0312345678\n";
    for (int i = firstCode; i < firstCode + patients; ++i) {
        const std::string n = std::to_string(1000 + i);
        diseases += "700" + n + " | 病名" + n + "\n";
        drugs += "62000" + n + " | 薬" + n + "\n";
        spine += "62000" + n + " | 病名" + n + "\n";
        m.claim += "RE," + std::to_string(i + 1) + ",1112,202410,患者" + n + ",1,19540312,,,,,,," +
                   n +
                   "\n"
                   "SY,700" +
                   n +
                   ",20190405,1\n"
                   "IY,21,1,62000" +
                   n + ",1,,1\n";
    }
    m.claim += "GO\n";
    m.data = diseases + drugs + spine;
    return m;
}

TEST_F(Server, TheCommandsSayOnTheServerWhatTheySayOnTheFolder) {
    const std::filesystem::path local = Demo("local"), shared = Demo("shared");
    const std::string claim = DemoClaim();
    InitServer(address_);
    const CliRun upload = Exec("server upload" + In(shared) + On(address_));
    ASSERT_EQ(upload.status, 0) << upload.err;
    // From now on the server alone holds what was taught there.
    std::filesystem::remove(shared / kLearnFileName);
    std::filesystem::remove(shared / kAutoStudyFileName);

    const std::string exported = dir_.file("export.tsv");
    // Exemptions that came as a group, and one the clerk had stored herself.
    const std::string groups =
        dir_.write("groups.tsv", "table\tc1\tc2\tc3\n"
                                 "musi\t112101570SI-\t外来管理加算\n"
                                 "musi_group\t112101570SI-\t外来管理加算\tbasic-fees\n"
                                 "musi\t113100110SI-\t特定疾患療養管理料\n"
                                 "musi_group\t113100110SI-\t特定疾患療養管理料\tbasic-fees\n"
                                 "musi_group\t111100110SI-\t初診料\tbasic-fees\n");
    const char* const steps[] = {
        "check CLAIM",
        "check --detail CLAIM",
        "check --csv CLAIM",
        "check --encoding cp932 CLAIM",
        "learned list",
        "learn CLAIM",
        "proposals",
        "proposals --register",
        "proposals",
        "proposals --skip",
        "learn CLAIM",
        "proposals --register --lines 0",
        "proposals --encoding cp932",
        "check --detail CLAIM",
        "learned list",
        "exempt-basic-fees",
        "learned import GROUPS",
        "learned groups",
        "learned list",
        "check CLAIM",
        "exempt-basic-fees --remove",
        "learned groups",
        "learned export EXPORT",
        "learned import EXPORT",
        "learned list",
        "proposals --reset",
        "proposals",
    };
    for (const std::string step : steps) {
        std::string args = step;
        if (const auto at = args.find("CLAIM"); at != std::string::npos)
            args.replace(at, 5, claim);
        if (const auto at = args.find("GROUPS"); at != std::string::npos)
            args.replace(at, 6, groups);
        const bool exporting = args.find("EXPORT") != std::string::npos;
        if (exporting)
            args.replace(args.find("EXPORT"), 6, exported);
        // The verb first, then the place, then what it works on.
        const auto split = [&](const std::string& place) {
            const std::size_t space = args.find(' ');
            const std::string command =
                args.rfind("learned ", 0) == 0 || args.rfind("server ", 0) == 0
                    ? args.substr(0, args.find(' ', space + 1))
                    : args.substr(0, space);
            return command + place + args.substr(command.size());
        };
        const CliRun onFiles = Exec(split(In(local)));
        const std::string fromFiles = exporting ? ReadFile(exported) : "";
        const CliRun onServer = Exec(split(In(shared) + On(address_)));
        const std::string fromServer = exporting ? ReadFile(exported) : "";
        EXPECT_EQ(onServer.status, onFiles.status) << step << "\n" << onServer.err;
        EXPECT_EQ(onServer.out, onFiles.out) << step;
        EXPECT_EQ(fromServer, fromFiles) << step;
        EXPECT_NE(onFiles.out, "") << step;
    }
    // Nothing of the learned data was made in the folder on the way.
    EXPECT_FALSE(std::filesystem::exists(shared / kLearnFileName));
    EXPECT_FALSE(std::filesystem::exists(shared / kAutoStudyFileName));
}

TEST_F(Server, InitMakesTheTablesOnceAndRefusesADatabaseWithForeignTablesOfTheirNames) {
    const CliRun before = Exec("server status" + On(address_));
    EXPECT_EQ(before.status, 2);
    EXPECT_NE(before.out.find("brain: missing"), std::string::npos) << before.out;
    EXPECT_NE(before.err.find("server init"), std::string::npos) << before.err;

    const CliRun first = Exec("server init" + On(address_));
    EXPECT_EQ(first.status, 0) << first.err;
    for (const char* table : {"brain", "musi", "Auto", "CountIY"})
        EXPECT_NE(first.out.find("made " + std::string(table) + "\n"), std::string::npos)
            << first.out;
    const CliRun again = Exec("server init" + On(address_));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("nothing was made"), std::string::npos) << again.out;
    const CliRun status = Exec("server status" + On(address_));
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("CountIY: 0 rows"), std::string::npos) << status.out;
    // The indexes the files have.
    EXPECT_EQ(ServerRows(address_, "SELECT indexname FROM pg_indexes WHERE schemaname = 'public' "
                                   "AND indexname NOT LIKE '%_pkey' ORDER BY indexname;"),
              (std::vector<std::string>{"auto_c2", "auto_c3", "brain_index", "countiy_c1",
                                        "musi_index"}));

    const std::string foreign = TestServer::Shared().NewDatabase();
    {
        PgDatabase db(foreign, {});
        db.ExecServerSQL("CREATE TABLE musi (code integer, note text)");
        db.ExecServerSQL("INSERT INTO musi VALUES (1, 'theirs')");
        db.Close();
    }
    const CliRun refused = Exec("server init" + On(foreign));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("musi"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing was made"), std::string::npos) << refused.err;
    EXPECT_EQ(ServerRows(foreign, "SELECT tablename FROM pg_tables WHERE schemaname = 'public';"),
              std::vector<std::string>{"musi"});
    EXPECT_EQ(ServerRows(foreign, "SELECT code, note FROM musi;"),
              std::vector<std::string>{"1|theirs"});
}

TEST_F(Server, UploadAddsWhatTheServerLacksAndASecondUploadNothing) {
    const std::filesystem::path demo = Demo("demo");
    InitServer(address_);
    // Statistics of a month, and one key the server holds already with another score.
    const std::string claim = DemoClaim();
    ASSERT_EQ(Exec("learn" + In(demo) + claim).status, 0);
    const std::string proposed = Exec("proposals" + In(demo)).out;
    // "brain: N rows, musi: M rows written to …"
    const std::string exported = Exec("learned export" + In(demo) + dir_.file("x.tsv")).out;
    const std::string links = exported.substr(7, exported.find(' ', 7) - 7),
                      exemptions = exported.substr(exported.find("musi: ") + 6,
                                                   exported.find(" rows written") -
                                                       exported.find("musi: ") - 6);
    const CliRun first = Exec("server upload" + In(demo) + On(address_));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("brain: added " + links + ", already there 0\nmusi: added " +
                             exemptions + ", already there 0"),
              std::string::npos)
        << first.out;
    const CliRun second = Exec("server upload" + In(demo) + On(address_));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("brain: added 0, already there " + links +
                              "\nmusi: added 0, already there " + exemptions),
              std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("Auto: added 0"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("CountIY: added 0"), std::string::npos) << second.out;
    // The server proposes what the folder proposed.
    EXPECT_EQ(Exec("proposals" + In(demo) + On(address_)).out, proposed);
}

TEST_F(Server, TwoChecksAtOnceStoreEachDerivedLinkOnce) {
    const Month month = DerivingMonth(300);
    const std::filesystem::path a = dir_.path() / "a", b = dir_.path() / "b";
    for (const auto& d : {a, b}) {
        std::filesystem::create_directories(d);
        BuildDataSet(d, month.data);
    }
    const std::string claim = dir_.write("M.UKE", ClaimBytes(month.claim));
    InitServer(address_);
    for (int round = 0; round < 2; ++round) {
        Running one = Start("check" + In(a) + On(address_) + claim);
        Running two = Start("check" + In(b) + On(address_) + claim);
        const CliRun r1 = one.Wait(), r2 = two.Wait();
        EXPECT_EQ(r1.status, 0) << r1.err;
        EXPECT_EQ(r2.status, 0) << r2.err;
        EXPECT_EQ(r1.out, r2.out);
    }
    EXPECT_EQ(ServerRows(address_, "SELECT count(*), count(DISTINCT c1) FROM brain;"),
              std::vector<std::string>{"300|300"});
}

TEST_F(Server, ATerminalTeachesWhileAnotherChecks) {
    const Month month = DerivingMonth(300);
    const std::filesystem::path a = dir_.path() / "a";
    std::filesystem::create_directories(a);
    BuildDataSet(a, month.data);
    const std::string claim = dir_.write("M.UKE", ClaimBytes(month.claim));
    std::string taught = "table\tc1\tc2\tc3\n";
    for (int i = 0; i < 50; ++i)
        taught += "brain\t9" + std::to_string(i) + "IY-1SY\t教えた薬\t教えた病名\n";
    const std::string file = dir_.write("taught.tsv", taught);
    InitServer(address_);
    Running check = Start("check" + In(a) + On(address_) + claim);
    Running teach = Start("learned import" + In(a) + On(address_) + file);
    const CliRun c = check.Wait(), t = teach.Wait();
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.out, "brain: added 50, already there 0\nmusi: added 0, already there 0\n");
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM brain WHERE c2 = '教えた薬';"),
              std::vector<std::string>{"50"});
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM brain WHERE c2 <> '教えた薬';"),
              std::vector<std::string>{"300"});
}

TEST_F(Server, TwoLearningPassesOfDifferentMonthsAtOnceCountBothMonths) {
    // Drugs that nothing backs: each month scores its own and one drug both months share.
    std::string data = "[syoubyoumei]\n", claims[2];
    for (int i = 0; i < 40; ++i)
        data += "80" + std::to_string(10000 + i) + " | 病名" + std::to_string(i) + "\n";
    data += "[iyakuhin]\n";
    for (int i = 0; i < 40; ++i)
        data += "6300" + std::to_string(10000 + i) + " | 薬" + std::to_string(i) + "\n";
    for (int month = 0; month < 2; ++month) {
        claims[month] = "IR,1,13,1,1310000000,,テスト医院,20241" + std::to_string(month) + ",00\n";
        for (int p = 0; p < 200; ++p) {
            const int disease = (p * 7 + month * 20) % 40, drug = (p + month * 20) % 40;
            claims[month] += "RE," + std::to_string(p + 1) + ",1112,202410,患者,1,19540312,,,,,,," +
                             std::to_string(p + 1) + "\nSY,80" + std::to_string(10000 + disease) +
                             ",20190405,1\nIY,21,1,6300" + std::to_string(10000 + drug) +
                             ",1,,1\nIY,21,1,630010039,1,,1\n";
        }
        claims[month] += "GO\n";
    }
    const std::filesystem::path a = dir_.path() / "a";
    std::filesystem::create_directories(a);
    BuildDataSet(a, data);
    const std::string one = dir_.write("A.UKE", ClaimBytes(claims[0])),
                      two = dir_.write("B.UKE", ClaimBytes(claims[1]));
    const std::string sequential = TestServer::Shared().NewDatabase();
    InitServer(sequential);
    InitServer(address_);
    ASSERT_EQ(Exec("learn" + In(a) + On(sequential) + one).status, 0);
    ASSERT_EQ(Exec("learn" + In(a) + On(sequential) + two).status, 0);
    Running first = Start("learn" + In(a) + On(address_) + one);
    Running second = Start("learn" + In(a) + On(address_) + two);
    const CliRun r1 = first.Wait(), r2 = second.Wait();
    ASSERT_EQ(r1.status, 0) << r1.err;
    ASSERT_EQ(r2.status, 0) << r2.err;
    for (const char* sql : {"SELECT c1, c2, c3, c4 FROM Auto ORDER BY c1, c4;",
                            "SELECT c1, c2 FROM CountIY ORDER BY c1;"})
        EXPECT_EQ(ServerRows(address_, sql), ServerRows(sequential, sql)) << sql;
}

TEST_F(Server, AServerGoneInTheMiddleOfAPassIsSaidAndKeepsWhatItHadBefore) {
    TestServer own;
    const std::string address = own.NewDatabase();
    InitServer(address);
    const Month small = DerivingMonth(5), big = DerivingMonth(20000, 5);
    const std::filesystem::path a = dir_.path() / "a";
    std::filesystem::create_directories(a);
    // Drugs backed by nothing: the learning pass scores every one.
    BuildDataSet(a, big.data.substr(0, big.data.find("[spine]")) +
                        small.data.substr(small.data.find("[syoubyoumei]") + 14,
                                          small.data.find("[iyakuhin]") - 14));
    ASSERT_EQ(
        Exec("learn" + In(a) + On(address) + dir_.write("S.UKE", ClaimBytes(small.claim))).status,
        0);
    const auto statistics = [&] {
        return ServerRows(address, "SELECT rowid, c1, c2, c3, c4 FROM Auto ORDER BY rowid;");
    };
    const std::vector<std::string> before = statistics();
    ASSERT_FALSE(before.empty());

    Running pass =
        Start("learn" + In(a) + On(address) + dir_.write("B.UKE", ClaimBytes(big.claim)));
    // Halted once the pass is inside its transaction.
    bool inside = false;
    for (int i = 0; i < 600 && !inside; ++i) {
        inside = ServerRows(own.Address("postgres"),
                            "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE "
                            "'sorinel-cli@%' AND state LIKE 'idle in transaction%';") !=
                 std::vector<std::string>{"0"};
        if (!inside)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(inside);
    own.Halt();
    const CliRun r = pass.Wait();
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(address), std::string::npos) << r.err;
    own.Resume();
    EXPECT_EQ(statistics(), before);
}

TEST_F(Server, WrongAddressesAndRefusedLoginsAreSaidNamingTheServerAndNeverItsPassword) {
    const std::filesystem::path a = Demo("a");
    const std::string claim = DemoClaim();
    const std::string port = std::to_string(TestServer::Shared().Port());
    const struct {
        std::string server;
        std::string said; // in the message
    } cases[] = {
        {"mysql://clerk:hunter2@127.0.0.1/db", "--server"},
        {"postgresql://nobody:hunter2@127.0.0.1:" + port + "/postgres",
         "postgresql://nobody@127.0.0.1:" + port + "/postgres"},
        {"postgresql://sorinel:hunter2@127.0.0.1:1/db", "postgresql://sorinel@127.0.0.1:1/db"},
        {"postgresql://sorinel:hunter2@127.0.0.1:" + port + "/nosuchdb", "nosuchdb"},
        // A database without the tables: the set-up is named.
        {address_, "server init"},
    };
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(a))
            names.push_back(e.path().filename().string() + ":" +
                            std::to_string(std::filesystem::file_size(e.path())));
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    for (const auto& c : cases) {
        for (const std::string command : {"check", "learn", "learned list", "proposals"}) {
            const std::string file = command == "check" || command == "learn" ? claim : "";
            const CliRun r = Exec(command + In(a) + On("'" + c.server + "'") + file);
            EXPECT_EQ(r.status, 2) << command << " " << c.server;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << command << ": " << r.err;
            EXPECT_EQ((r.out + r.err).find("hunter2"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(files(), before);
}

} // namespace
