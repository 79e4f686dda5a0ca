// A clinic's network on a bad day: a server that hangs, or a link that goes silent, ends every
// wait within the bound and every command with the server named; a terminal gone in the middle
// of a write holds the others only until the server ends its session, and they are told which
// terminal it is; names stay UTF-8 whatever the address says, a database in another encoding is
// refused, and the server's notices stay off standard error. Real servers, reached through
// tools/netproxy where the link matters.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "data/LearnedTables.h"
#include "data/LocalLearnedData.h"
#include "data/ServerTables.h"
#include "dataset/DataSet.h"
#include "db/DatabaseError.h"
#include "db/PgDatabase.h"
#include "db/ServerWait.h"
#include "db/Transaction.h"
#include "learning/ServerSetup.h"
#include "support/NetProxy.h"
#include "support/Rows.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double SecondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string DatabaseOf(const std::string& address) {
    return address.substr(address.rfind('/') + 1);
}

struct CliRun {
    int status = -1; // -1: still running when given up on, and killed
    std::string out, err;
};

// A sorinel-cli started with `env` (NAME=VALUE …) in front of its arguments; one that never
// ends is killed when waited for too long, so that a hang fails the test instead of holding it.
class Command {
public:
    Command(const std::string& env, const std::string& args, const std::filesystem::path& dir,
            int n)
        : out_(dir / ("out" + std::to_string(n))), err_(dir / ("err" + std::to_string(n))) {
        const std::string line = "exec env " + env + " " + SORINEL_CLI + " " + args + " >" +
                                 out_.string() + " 2>" + err_.string();
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Command() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    CliRun Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        CliRun r;
        const Clock::time_point began = Clock::now();
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() - began > limit) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                r.err = ReadFile(err_);
                return r;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        pid_ = -1;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        r.out = ReadFile(out_);
        r.err = ReadFile(err_);
        return r;
    }

private:
    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
};

// The bound of this process's own waits for the test, and back to the program's after it.
class TimeoutForTest {
public:
    explicit TimeoutForTest(milliseconds bound) { SetServerTimeout(bound); }
    ~TimeoutForTest() { SetServerTimeout(kServerTimeout); }
};

class ServerWait : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("SORINEL_SERVER");
        unsetenv("SORINEL_SERVER_TIMEOUT");
        // A wait of this process that never ends is a failure, not a test run that never ends.
        alarm(240);
    }
    void TearDown() override { alarm(0); }

    std::unique_ptr<Command> Start(const std::string& args, const std::string& env = "") {
        return std::make_unique<Command>("SORINEL_SERVER_TIMEOUT=2 " + env, args, dir_.path(),
                                         runs_++);
    }
    CliRun Exec(const std::string& args) { return Start(args)->Wait(); }

    std::filesystem::path Demo() {
        const std::filesystem::path d = dir_.path() / "demo";
        if (!std::filesystem::exists(d)) {
            std::filesystem::create_directories(d);
            BuildDataSet(d, ReadFile(std::filesystem::path(SORINEL_DEMO_DIR) / "demo-data.txt"));
        }
        return d;
    }
    std::string DemoClaim() {
        return dir_.write("DEMO.UKE", ClaimBytes(ReadFile(std::filesystem::path(SORINEL_DEMO_DIR) /
                                                          "demo-claim.txt")));
    }

    TempDir dir_;
    int runs_ = 0;
};

// Whether a sorinel-cli has its session on `address`'s database.
bool CliConnected(TestServer& server, const std::string& address) {
    return ServerRows(server.Address("postgres"),
                      "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE "
                      "'sorinel-cli@%' AND datname = '" +
                          DatabaseOf(address) + "';") != std::vector<std::string>{"0"};
}

