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

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/ReadSnapshot.h"
#include "data/ServerTables.h"
#include "dataset/DataSet.h"
#include "db/DatabaseError.h"
#include "db/PgDatabase.h"
#include "learning/Teaching.h"
#include "support/Rows.h"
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

// Runs statements on the server as its owner, in order.
void OnServerAsOwner(const std::string& address, const std::vector<std::string>& statements) {
    PgDatabase db(address, {});
    for (const std::string& sql : statements)
        db.ExecServerSQL(sql);
    db.Close();
}

class Server : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("SORINEL_SERVER");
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
    // The demo's procedure master with the section columns of the official one, 初診料 and
    // 外来管理加算 in section A: what the groups of exemptions read.
    static void WithSections(const std::filesystem::path& folder) {
        FileDatabase masters((folder / kMasterFileName).string());
        for (const char* column : {"c85", "c92", "c93", "c94"})
            masters.ExecSQL(std::string("ALTER TABLE sinryoukoui ADD COLUMN ") + column + " TEXT;");
        masters.ExecSQL("UPDATE sinryoukoui SET c85 = 'A', c92 = '000', c93 = '00', c94 = '000' "
                        "WHERE c3 IN (111100110, 112101570);");
        masters.Close();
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
        "month-items CLAIM",
        "month-items --link 2 7245001 CLAIM",
        "month-items --exempt 1 --yes CLAIM",
        "check --detail CLAIM",
        "check --csv CLAIM",
        "check --encoding cp932 CLAIM",
        "learned list",
        "learn CLAIM",
        "learn CLAIM", // counted already: nothing counted
        "proposals",
        "proposals --register", // nothing selected: refused, nothing changes
        "proposals --register --lines 0",
        "proposals",
        "proposals --skip",
        // Procedures and materials on the server: the month counted for them alone, their
        // proposals by the same rules, a procedure's link registered.
        "learn --kinds drugs,procedures,materials CLAIM",
        "proposals",
        "proposals --register --lines 0",
        "proposals --skip",
        "proposals",
        "learn --again CLAIM",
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
        // Every step says something; a refused one on standard error.
        EXPECT_NE(onFiles.status == 2 ? onFiles.err : onFiles.out, "") << step;
    }
    // Nothing of the learned data was made in the folder on the way.
    EXPECT_FALSE(std::filesystem::exists(shared / kLearnFileName));
    EXPECT_FALSE(std::filesystem::exists(shared / kAutoStudyFileName));
}