TEST_F(ServerWait, ASilentLinkOrAFrozenServerEndsEveryCommandWithinTheBoundNamingTheServer) {
    TestServer own;
    const std::string address = own.NewDatabase();
    InitServer(address);
    const std::string claim = DemoClaim(), exported = dir_.file("export.tsv");
    const std::string in = " --data-dir " + Demo().string() + " ";
    enum class Fault { SilentLink, FrozenServer };
    const struct {
        Fault fault;
        bool connected; // the fault comes once the command is connected, else before it starts
        std::string command;
    } cases[] = {
        {Fault::SilentLink, true, "check" + in + claim},
        {Fault::SilentLink, true, "learn" + in + claim},
        {Fault::SilentLink, true, "learned export" + in + exported},
        {Fault::SilentLink, true, "server status"},
        {Fault::SilentLink, false, "check" + in + claim},
        {Fault::FrozenServer, true, "check" + in + claim},
        {Fault::FrozenServer, true, "learn" + in + claim},
        {Fault::FrozenServer, true, "learned export" + in + exported},
        {Fault::FrozenServer, true, "server status"},
        {Fault::FrozenServer, false, "learned export" + in + exported},
    };
    for (const auto& c : cases) {
        const std::string what =
            (c.fault == Fault::SilentLink ? "silent link, " : "frozen server, ") +
            std::string(c.connected ? "connected: " : "at the start: ") +
            c.command.substr(0, c.command.find(' '));
        NetProxy proxy(own.Port());
        const std::string through = proxy.Through(address, own.Port());
        const auto fault = [&] {
            if (c.fault == Fault::SilentLink)
                proxy.Silent();
            else
                own.Freeze();
        };
        if (!c.connected)
            fault();
        // Every round trip slowed, so that the command is caught in the middle of its work.
        proxy.Delay(150);
        std::unique_ptr<Command> run = Start(c.command + " --server " + through);
        if (c.connected) {
            const Clock::time_point began = Clock::now();
            while (!CliConnected(own, address) && SecondsSince(began) < 20)
                std::this_thread::sleep_for(milliseconds(5));
            fault();
        }
        const Clock::time_point faulted = Clock::now();
        const CliRun r = run->Wait();
        const double waited = SecondsSince(faulted);
        if (c.fault == Fault::FrozenServer)
            own.Thaw();
        EXPECT_EQ(r.status, 2) << what << "\n" << r.err;
        EXPECT_NE(r.err.find("The server " + ServerDisplayName(through) +
                             " does not answer (no answer within 2 s)"),
                  std::string::npos)
            << what << "\n"
            << r.err;
        // The bound, and the time to end the program, with room for a loaded machine.
        EXPECT_LT(waited, 8.0) << what;
    }
}

TEST_F(ServerWait, EveryKindOfWaitGivesUpWithinTheBoundAndTheNextStatementConnectsAgain) {
    const TimeoutForTest bound(milliseconds(1000));
    TestServer own;
    const Statement insert = learned::kInsertLink;
    const auto write = [&](PgDatabase& db) {
        db.ExecSQL(insert, {SqlParam::Text("K"), SqlParam::Text("薬"), SqlParam::Text("病名")});
    };
    const struct {
        const char* wait;
        std::function<void(PgDatabase&)> before; // on the server that answers
        std::function<void(std::unique_ptr<PgDatabase>&, const std::string&)> frozen;
        bool written; // the transaction may have been stored (its COMMIT went out)
    } cases[] = {
        {"connecting", nullptr,
         [](std::unique_ptr<PgDatabase>& db, const std::string& address) {
             db.reset();
             db = std::make_unique<PgDatabase>(address, server::LearnedTables());
         },
         false},
        {"a read", nullptr,
         [](std::unique_ptr<PgDatabase>& db, const std::string&) {
             db->GetTable(learned::kAllLinkKeys);
         },
         false},
        {"beginning", nullptr,
         [](std::unique_ptr<PgDatabase>& db, const std::string&) { db->BeginTransaction(); },
         false},
        {"a write", [](PgDatabase& db) { db.BeginTransaction(); },
         [&](std::unique_ptr<PgDatabase>& db, const std::string&) { write(*db); }, false},
        {"writes in a pipeline", [](PgDatabase& db) { db.BeginTransaction(); },
         [&](std::unique_ptr<PgDatabase>& db, const std::string&) {
             int n = 0;
             db->ExecEach(insert, [&](SqlParams& p) {
                 p = {SqlParam::Text("K" + std::to_string(n)), SqlParam::Text("薬"),
                      SqlParam::Text("病名")};
                 return n++ < 3000;
             });
         },
         false},
        {"the commit",
         [&](PgDatabase& db) {
             db.BeginTransaction();
             write(db);
         },
         [](std::unique_ptr<PgDatabase>& db, const std::string&) { db->Commit(); }, true},
    };
    for (const auto& c : cases) {
        const std::string address = own.NewDatabase();
        InitServer(address);
        auto db = std::make_unique<PgDatabase>(address, server::LearnedTables());
        if (c.before)
            c.before(*db);
        own.Freeze();
        const Clock::time_point frozen = Clock::now();
        Clock::time_point gaveUp = Clock::now();
        try {
            c.frozen(db, address);
            ADD_FAILURE() << c.wait << ": answered by a frozen server";
        } catch (const DatabaseError& e) {
            gaveUp = Clock::now();
            const std::string what = e.what();
            EXPECT_TRUE(e.ServerUnreachable()) << c.wait;
            EXPECT_EQ(e.file(), ServerDisplayName(address)) << c.wait;
            EXPECT_EQ(what.rfind("The server " + ServerDisplayName(address) +
                                     " does not answer (no answer within 1 s)",
                                 0),
                      0u)
                << c.wait << ": " << what;
            EXPECT_EQ(what.find("not known") != std::string::npos, c.written) << what;
        }
        EXPECT_LT(SecondsSince(frozen), 4.0) << c.wait;
        own.Thaw();
        if (!db)
            continue;
        // Given up on: the rollback waits for nothing, and the server, answering again, is not
        // asked before the bound has passed once more.
        const Clock::time_point after = Clock::now();
        EXPECT_NO_THROW(db->Rollback()) << c.wait;
        // A loaded machine may take the whole bound to thaw the server and roll back; the
        // statement may then rightly go through, and proves nothing either way.
        if (SecondsSince(gaveUp) < 0.8) {
            EXPECT_THROW(db->GetTable(learned::kAllLinkKeys), DatabaseError) << c.wait;
        } else {
            std::cerr << c.wait << ": thawing took the bound, the early statement not tried\n";
        }
        EXPECT_LT(SecondsSince(after), 0.5) << c.wait;
        std::this_thread::sleep_for(milliseconds(1100));
        EXPECT_TRUE(db->IsOpen());
        const std::string rows =
            db->GetTable(Statement({}, "SELECT count(*) FROM brain", Statement::Read))
                .FieldAsString(0);
        if (!c.written) {
            EXPECT_EQ(rows, "0") << c.wait;
        }
        db->Close();
    }
}

// Records what the hook is told and gives the wait up once it has lasted `giveUpAfter`.
class RecordingHook : public ServerWaitHook {
public:
    explicit RecordingHook(milliseconds giveUpAfter) : giveUpAfter_(giveUpAfter) {}
    bool Waiting(milliseconds waited) override {
        told.push_back(waited);
        return waited < giveUpAfter_;
    }
    void Ended() override { ++ended; }

    std::vector<milliseconds> told;
    int ended = 0;

private:
    milliseconds giveUpAfter_;
};

TEST_F(ServerWait, TheHookIsToldWhileTheServerIsSilentAndGivesTheWaitUpAtOnce) {
    const std::string address = TestServer::Shared().NewDatabase();
    InitServer(address);
    NetProxy proxy(TestServer::Shared().Port());
    PgDatabase db(proxy.Through(address, TestServer::Shared().Port()), server::LearnedTables());
    RecordingHook hook(milliseconds(400));
    SetServerWaitHook(&hook);
    // A wait that ends before the first report leaves the hook alone.
    db.GetTable(learned::kAllLinkKeys);
    EXPECT_TRUE(hook.told.empty());
    EXPECT_EQ(hook.ended, 0);

    proxy.Silent();
    const Clock::time_point began = Clock::now();
    try {
        db.GetTable(learned::kAllLinkKeys);
        ADD_FAILURE() << "answered through a silent link";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.Cancelled()) << e.what();
        EXPECT_FALSE(e.ServerUnreachable());
        EXPECT_NE(std::string(e.what()).find(db.Path()), std::string::npos) << e.what();
    }
    SetServerWaitHook(nullptr);
    // Told about every 100 ms, and given up on at once once it said so.
    EXPECT_LT(SecondsSince(began), 2.0);
    ASSERT_GE(hook.told.size(), 3u);
    for (std::size_t i = 1; i < hook.told.size(); ++i)
        EXPECT_GT(hook.told[i], hook.told[i - 1]);
    EXPECT_GE(hook.told.back(), milliseconds(400));
    EXPECT_EQ(hook.ended, 1);
    EXPECT_TRUE(db.IsOpen());
}

TEST_F(ServerWait, ATerminalGoneInTheMiddleOfAWriteHoldsTheOthersUntilTheServerEndsItsSession) {
    const std::string address = TestServer::Shared().NewDatabase();
    InitServer(address);
    const std::string file =
        dir_.write("taught.tsv", "table\tc1\tc2\tc3\nbrain\t9IY-1SY\t教えた薬\t教えた病名\n");
    NetProxy proxy(TestServer::Shared().Port());
    {
        // This terminal's session is left idle in a transaction for twice the bound at most.
        const TimeoutForTest bound(milliseconds(2000));
        PgDatabase gone(proxy.Through(address, TestServer::Shared().Port()),
                        server::LearnedTables());
        gone.BeginTransaction();
        proxy.Silent();
        const Clock::time_point left = Clock::now();

        // Another terminal's write meanwhile waits its busy timeout and is told who holds it.
        PgDatabase other(address, server::LearnedTables());
        try {
            other.BeginTransaction();
            ADD_FAILURE() << "the lock of the terminal that is gone was had";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.InUse()) << e.what();
            EXPECT_NE(std::string(e.what()).find("the tables are locked by " + ServerSessionName() +
                                                 " (127.0.0.1)"),
                      std::string::npos)
                << e.what();
        }
        other.Close();
        ASSERT_LT(SecondsSince(left), 3.0) << "too slow to see the lock held";
        // Still held within its 5 s: a write from the command line waits, and goes through once
        // the server has ended the session that went away.
        const CliRun r =
            std::make_unique<Command>("",
                                      "learned import --server " + address + " --data-dir " +
                                          Demo().string() + " " + file,
                                      dir_.path(), runs_++)
                ->Wait();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(SecondsSince(left), 3.5);
    }
    EXPECT_EQ(ServerRows(address, "SELECT c2, c3 FROM brain;"),
              std::vector<std::string>{"教えた薬|教えた病名"});
}