// まとめて学習's undo on the server: the newest row of exactly the stored values goes, an older
// copy stays, and nothing goes once the row is gone.
TEST_F(Server, AStoreOfTheMonthsTableIsTakenBackThereAsInTheFolder) {
    InitServer(address_);
    const DataPlace place(dir_.path(), address_);
    Disease disease;
    disease.code = "7245001";
    disease.name = Utf8ToSjis("腰痛症");
    const std::string item = Utf8ToSjis("メコバラミン");
    TeachLink(place, "620100030IY-", item, disease);
    const StoredChoice link = TeachLink(place, "620100030IY-", item, disease);
    const StoredChoice exemption = TeachExemption(place, "620100030IY-", item);
    const auto rows = [&] {
        std::vector<std::string> all =
            ServerRows(address_, "SELECT rowid, c1 FROM brain ORDER BY rowid");
        for (const std::string& row :
             ServerRows(address_, "SELECT rowid, c1 FROM musi ORDER BY rowid"))
            all.push_back(row);
        return all;
    };
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_TRUE(TakeBack(place, link));
    EXPECT_TRUE(TakeBack(place, exemption));
    EXPECT_EQ(rows(), std::vector<std::string>{"1|620100030IY-7245001SY"});
    OnServerAsOwner(address_, {"DELETE FROM brain"});
    EXPECT_FALSE(TakeBack(place, link));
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
    // Statistics of a month.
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
    // The folder's statistics went with the first: uploaded again, it adds none of them.
    EXPECT_NE(second.out.find("AutoStudy.SQ3: its statistics were added on "), std::string::npos)
        << second.out;
    EXPECT_EQ(second.out.find("Auto: added"), std::string::npos) << second.out;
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

// A month that brings many more new scores than the statistics hold: a file's pass builds its
// indexes afresh, a server's keeps the indexes it was set up with; both end with the same rows.
TEST_F(Server, AFirstMonthOfManyNewScoresIsCountedOnTheServerAsInTheFolder) {
    std::string data = "[syoubyoumei]\n", claim;
    for (int i = 0; i < 40; ++i)
        data += "80" + std::to_string(10000 + i) + " | 病名" + std::to_string(i) + "\n";
    data += "[iyakuhin]\n";
    for (int i = 0; i < 1200; ++i)
        data += "63" + std::to_string(1000000 + i) + " | 薬" + std::to_string(i) + "\n";
    claim = "IR,1,13,1,1310000000,,テスト医院,202410,00\n";
    // 120 patients, each with ten diseases and ten drugs of its own: 12,000 scores.
    for (int p = 0; p < 120; ++p) {
        claim += "RE," + std::to_string(p + 1) + ",1112,202410,患者,1,19540312,,,,,,," +
                 std::to_string(p + 1) + "\n";
        for (int d = 0; d < 10; ++d)
            claim += "SY,80" + std::to_string(10000 + (p + d * 3) % 40) + ",20190405,1\n";
        for (int d = 0; d < 10; ++d)
            claim += "IY,21,1,63" + std::to_string(1000000 + p * 10 + d) + ",1,,1\n";
    }
    claim += "GO\n";
    const std::filesystem::path folder = dir_.path() / "folder",
                                terminal = dir_.path() / "terminal";
    for (const auto& d : {folder, terminal}) {
        std::filesystem::create_directories(d);
        BuildDataSet(d, data);
    }
    const std::string month = dir_.write("M.UKE", ClaimBytes(claim));
    InitServer(address_);
    const CliRun onFiles = Exec("learn" + In(folder) + month);
    ASSERT_EQ(onFiles.status, 0) << onFiles.err;
    const CliRun onServer = Exec("learn" + In(terminal) + On(address_) + month);
    ASSERT_EQ(onServer.status, 0) << onServer.err;
    EXPECT_EQ(onServer.out, onFiles.out);
    const std::string scores = "SELECT c1, c2, c3, c4 FROM Auto ORDER BY c1";
    const std::vector<std::string> rows = RowsOf(folder / kAutoStudyFileName, scores);
    EXPECT_EQ(rows.size(), 12000u);
    EXPECT_EQ(ServerRows(address_, scores), rows);
    // The indexes the window's proposals read are there on both.
    EXPECT_EQ(RowsOf(folder / kAutoStudyFileName,
                     "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Auto' "
                     "ORDER BY name"),
              (std::vector<std::string>{"Auto_c2", "Auto_c3"}));
    EXPECT_EQ(ServerRows(address_, "SELECT indexname FROM pg_indexes WHERE tablename = 'auto' "
                                   "AND indexname NOT LIKE '%_pkey' ORDER BY indexname"),
              (std::vector<std::string>{"auto_c2", "auto_c3"}));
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

// Drugs that nothing backs, each month scoring them against its diseases.
const char* const kUnbackedData = "[syoubyoumei]\n1000001 | 腰痛症\n1000002 | 胃炎\n"
                                  "[iyakuhin]\n620000001 | 鎮痛薬Ａ\n620000002 | 胃薬Ｂ\n";
// Three months of it: the second meets the drug with two diseases, the third a second drug.
std::string UnbackedMonth(int month) {
    const char* const patients[] = {
        "RE,1,1112,42204,甲,1,3450612,,,,,,,1\nSY,1000001\nIY,,,620000001\n",
        "RE,1,1112,42205,乙,1,3450612,,,,,,,2\nSY,1000001\nSY,1000002\nIY,,,620000001\n",
        "RE,1,1112,42206,丙,1,3450612,,,,,,,3\nSY,1000001\nIY,,,620000001\nIY,,,620000002\n",
    };
    return ClaimBytes(std::string("IR,1,13,1,1310000000,,テスト医院\n") + patients[month] + "GO\n");
}

// A month counted on the server is counted once, from whichever terminal: the same file again
// says when it was counted and adds nothing, unless --again.
TEST_F(Server, AMonthIsCountedOnceOnTheServer) {
    const std::filesystem::path a = dir_.path() / "a", b = dir_.path() / "b";
    for (const auto& d : {a, b}) {
        std::filesystem::create_directories(d);
        BuildDataSet(d, kUnbackedData);
    }
    InitServer(address_);
    const std::string month = dir_.write("RECEIPTC.UKE", UnbackedMonth(0));
    const auto scores = [&] { return ServerRows(address_, "SELECT c1, c4 FROM Auto;"); };
    const CliRun first = Exec("learn" + In(a) + On(address_) + month);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(scores(), std::vector<std::string>{"620000001IY-1000001SY|100"});
    const std::string when = ServerRows(address_, "SELECT c3 FROM Months;").at(0);

    const CliRun repeat = Exec("learn" + In(b) + On(address_) + month);
    EXPECT_EQ(repeat.status, 0) << repeat.err;
    EXPECT_EQ(repeat.out, first.out);
    EXPECT_EQ(repeat.err, month + ": already counted on " + when +
                              " (as RECEIPTC.UKE), the same bytes: nothing was counted now; "
                              "--again counts it once more\n");
    EXPECT_EQ(scores(), std::vector<std::string>{"620000001IY-1000001SY|100"});

    const CliRun again = Exec("learn --again" + In(b) + On(address_) + month);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("counted once more"), std::string::npos) << again.err;
    EXPECT_EQ(scores(), std::vector<std::string>{"620000001IY-1000001SY|200"});
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM Months;"), std::vector<std::string>{"2"});
    EXPECT_EQ(Exec("proposals --reset" + In(b) + On(address_)).status, 0);
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM Months;"), std::vector<std::string>{"0"});
}

// The proposal leaves out what the server's brain holds, read in the proposal's snapshot, and
// passes over an item whose every line is learned, its count kept.
TEST_F(Server, ALineLearnedOnTheServerIsNotProposedAgain) {
    const std::filesystem::path a = dir_.path() / "a";
    std::filesystem::create_directories(a);
    BuildDataSet(a, kUnbackedData);
    InitServer(address_);
    ASSERT_EQ(Exec("learn" + In(a) + On(address_) + dir_.write("M1.UKE", UnbackedMonth(1))).status,
              0);
    const auto proposal = [&] { return Exec("proposals" + In(a) + On(address_)).out; };
    EXPECT_EQ(proposal(), "鎮痛薬Ａ\n腰痛症 - 25\t0\t1人・1か月\n胃炎 - 25\t0\t1人・1か月\n");
    OnServerAsOwner(address_, {"INSERT INTO brain (c1, c2, c3) VALUES ('620000001IY-1000001SY', "
                               "'鎮痛薬Ａ', '腰痛症')"});
    EXPECT_EQ(proposal(), "鎮痛薬Ａ\n胃炎 - 25\t0\t1人・1か月\n");
    OnServerAsOwner(address_, {"INSERT INTO brain (c1, c2, c3) VALUES ('620000001IY-1000002SY', "
                               "'鎮痛薬Ａ', '胃炎')"});
    EXPECT_EQ(proposal(), "自動学習終了\n");
    EXPECT_EQ(ServerRows(address_, "SELECT c1, c2 FROM CountIY;"),
              std::vector<std::string>{"鎮痛薬Ａ|0"});
}

// Two terminals' folders uploaded in turn add up to what the server would hold had both
// learned there: scores, their patients and months, and counts summed, every month counted
// kept. A folder uploaded again adds nothing, whichever came last.
TEST_F(Server, UploadingSeveralFoldersAddsEachFoldersStatisticsOnce) {
    const std::filesystem::path a = dir_.path() / "a", b = dir_.path() / "b";
    for (const auto& d : {a, b}) {
        std::filesystem::create_directories(d);
        BuildDataSet(d, kUnbackedData);
    }
    std::string files[3];
    for (int m = 0; m < 3; ++m)
        files[m] = dir_.write("M" + std::to_string(m) + ".UKE", UnbackedMonth(m));
    for (const auto& [folder, month] :
         {std::pair{a, files[0]}, std::pair{a, files[1]}, std::pair{b, files[2]}})
        ASSERT_EQ(Exec("learn" + In(folder) + month).status, 0);
    const std::string together = TestServer::Shared().NewDatabase();
    InitServer(together);
    for (const std::string& month : files)
        ASSERT_EQ(Exec("learn" + In(a) + On(together) + month).status, 0);

    InitServer(address_);
    const CliRun first = Exec("server upload" + In(a) + On(address_));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Auto: added 2, added to the server's row of the key 0\n"
                             "CountIY: added 1, added to the server's count of the drug 0\n"
                             "Months: added 2, already there 0\n"),
              std::string::npos)
        << first.out;
    const CliRun second = Exec("server upload" + In(b) + On(address_));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Auto: added 1, added to the server's row of the key 1\n"
                              "CountIY: added 1, added to the server's count of the drug 1\n"
                              "Months: added 1, already there 0\n"),
              std::string::npos)
        << second.out;
    const auto same = [&](const char* what) {
        for (const char* sql :
             {"SELECT c1, c2, c3, c4, c5, c6 FROM Auto ORDER BY c1;",
              "SELECT c1, c2 FROM CountIY ORDER BY c1;", "SELECT c1, c2 FROM Months ORDER BY c2;"})
            EXPECT_EQ(ServerRows(address_, sql), ServerRows(together, sql)) << what << ": " << sql;
    };
    same("both uploaded");
    EXPECT_EQ(
        ServerRows(address_, "SELECT c4, c5, c6 FROM Auto WHERE c1 = '620000001IY-1000001SY';"),
        std::vector<std::string>{"225|3|3"});
    for (const auto& folder : {a, b}) {
        const CliRun repeat = Exec("server upload" + In(folder) + On(address_));
        ASSERT_EQ(repeat.status, 0) << repeat.err;
        EXPECT_NE(repeat.out.find("AutoStudy.SQ3: its statistics were added on "),
                  std::string::npos)
            << repeat.out;
        same("uploaded again");
    }
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM Uploads;"), std::vector<std::string>{"2"});
}