TEST_F(ServerWait, AWriteOfATerminalWithAShortBoundIsToldOfTheLockNotThatTheServerIsSilent) {
    const std::string address = TestServer::Shared().NewDatabase();
    InitServer(address);
    PgDatabase holder(address, server::LearnedTables());
    holder.BeginTransaction();
    const std::string file =
        dir_.write("taught.tsv", "table\tc1\tc2\tc3\nbrain\t9IY-1SY\t教えた薬\t教えた病名\n");
    // Its wait for the lock is shorter than its bound of 2 s.
    const CliRun r =
        Exec("learned import --data-dir " + Demo().string() + " --server " + address + " " + file);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("lock timeout; the tables are locked by " + ServerSessionName() +
                         " (127.0.0.1)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("does not answer"), std::string::npos) << r.err;
    // The statement quoted is the one the server refused, never the file's words for it.
    EXPECT_NE(r.err.find("Error executing SQL statement \"LOCK TABLE "), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("IMMEDIATE"), std::string::npos) << r.err;
    holder.Rollback();
    holder.Close();
}

TEST_F(ServerWait, NamesStayUtf8WhateverTheAddressSaysAndADatabaseInAnotherEncodingIsRefused) {
    const std::string address = TestServer::Shared().NewDatabase();
    InitServer(address);
    const std::string latin = address + "?client_encoding=LATIN1";
    const std::string file = dir_.write("taught.tsv", "table\tc1\tc2\tc3\n"
                                                      "brain\t9IY-1SY\t教えた薬\t教えた病名\n"
                                                      "musi\t112101570SI-\t外来管理加算\n");
    const std::string in = " --data-dir " + Demo().string() + " ";
    const CliRun imported = Exec("learned import" + in + "--server '" + latin + "' " + file);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(ServerRows(address, "SELECT c2, c3 FROM brain;"),
              std::vector<std::string>{"教えた薬|教えた病名"});
    EXPECT_EQ(ServerRows(address, "SELECT c2 FROM musi;"),
              std::vector<std::string>{"外来管理加算"});
    // And they come back as they are, read either way.
    const std::string viaLatin = dir_.file("latin.tsv"), plain = dir_.file("plain.tsv");
    ASSERT_EQ(Exec("learned export" + in + "--server '" + latin + "' " + viaLatin).status, 0);
    ASSERT_EQ(Exec("learned export" + in + "--server " + address + " " + plain).status, 0);
    EXPECT_EQ(ReadFile(viaLatin), ReadFile(plain));
    EXPECT_NE(ReadFile(plain).find("教えた薬\t教えた病名"), std::string::npos);

    TestServer& server = TestServer::Shared();
    const std::string name = "latin" + std::to_string(getpid());
    {
        PgDatabase admin(server.Address("postgres"), {});
        admin.ExecServerSQL("CREATE DATABASE " + name +
                            " ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
        admin.Close();
    }
    const std::string other = server.Address(name);
    const CliRun refused = Exec("server init --server " + other);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("The database of the server " + ServerDisplayName(other) +
                               " is in the encoding LATIN1, not UTF8"),
              std::string::npos)
        << refused.err;
}

TEST_F(ServerWait, TheServersNoticesAndWarningsNeverReachStandardError) {
    const std::string address = TestServer::Shared().NewDatabase();
    InitServer(address);
    {
        // What an administrator's trigger might say on every row.
        PgDatabase db(address, {});
        db.ExecServerSQL("CREATE FUNCTION chatty() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "RAISE NOTICE 'a row for brain'; RAISE WARNING 'mind the row'; "
                         "RETURN NEW; END $$");
        db.ExecServerSQL(
            "CREATE TRIGGER chatty BEFORE INSERT ON brain FOR EACH ROW EXECUTE FUNCTION chatty()");
        db.Close();
    }
    const std::string file =
        dir_.write("taught.tsv", "table\tc1\tc2\tc3\nbrain\t9IY-1SY\t薬\t病\n");
    // The folder's own learned data was said on an earlier run: what is left is the server's.
    RememberLocalDataTold(DataPlace(Demo(), address));
    const CliRun r =
        Exec("learned import --data-dir " + Demo().string() + " --server " + address + " " + file);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ServerRows(address, "SELECT count(*) FROM brain;"), std::vector<std::string>{"1"});
}

} // namespace