// A folder of an earlier version (Auto without the support) uploads its scores as ever, the file
// given the columns on the way: added to a row of the server, they leave the sum's support
// unknown, since part of the score was never counted; its own rows go with theirs unknown.
TEST_F(Server, AnEarlierVersionsFolderUploadsItsScoresWithTheirSupportUnknown) {
    const std::filesystem::path a = dir_.path() / "a", c = dir_.path() / "c";
    for (const auto& d : {a, c}) {
        std::filesystem::create_directories(d);
        BuildDataSet(d, kUnbackedData);
    }
    ASSERT_EQ(Exec("learn" + In(a) + dir_.write("M0.UKE", UnbackedMonth(0))).status, 0);
    {
        FileDatabase statistics((c / kAutoStudyFileName).string());
        statistics.ExecSQL("DROP TABLE Auto;");
        statistics.ExecSQL("CREATE TABLE Auto (c1 TEXT, c2 TEXT, c3 TEXT, c4 INTEGER);");
        statistics.ExecSQL(
            "INSERT INTO Auto VALUES ('620000001IY-1000001SY', '鎮痛薬Ａ', '腰痛症', "
            "10), ('620000002IY-1000002SY', '胃薬Ｂ', '胃炎', 4);");
    }
    InitServer(address_);
    for (const auto& folder : {a, c}) {
        const CliRun r = Exec("server upload" + In(folder) + On(address_));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(ServerRows(address_, "SELECT c1, c4, c5, c6 FROM Auto ORDER BY rowid;"),
              (std::vector<std::string>{"620000001IY-1000001SY|110|null|null",
                                        "620000002IY-1000002SY|4|null|null"}));
    EXPECT_EQ(RowsOf(c / kAutoStudyFileName, "SELECT * FROM Auto ORDER BY rowid", "null"),
              (std::vector<std::string>{"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|10|null|null",
                                        "620000002IY-1000002SY|胃薬Ｂ|胃炎|4|null|null"}));
}

// A server set up by an earlier version holds Auto without the support: a terminal is told to
// have server init run, and nothing is written; server init adds the columns, the rows kept with
// their support unknown, and the work goes on.
TEST_F(Server, AServerOfAnEarlierVersionGetsTheSupportFromServerInit) {
    const std::filesystem::path a = dir_.path() / "a";
    std::filesystem::create_directories(a);
    BuildDataSet(a, kUnbackedData);
    InitServer(address_);
    ASSERT_EQ(Exec("learn" + In(a) + On(address_) + dir_.write("M0.UKE", UnbackedMonth(0))).status,
              0);
    OnServerAsOwner(address_,
                    {"ALTER TABLE Auto DROP COLUMN c6", "ALTER TABLE Auto DROP COLUMN c5"});
    const std::string month = dir_.write("M1.UKE", UnbackedMonth(1));
    for (const std::string& command :
         {"learn" + In(a) + On(address_) + month, "proposals" + In(a) + On(address_)}) {
        const CliRun r = Exec(command);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_NE(r.err.find("holds the table Auto without the columns c5, c6"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("sorinel-cli server init"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM Months;"), std::vector<std::string>{"1"});
    const CliRun status = Exec("server status" + On(address_));
    EXPECT_EQ(status.status, 2);
    EXPECT_NE(status.out.find("Auto: 1 rows, without the columns c5, c6\n"), std::string::npos)
        << status.out;

    const CliRun init = Exec("server init" + On(address_));
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.out, ServerDisplayName(address_) + ": made the columns c5, c6 of Auto\n");
    EXPECT_EQ(ServerRows(address_, "SELECT c1, c4, c5, c6 FROM Auto ORDER BY rowid;"),
              std::vector<std::string>{"620000001IY-1000001SY|100|null|null"});
    const CliRun learn = Exec("learn" + In(a) + On(address_) + month);
    EXPECT_EQ(learn.status, 0) << learn.err;
    EXPECT_EQ(learn.out, "鎮痛薬Ａ\n腰痛症 - 125\t0\t\n胃炎 - 25\t0\t1人・1か月\n");
    EXPECT_EQ(ServerRows(address_, "SELECT c1, c4, c5, c6 FROM Auto ORDER BY rowid;"),
              (std::vector<std::string>{"620000001IY-1000001SY|125|null|null",
                                        "620000001IY-1000002SY|25|1|1"}));
    EXPECT_NE(Exec("server init" + On(address_)).out.find("nothing was made"), std::string::npos);
    EXPECT_EQ(Exec("server status" + On(address_)).status, 0);
}

// A value of data.dll that is no UTF-8 text goes as the learned-data file writes it, said with
// its row on standard error, and everything else goes with it; a second upload finds it there.
TEST_F(Server, AValueThatIsNoUtf8IsUploadedAsTheExportWritesIt) {
    const std::filesystem::path a = dir_.path() / "a";
    std::filesystem::create_directories(a);
    BuildDataSet(a, kUnbackedData);
    {
        FileDatabase learned((a / kLearnFileName).string());
        learned.ExecSQL("INSERT INTO brain VALUES ('620000001IY-1000001SY', 'ok', '腰痛症');");
        learned.ExecSQL("INSERT INTO brain VALUES ('620000002IY-1000002SY', ?, '胃炎');",
                        {SqlParam::Text("caf\xE9\t")});
        learned.ExecSQL("INSERT INTO musi VALUES ('111000110SI-', ?);",
                        {SqlParam::Text(std::string("nul\0l", 5))});
        FileDatabase statistics((a / kAutoStudyFileName).string());
        statistics.ExecSQL("INSERT INTO CountIY VALUES (?, 3);", {SqlParam::Text("bad\xFF")});
    }
    InitServer(address_);
    const CliRun r = Exec("server upload" + In(a) + On(address_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Note: " + (a / kLearnFileName).string() +
                         ": brain row 2, c2: not UTF-8 text; stored on the server as "
                         "\"caf\\xE9\\t\"\nNote: " +
                         (a / kLearnFileName).string() +
                         ": musi row 1, c2: not UTF-8 text; stored on the server as "
                         "\"nul\\x00l\"\nNote: " +
                         (a / kAutoStudyFileName).string() +
                         ": CountIY row 1, c1: not UTF-8 text; stored on the server as "
                         "\"bad\\xFF\"\n");
    EXPECT_EQ(ServerRows(address_, "SELECT c2 FROM brain ORDER BY rowid;"),
              (std::vector<std::string>{"ok", "caf\\xE9\\t"}));
    EXPECT_EQ(ServerRows(address_, "SELECT c1, c2 FROM CountIY;"),
              std::vector<std::string>{"bad\\xFF|3"});
    const CliRun again = Exec("server upload" + In(a) + On(address_));
    EXPECT_NE(again.out.find("brain: added 0, already there 2\nmusi: added 0, already there 1"),
              std::string::npos)
        << again.out;
    // A learned-data file imported into the server goes the same way.
    const std::string file = dir_.write("bad.tsv", "table\tc1\tc2\tc3\nmusi\tk\\xFF\tx\n");
    const CliRun imported = Exec("learned import" + In(a) + On(address_) + file);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "Note: " + file +
                                ": musi row 1, c1: not UTF-8 text; stored on the server as "
                                "\"k\\xFF\"\n");
    EXPECT_EQ(ServerRows(address_, "SELECT c1 FROM musi WHERE c2 = 'x';"),
              std::vector<std::string>{"k\\xFF"});
}

// The terminals' role may read and write the rows and nothing else: no table is made or dropped
// at use, so a check, a pass, teaching, the groups and an export all work with the rights the
// README grants, while the owner alone sets the server up and uploads.
TEST_F(Server, ATerminalsRoleWithoutCreateOrDropDoesEverydayWork) {
    InitServer(address_);
    const std::string database = address_.substr(address_.rfind('/') + 1);
    const std::string role = "terminal_" + database;
    // As the README's section for the clinic's IT person says.
    OnServerAsOwner(address_,
                    {"CREATE ROLE " + role + " LOGIN",
                     "GRANT SELECT, INSERT, UPDATE, DELETE ON brain, musi, musi_group, Auto, "
                     "CountIY, Months TO " +
                         role,
                     "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role});
    std::string terminal = address_;
    terminal.replace(terminal.find("sorinel@"), 7, role);
    for (const char* sql : {"CREATE TABLE musi_extra (c1 text)", "DROP TABLE musi_group"}) {
        PgDatabase db(terminal, {});
        EXPECT_THROW(db.ExecServerSQL(sql), DatabaseError) << sql;
        db.Close();
    }

    const std::filesystem::path a = Demo("a");
    WithSections(a);
    const std::string claim = DemoClaim();
    const std::string groups = dir_.write("groups.tsv", "table\tc1\tc2\tc3\n"
                                                        "musi\t112101570SI-\t外来管理加算\n"
                                                        "musi_group\t112101570SI-\t外来管理加算\t"
                                                        "basic-fees\n");
    const std::string exported = dir_.file("export.tsv");
    const char* const steps[] = {
        "check CLAIM",           "learn CLAIM",           "proposals --register --lines 0",
        "exempt-basic-fees",     "learned groups",        "exempt-basic-fees --remove",
        "learned import GROUPS", "learned export EXPORT", "learned list",
    };
    for (std::string step : steps) {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"CLAIM", claim},
                                          {"GROUPS", groups},
                                          {"EXPORT", exported}})
            if (const auto at = step.find(mark); at != std::string::npos)
                step.replace(at, mark.size(), value);
        const CliRun r = Exec(step + In(a) + On(terminal));
        EXPECT_LT(r.status, 2) << step << "\n" << r.err;
    }
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM musi_group;"),
              std::vector<std::string>{"1"}); // the group's notes went; the imported one came
    EXPECT_NE(ReadFile(exported).find("musi_group\t112101570SI-"), std::string::npos);
    // Setting the server up and moving a folder are the owner's.
    const CliRun upload = Exec("server upload" + In(a) + On(terminal));
    EXPECT_EQ(upload.status, 2);
    EXPECT_NE(upload.err.find(ServerDisplayName(terminal)), std::string::npos) << upload.err;
    // Said as the rights the role lacks, naming the owner and the address it runs them with.
    const char* const tables = "SELECT count(*) FROM pg_tables WHERE schemaname = 'public';";
    const std::vector<std::string> before = ServerRows(address_, tables);
    for (const std::string action : {"init", "status"}) {
        SCOPED_TRACE(action);
        const CliRun r = Exec("server " + action + On(terminal));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(ServerDisplayName(terminal) + ": the role " + role + " may not "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\"sorinel-cli server " + action +
                             "\" is for the database's owner, sorinel: run it with --server " +
                             ServerDisplayName(address_) + "; nothing was done"),
                  std::string::npos)
            << r.err;
        for (const char* wrong : {"not made by sorinel", "permission denied"})
            EXPECT_EQ(r.err.find(wrong), std::string::npos) << r.err;
    }
    EXPECT_EQ(ServerRows(address_, tables), before);
}

// A server set up before a table existed says so and makes nothing at use: server init makes
// what is missing, and then the work goes on.
TEST_F(Server, ATableTheServerLacksIsSaidAndMadeOnlyByServerInit) {
    const std::filesystem::path a = Demo("a");
    WithSections(a);
    const std::string claim = DemoClaim();
    InitServer(address_);
    const struct {
        std::string command, table;
    } cases[] = {{"learn" + In(a) + On(address_) + claim, "Months"},
                 {"exempt-basic-fees" + In(a) + On(address_), "musi_group"}};
    for (const auto& c : cases) {
        OnServerAsOwner(address_, {"DROP TABLE " + c.table});
        const CliRun r = Exec(c.command);
        EXPECT_EQ(r.status, 2) << c.command;
        EXPECT_NE(r.err.find("does not hold the table " + c.table), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("server init"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ServerRows(address_, "SELECT count(*) FROM pg_tables WHERE tablename IN "
                                   "('months', 'musi_group');"),
              std::vector<std::string>{"0"});
    const CliRun init = Exec("server init" + On(address_));
    EXPECT_EQ(init.out, ServerDisplayName(address_) + ": made musi_group\n" +
                            ServerDisplayName(address_) + ": made Months\n");
    EXPECT_EQ(Exec(cases[0].command).status, 0);
}

// Back from the server into a folder: every row as the server holds it, in its order, and the
// server's identity with the statistics, so that the folder uploaded back adds nothing. A folder
// that holds rows of its own is refused unless --replace.
TEST_F(Server, DownloadCopiesEveryRowBackAndRefusesAFolderWithRowsOfItsOwn) {
    const std::filesystem::path a = Demo("a");
    {
        FileDatabase learned((a / kLearnFileName).string());
        learned.ExecSQL("CREATE TABLE musi_group (c1 TEXT, c2 TEXT, c3 TEXT);");
        learned.ExecSQL("INSERT INTO musi_group VALUES ('111100110SI-', '初診料', "
                        "'basic-fees');");
        learned.ExecSQL("INSERT INTO brain VALUES (NULL, '', 'tab\tand\nline');");
    }
    ASSERT_EQ(Exec("learn" + In(a) + DemoClaim()).status, 0);
    ASSERT_EQ(Exec("learn --again" + In(a) + DemoClaim()).status, 0);
    InitServer(address_);
    ASSERT_EQ(Exec("server upload" + In(a) + On(address_)).status, 0);

    const std::filesystem::path b = dir_.path() / "b";
    const CliRun down = Exec("server download" + In(b) + On(address_));
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_NE(down.out.find("made data.dll"), std::string::npos) << down.out;
    const struct {
        const char* file;
        const char* sql;
    } tables[] = {
        {kLearnFileName, "SELECT * FROM brain ORDER BY rowid"},
        {kLearnFileName, "SELECT * FROM musi ORDER BY rowid"},
        {kLearnFileName, "SELECT * FROM musi_group ORDER BY rowid"},
        {kAutoStudyFileName, "SELECT * FROM Auto ORDER BY rowid"},
        {kAutoStudyFileName, "SELECT * FROM CountIY ORDER BY rowid"},
        {kAutoStudyFileName, "SELECT * FROM Months ORDER BY rowid"},
    };
    for (const auto& t : tables) {
        const auto rows = RowsOf(b / t.file, t.sql, "null");
        EXPECT_EQ(rows, RowsOf(a / t.file, t.sql, "null")) << t.sql;
        EXPECT_FALSE(rows.empty()) << t.sql;
    }
    EXPECT_EQ(RowsOf(b / kAutoStudyFileName, "SELECT c1 FROM Identity"),
              ServerRows(address_, "SELECT c1 FROM Identity;"));
    // Empty files of an earlier version take the scores with their support.
    const std::filesystem::path c = dir_.path() / "c";
    std::filesystem::create_directories(c);
    BuildDataSet(c, "");
    {
        FileDatabase statistics((c / kAutoStudyFileName).string());
        statistics.ExecSQL("DROP TABLE Auto;");
        statistics.ExecSQL("CREATE TABLE Auto (c1 TEXT, c2 TEXT, c3 TEXT, c4 INTEGER);");
    }
    ASSERT_EQ(Exec("server download" + In(c) + On(address_)).status, 0);
    EXPECT_EQ(RowsOf(c / kAutoStudyFileName, "SELECT * FROM Auto ORDER BY rowid", "null"),
              RowsOf(a / kAutoStudyFileName, "SELECT * FROM Auto ORDER BY rowid", "null"));
    const CliRun back = Exec("server upload" + In(b) + On(address_));
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("downloaded from this server; nothing of them was added again"),
              std::string::npos)
        << back.out;

    // Rows of its own: refused, every file as it was; replaced when told.
    const std::string before = ReadFile(a / kLearnFileName) + ReadFile(a / kAutoStudyFileName);
    ASSERT_EQ(Exec("learned import" + On(address_) + In(a) +
                   dir_.write("one.tsv", "table\tc1\tc2\tc3\nmusi\tnew\t新しい\n"))
                  .status,
              0);
    const CliRun refused = Exec("server download" + In(a) + On(address_));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("data.dll: brain "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("AutoStudy.SQ3: Auto "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--replace"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(a / kLearnFileName) + ReadFile(a / kAutoStudyFileName), before);
    const CliRun replaced = Exec("server download --replace" + In(a) + On(address_));
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(RowsOf(a / kLearnFileName, "SELECT c1, c2 FROM musi ORDER BY rowid"),
              ServerRows(address_, "SELECT c1, c2 FROM musi ORDER BY rowid;"));
}

// An export reads brain, musi and musi_group as one moment had them: a group applied while it
// reads (here between its read of musi and of musi_group, held there by the writer's lock) is
// in it whole or not at all.
TEST_F(Server, AnExportIsOneSnapshotOfTheServer) {
    const std::filesystem::path a = Demo("a");
    InitServer(address_);
    PgDatabase writer(address_, {});
    writer.ExecServerSQL("BEGIN");
    writer.ExecServerSQL("LOCK TABLE musi_group IN ACCESS EXCLUSIVE MODE");
    const std::string file = dir_.file("export.tsv");
    Running exporting = Start("learned export" + In(a) + On(address_) + file);
    bool waiting = false;
    for (int i = 0; i < 200 && !waiting; ++i) {
        waiting =
            ServerRows(address_, "SELECT count(*) FROM pg_stat_activity WHERE "
                                 "application_name LIKE 'sorinel-cli@%' AND "
                                 "wait_event_type = 'Lock';") != std::vector<std::string>{"0"};
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waiting);
    writer.ExecServerSQL("INSERT INTO musi (c1, c2) VALUES ('111000110SI-', '初診料')");
    writer.ExecServerSQL(
        "INSERT INTO musi_group (c1, c2, c3) VALUES ('111000110SI-', '初診料', 'basic-fees')");
    writer.ExecServerSQL("COMMIT");
    writer.Close();
    const CliRun r = exporting.Wait();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "brain: 0 rows, musi: 0 rows written to " + file + "\n");
    EXPECT_EQ(ReadFile(file), "table\tc1\tc2\tc3\n");
}

// Reads of one snapshot that a connection made again would have split are a failure, never a
// mix of two moments.
TEST(ServerSnapshot, AConnectionMadeAgainInTheMiddleIsAFailure) {
    TestServer own;
    const std::string address = own.NewDatabase();
    PgDatabase db(address, {});
    const Statement sql({}, "SELECT count(*) FROM pg_database", Statement::Read);
    ReadSnapshot snapshot(db);
    const std::optional<std::string> before = db.FirstField(sql);
    own.Halt();
    own.Resume();
    EXPECT_EQ(db.FirstField(sql), before); // answered, on a connection made again
    try {
        snapshot.End();
        ADD_FAILURE() << "the reads of two connections were taken for one snapshot";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.ServerUnreachable()) << e.what();
        EXPECT_EQ(e.file(), ServerDisplayName(address));
    }
    db.Close();
}

// A terminal that learned on its own before it was switched to the server is told once what its
// data.dll holds and how to move it; after an upload, it is not told at all.
TEST_F(Server, ATerminalWithLearnedDataOfItsOwnIsToldOnce) {
    const std::filesystem::path a = Demo("a"), b = Demo("b");
    const std::string claim = DemoClaim();
    InitServer(address_);
    const std::string links = RowsOf(a / kLearnFileName, "SELECT count(*) FROM brain").at(0),
                      exemptions = RowsOf(a / kLearnFileName, "SELECT count(*) FROM musi").at(0);
    const std::string note = "Note: " + (a / kLearnFileName).string() + " holds " + links +
                             " links and " + exemptions +
                             " exemptions of this terminal that are not used while the server " +
                             ServerDisplayName(address_) +
                             " is set; \"sorinel-cli server upload\" moves them there (said "
                             "once)\n";
    const CliRun first = Exec("learned groups" + In(a) + On(address_));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, note);
    for (const std::string& command :
         {"check" + In(a) + On(address_) + claim, "learned list" + In(a) + On(address_)})
        EXPECT_EQ(Exec(command).err.find("not used while the server"), std::string::npos)
            << command;
    // Another server is told anew; on the files alone nothing is said.
    const std::string other = TestServer::Shared().NewDatabase();
    InitServer(other);
    EXPECT_NE(Exec("learned groups" + In(a) + On(other)).err.find("not used while the server"),
              std::string::npos);
    EXPECT_EQ(Exec("learned groups" + In(b)).err, "");
    // Uploaded, the folder's data is on the server: nothing to tell.
    ASSERT_EQ(Exec("server upload" + In(b) + On(address_)).status, 0);
    EXPECT_EQ(Exec("learned groups" + In(b) + On(address_)).err, "");
}

} // namespace
