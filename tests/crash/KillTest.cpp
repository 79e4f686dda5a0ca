// sorinel-cli killed with SIGKILL at random moments (a fixed seed) while it writes: every
// database file must pass its integrity check afterwards, what was committed before the kill
// must still be there, and the next run must end as a run that was never killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/DataFiles.h"
#include "dataset/DataSet.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "support/Rows.h"
#include "support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;
// Processor time, user and system, of one run.
using Cpu = std::chrono::microseconds;

namespace {

constexpr int kKills = 12;        // at least this many runs really killed per scenario
constexpr int kMostKills = 48;    // while the kills have not yet met what the scenario must see
constexpr int kMostLate = 40;     // runs that ended before their moment, drawn again
constexpr unsigned kSeed = 13013; // the moments are drawn from this

// A kill of the process, not of the machine: what it wrote reached the system's file cache and
// survives it, exactly as on a disk. So the files live in memory where the system has it, and
// the runs are not slowed, by every commit's sync to a disk shared with others, to a length
// that varies from run to run. A folder of this process's own, as every test process has.
class FilesInMemory : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = "/dev/shm/sorinel-kill-XXXXXX";
        if (access("/dev/shm", W_OK) != 0 || mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all(folder_, ignored);
    }

private:
    fs::path folder_;
};
const auto* const kFilesInMemory = ::testing::AddGlobalTestEnvironment(new FilesInMemory);

const char* const kAllFiles[] = {kMasterFileName, kLearnFileName, kIndicationFileName,
                                 kAutoStudyFileName};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// sorinel-cli with its output in files beside the data.
class Cli {
public:
    Cli(const std::vector<std::string>& args, const fs::path& outDir) {
        out_ = (outDir / "stdout.txt").string();
        err_ = (outDir / "stderr.txt").string();
        std::vector<std::string> all = {SORINEL_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const int rc = posix_spawn(&pid_, SORINEL_CLI, &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (rc != 0)
            throw std::runtime_error("cannot start " + std::string(SORINEL_CLI));
        if (clock_getcpuclockid(pid_, &clock_) != 0)
            throw std::runtime_error("no processor clock of " + std::string(SORINEL_CLI));
    }
    ~Cli() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    Cli(const Cli&) = delete;
    Cli& operator=(const Cli&) = delete;

    // Whether the run has ended (it stays to be waited for).
    bool Ended() const {
        siginfo_t info{};
        return waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
    }
    // The processor time the run has used so far.
    Cpu SoFar() const {
        timespec t{};
        clock_gettime(clock_, &t);
        return std::chrono::seconds(t.tv_sec) +
               std::chrono::duration_cast<Cpu>(std::chrono::nanoseconds(t.tv_nsec));
    }
    // Answers whether the kill met a running process (not one that had already ended).
    bool Kill() {
        kill(pid_, SIGKILL);
        const int status = Wait();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // The exit status of a run to its end.
    int Finish() {
        const int status = Wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The processor time of the whole run, once it has been waited for.
    Cpu Used() const { return used_; }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    int Wait() {
        int status = 0;
        rusage usage{};
        wait4(pid_, &status, 0, &usage);
        pid_ = -1;
        const auto cpu = [](const timeval& t) {
            return std::chrono::seconds(t.tv_sec) + Cpu(t.tv_usec);
        };
        used_ = cpu(usage.ru_utime) + cpu(usage.ru_stime);
        return status;
    }

    pid_t pid_ = -1;
    clockid_t clock_{};
    Cpu used_{0};
    std::string out_, err_;
};

struct Finished {
    int status;
    std::string out, err;
};

Finished RunToEnd(const std::vector<std::string>& args, const fs::path& outDir) {
    Cli cli(args, outDir);
    const int status = cli.Finish();
    return {status, cli.Out(), cli.Err()};
}

std::vector<std::string> Rows(const fs::path& file, const std::string& sql) {
    return RowsOf(file, sql);
}

void ExpectIntact(const fs::path& dir) {
    for (const char* name : kAllFiles) {
        if (!fs::exists(dir / name))
            continue;
        EXPECT_EQ(Rows(dir / name, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"})
            << name;
    }
}

bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

void CopyFiles(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), to / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
}

// The run's arguments, "DIR" standing for its folder.
std::vector<std::string> InFolder(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> in;
    for (const std::string& a : args)
        in.push_back(a.starts_with("DIR") ? dir.string() + a.substr(3) : a);
    return in;
}

// The files a run writes in its folder (its databases and their journals, not its output), as
// they stand: name, size and time of the last change.
std::vector<std::string> FolderState(const fs::path& dir) {
    std::vector<std::string> state;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "stdout.txt" || name == "stderr.txt")
            continue;
        std::error_code ec;
        const auto size = entry.file_size(ec);
        const auto changed = entry.last_write_time(ec).time_since_epoch().count();
        state.push_back(name + " " + std::to_string(size) + " " + std::to_string(changed));
    }
    std::sort(state.begin(), state.end());
    return state;
}

// An unkilled run of a scenario, watched: the processor time it used in all, and how much of it
// had gone when its first change to the folder's files showed.
struct Measured {
    Cpu writing, used;
};

Measured MeasureRun(const fs::path& pristine, const std::vector<std::string>& args) {
    TempDir run;
    CopyFiles(pristine, run.path());
    const std::vector<std::string> before = FolderState(run.path());
    Cli cli(InFolder(args, run.path()), run.path());
    std::optional<Cpu> writing;
    while (!cli.Ended()) {
        const Cpu now = cli.SoFar();
        if (!writing && FolderState(run.path()) != before)
            writing = now;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    cli.Finish();
    // A run that writes only at its end (a short one) gives the moments its last quarter.
    return {std::min(writing.value_or(Cpu(0)), cli.Used() * 3 / 4), cli.Used()};
}

// Runs the killed runs of one scenario: a fresh copy of `pristine` each time, a moment drawn
// while the run writes, then what `watch(dir)` answers (what is committed by then; made before
// the run starts) right before the kill, then `verify(dir, observed)`. Stops after kKills real
// kills once `enough()` says they met what the scenario must see, or after kMostKills.
//
// A moment is a point of the processor time the run has used, not of the clock on the wall: the
// same point of the work however busy the machine is. It is drawn between the points where an
// unkilled run, measured just before, began to change its files and where it ended; a kill
// before any write would test nothing. A run that ended before its moment was quicker than the
// one measured: its own time is the end from then on, and the moment is drawn again.
template <class Watch, class Verify, class Enough>
void KillAtRandom(const fs::path& pristine, const std::vector<std::string>& args, Watch watch,
                  Verify verify, Enough enough) {
    Measured measured = MeasureRun(pristine, args);
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    int kills = 0, late = 0;
    while (kills < kKills || (!enough() && kills < kMostKills)) {
        TempDir run;
        CopyFiles(pristine, run.path());
        const fs::path dir = run.path();
        const Cpu at =
            measured.writing +
            Cpu(static_cast<Cpu::rep>(
                fraction(rng) * static_cast<double>((measured.used - measured.writing).count())));
        const auto observe = watch(dir);
        Cli cli(InFolder(args, dir), dir);
        while (!cli.Ended() && cli.SoFar() < at)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const auto seen = observe();
        if (!cli.Kill()) { // it had finished: nothing was cut short
            measured.used = std::max(cli.Used(), measured.writing);
            ASSERT_LT(++late, kMostLate) << "the runs kept ending before their moments";
            continue;
        }
        ++kills;
        SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of processor time");
        ExpectIntact(dir);
        verify(dir, seen);
        if (::testing::Test::HasFailure())
            return;
    }
}

// ---- the check: links derived from indications, committed in batches ---------------------

// Every patient has kDiseasesEach diseases, all named in its drug's indication: as many links,
// enough in all for the check to commit several batches before it ends.
constexpr int kDiseasesEach = 20;

void WriteManyLinks(const fs::path& dir, int patients) {
    std::string data = "[syoubyoumei]\n", named, diseases;
    for (int d = 1; d <= kDiseasesEach; ++d) {
        const std::string code = std::to_string(8830000 + d), name = "病名" + std::to_string(d);
        data += code + " | " + name + "\n";
        named += name + "、";
        diseases += "SY," + code + ",4220401,1\n";
    }
    std::string drugs = "[iyakuhin]\n", spine = "[spine]\n";
    std::string claim = "IR,1,13,1,1234567,,テスト医院\n";
    for (int i = 1; i <= patients; ++i) {
        const std::string code = std::to_string(620000000 + i);
        drugs += code + " | 薬" + std::to_string(i) + "\n";
        spine += code + " | " + named + "に\n";
        claim += "RE,1,1112,42204,患者" + std::to_string(i) + ",1,3450612,,,,,,," +
                 std::to_string(i) + "\n" + diseases + "IY,,," + code + ",1,12,7\n";
    }
    BuildDataSet(dir, data + drugs + spine);
    std::ofstream(dir / "C.UKE", std::ios::binary) << ClaimBytes(claim + "GO\n");
}

const char* const kLinks = "SELECT c1, c2, c3 FROM brain ORDER BY rowid;";

std::vector<std::string> Links(const fs::path& dir) { return Rows(dir / kLearnFileName, kLinks); }

// The links committed so far, read while the check writes. Opened before the check starts:
// opening reads the schema, and the library's own wait for that backs off to a hundred
// milliseconds between tries, which would move the kill far from its moment. Asking again at
// once keeps it close.
class CommittedLinks {
public:
    explicit CommittedLinks(const fs::path& dir)
        : db_(std::make_shared<FileDatabase>((dir / kLearnFileName).string())) {
        db_->SetBusyTimeout(0);
    }
    std::vector<std::string> operator()() const {
        for (;;) {
            try {
                ResultTable t = db_->GetTable(kLinks);
                std::vector<std::string> rows;
                for (; !t.Eof(); t.Next())
                    rows.push_back(t.FieldAsString(0) + "|" + t.FieldAsString(1) + "|" +
                                   t.FieldAsString(2));
                return rows;
            } catch (const DatabaseError&) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    }

private:
    std::shared_ptr<FileDatabase> db_;
};

TEST(KillAtRandom, CheckKeepsEveryCommittedLinkAndTheNextRunEndsAsAnUnkilledOne) {
    TempDir pristine;
    // Enough patients that even a quick machine's pass spans several batches of links, each
    // committed whole: a kill between two of them is what this test is for.
    constexpr int kPatients = 10000;
    WriteManyLinks(pristine.path(), kPatients);
    TempDir reference;
    CopyFiles(pristine.path(), reference.path());
    const auto args = [](const fs::path& dir) {
        return std::vector<std::string>{"check", "--data-dir", dir.string(),
                                        (dir / "C.UKE").string()};
    };
    const Finished never = RunToEnd(args(reference.path()), reference.path());
    ASSERT_EQ(never.err, "");
    ASSERT_EQ(never.status, 0);
    const std::vector<std::string> allLinks = Links(reference.path());
    ASSERT_EQ(allLinks.size(), static_cast<std::size_t>(kPatients) * kDiseasesEach);

    int midway = 0; // kills that cut the derivations short
    KillAtRandom(
        pristine.path(), {"check", "--data-dir", "DIR", "DIR/C.UKE"},
        [](const fs::path& dir) { return CommittedLinks(dir); },
        [&](const fs::path& dir, const std::vector<std::string>& committed) {
            const std::vector<std::string> kept = Links(dir);
            // Durable batch by batch, and written in the order of an unkilled run.
            EXPECT_TRUE(IsPrefix(committed, kept))
                << committed.size() << " committed, " << kept.size() << " kept";
            EXPECT_TRUE(IsPrefix(kept, allLinks));
            midway += !committed.empty() && kept.size() < allLinks.size();
            const Finished next = RunToEnd(args(dir), dir);
            EXPECT_EQ(next.err, "");
            EXPECT_EQ(next.status, never.status);
            EXPECT_TRUE(next.out == never.out) << next.out.substr(0, 300);
            ExpectIntact(dir);
        },
        [&] { return midway >= 3; });
    EXPECT_GE(midway, 3) << "the moments missed the writing";
}

// ---- the import of the masters: each file in one transaction ----------------------------

const char* const kMasterTables[] = {"iyakuhin", "sinryoukoui", "syoubyoumei", "tokuteikizai"};

// A full master file of `rows` made-up rows of `width` quoted fields, CP932, CR LF.
std::string MasterFile(char kind, int rows, int width, const std::string& version) {
    std::string bytes;
    for (int i = 1; i <= rows; ++i) {
        std::string row = "\"0\",\"";
        row += kind;
        row += "\",\"" + std::to_string(100000000 + i) + "\",\"4\",\"" + version + " " +
               std::to_string(i) + "\",\"" + version + "\"";
        for (int c = 7; c <= width; ++c)
            row += ",\"" + std::to_string(c) + "\"";
        bytes += row + "\r\n";
    }
    return bytes;
}

std::vector<std::string> Table(const fs::path& dir, const char* table) {
    return Rows(dir / kMasterFileName, std::string("SELECT * FROM ") + table + " ORDER BY rowid;");
}

TEST(KillAtRandom, MasterImportLeavesEachTableEntirelyOldOrEntirelyNew) {
    TempDir files;
    std::vector<std::string> oldFiles, newFiles;
    const char kinds[] = {'Y', 'S', 'B', 'T'};
    for (char kind : kinds) {
        const std::string k(1, kind);
        oldFiles.push_back(files.write("old-" + k + ".csv", MasterFile(kind, 3000, 8, "old")));
        // Wider than the old table: the new columns come and go with the rows.
        newFiles.push_back(files.write("new-" + k + ".csv", MasterFile(kind, 4000, 10, "new")));
    }
    const auto import = [](const fs::path& dir, const std::vector<std::string>& masters) {
        std::vector<std::string> args = {"import-masters", "--data-dir", dir.string()};
        args.insert(args.end(), masters.begin(), masters.end());
        return args;
    };
    TempDir pristine;
    ASSERT_EQ(RunToEnd(import(pristine.path(), oldFiles), files.path()).status, 0);
    TempDir reference;
    CopyFiles(pristine.path(), reference.path());
    const Finished never = RunToEnd(import(reference.path(), newFiles), files.path());
    ASSERT_EQ(never.status, 0) << never.err;

    std::vector<std::vector<std::string>> before, after;
    for (const char* table : kMasterTables) {
        before.push_back(Table(pristine.path(), table));
        after.push_back(Table(reference.path(), table));
        ASSERT_NE(before.back(), after.back());
    }

    int mixed = 0; // kills between two files: some tables new, some old
    std::vector<std::string> args = {"import-masters", "--data-dir", "DIR"};
    args.insert(args.end(), newFiles.begin(), newFiles.end());
    KillAtRandom(
        pristine.path(), args, [](const fs::path&) { return [] { return 0; }; },
        [&](const fs::path& dir, int) {
            bool older = false; // the files are applied in order: no new table after an old one
            int news = 0;
            for (std::size_t t = 0; t < std::size(kMasterTables); ++t) {
                const std::vector<std::string> now = Table(dir, kMasterTables[t]);
                const bool isNew = now == after[t];
                EXPECT_TRUE(isNew || now == before[t]) << kMasterTables[t] << " is half written";
                EXPECT_FALSE(isNew && older) << kMasterTables[t];
                older = older || !isNew;
                news += isNew;
            }
            mixed += news > 0 && older;
            const Finished next = RunToEnd(import(dir, newFiles), dir);
            EXPECT_EQ(next.status, 0) << next.err;
            for (std::size_t t = 0; t < std::size(kMasterTables); ++t)
                EXPECT_EQ(Table(dir, kMasterTables[t]), after[t]) << kMasterTables[t];
            ExpectIntact(dir);
        },
        [&] { return mixed >= 1; });
    EXPECT_GE(mixed, 1) << "no kill fell between two files";
}

// ---- the automatic-learning pass: one transaction -------------------------------------------

// A month of drugs that nothing backs (no indication): every patient meets one of `drugs` with
// `diseases` of 40 diseases, thousands of new score rows.
struct LearningMonth {
    const char* name;
    int patients, diseases, drugs;
    std::size_t longerNames; // characters added to every drug's name
};
void WriteLearningClaim(const fs::path& dir, const LearningMonth& month) {
    std::string data = "[syoubyoumei]\n", drugs = "[iyakuhin]\n", longer;
    for (std::size_t c = 0; c < month.longerNames; ++c)
        longer += "長";
    for (int d = 1; d <= 40; ++d)
        data += std::to_string(1000000 + d) + " | 病" + std::to_string(d) + "\n";
    for (int k = 1; k <= month.drugs; ++k)
        drugs += std::to_string(620000000 + k) + " | 薬" + std::to_string(k) + longer + "\n";
    std::string claim = "IR,1,13,1,1234567,,テスト医院\n";
    for (int i = 1; i <= month.patients; ++i) {
        claim += "RE,1,1112,42204,患者" + std::to_string(i) + ",1,3450612,,,,,,," +
                 std::to_string(i) + "\n";
        for (int j = 0; j < month.diseases; ++j)
            claim +=
                "SY," + std::to_string(1000001 + (i * 7 + j * 11 + i / 300) % 40) + ",4220401,1\n";
        claim += "IY,,," + std::to_string(620000000 + 1 + i * 13 % month.drugs) + ",1,12,7\n";
    }
    BuildDataSet(dir, data + drugs);
    std::ofstream(dir / "L.UKE", std::ios::binary) << ClaimBytes(claim + "GO\n");
}

// Every row of the statistics, rowids included.
std::vector<std::string> Statistics(const fs::path& dir) {
    std::vector<std::string> rows =
        Rows(dir / kAutoStudyFileName, "SELECT 'Auto', rowid, * FROM Auto ORDER BY rowid;");
    for (const std::string& row :
         Rows(dir / kAutoStudyFileName, "SELECT 'CountIY', rowid, * FROM CountIY ORDER BY rowid;"))
        rows.push_back(row);
    return rows;
}

void LearnKilledAtRandom(const LearningMonth& month) {
    SCOPED_TRACE(month.name);
    TempDir pristine;
    WriteLearningClaim(pristine.path(), month);
    // Statistics of an earlier month, which the pass adds to.
    {
        FileDatabase statistics(pristine.file(kAutoStudyFileName));
        // A row of an earlier version, without its support.
        statistics.ExecSQL("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('620000001IY-1000001SY', "
                           "'薬0', '病1', 40);");
        statistics.ExecSQL("INSERT INTO CountIY VALUES ('薬0', 3);");
    }
    const std::vector<std::string> before = Statistics(pristine.path());
    TempDir reference;
    CopyFiles(pristine.path(), reference.path());
    const auto args = [](const fs::path& dir) {
        return std::vector<std::string>{"learn", "--data-dir", dir.string(),
                                        (dir / "L.UKE").string()};
    };
    const Finished never = RunToEnd(args(reference.path()), reference.path());
    ASSERT_EQ(never.err, "");
    ASSERT_EQ(never.status, 0);
    const std::vector<std::string> after = Statistics(reference.path());
    ASSERT_GT(after.size(), month.diseases > 1 ? 10000u : 2000u);
    // More than the small cache holds: pages go out before the commit.
    if (month.longerNames > 0) {
        ASSERT_GT(fs::file_size(reference.path() / kAutoStudyFileName), 4u << 20);
    }
    const auto months = [](const fs::path& dir) {
        // A file made as this one was, before months were recorded, gets the table from a pass.
        if (Rows(dir / kAutoStudyFileName, "SELECT 1 FROM sqlite_master WHERE name = 'Months';")
                .empty())
            return std::vector<std::string>{"0"};
        return Rows(dir / kAutoStudyFileName, "SELECT count(*) FROM Months;");
    };
    // Run again, whether its answer came or not, the month is said as counted and counts no
    // second time.
    const Finished again = RunToEnd(args(reference.path()), reference.path());
    EXPECT_NE(again.err.find("already counted"), std::string::npos) << again.err;
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, never.out);
    EXPECT_EQ(Statistics(reference.path()), after);

    // The pass is one transaction: killed at any moment, the statistics are as they were
    // before it, without its month, or, killed after its commit, as after it with its month,
    // never in between; the next pass ends with the month counted once, row for row.
    int cut = 0; // kills before the commit
    KillAtRandom(
        pristine.path(), {"learn", "--data-dir", "DIR", "DIR/L.UKE"},
        [](const fs::path&) { return [] { return 0; }; },
        [&](const fs::path& dir, int) {
            const std::vector<std::string> kept = Statistics(dir);
            const bool none = kept == before;
            EXPECT_TRUE(none || kept == after) << kept.size() << " rows";
            EXPECT_EQ(months(dir), std::vector<std::string>{none ? "0" : "1"});
            cut += none;
            const Finished next = RunToEnd(args(dir), dir);
            EXPECT_EQ(next.err.find("already counted") != std::string::npos, !none) << next.err;
            if (none) {
                EXPECT_EQ(next.err, "");
            }
            EXPECT_EQ(next.status, 0);
            EXPECT_EQ(Statistics(dir), after);
            EXPECT_EQ(months(dir), std::vector<std::string>{"1"});
            EXPECT_EQ(next.out, never.out);
            ExpectIntact(dir);
        },
        [&] { return cut >= 3; });
    EXPECT_GE(cut, 3) << "the moments missed the pass";
}

// A month of a few thousand new scores goes into the indexes as they are; a first month of many
// more drops them, appends its rows through a small cache, which writes pages out before the
// commit, and builds the indexes again.
TEST(KillAtRandom, LearningLeavesTheStatisticsAsTheyWereAndTheNextPassEndsAsAnUnkilledOne) {
    for (const LearningMonth& month : {LearningMonth{"indexes kept", 3000, 1, 300, 0},
                                       LearningMonth{"indexes built again", 3000, 5, 1000, 60}})
        LearnKilledAtRandom(month);
}

// ---- registering a proposal: links in data.dll, then the count in AutoStudy.SQ3 -------------

// One drug proposed, both of its lines selected by the disease rule: registered, neither is
// proposed again, so that a registration killed after its links leaves nothing to register.
void WriteProposal(const fs::path& dir) {
    BuildDataSet(dir, "[Auto]\naX | A | X | 125\naZ | A | Z | 25\nbX | B | X | 1\ncX | C | X | 1\n"
                      "dX | D | X | 1\neX | E | X | 1\nfX | F | X | 1\ncZ | C | Z | 1\n"
                      "dZ | D | Z | 1\neZ | E | Z | 1\nfZ | F | Z | 1\ngZ | G | Z | 1\n"
                      "[CountIY]\nA | 3\n");
}

// Killed between its two transactions, a registration leaves the drug proposed with its links
// stored; registering it again must store no second copy of any of them.
TEST(KillAtRandom, RegisteringNeverStoresALinkTwice) {
    TempDir pristine;
    WriteProposal(pristine.path());
    TempDir reference;
    CopyFiles(pristine.path(), reference.path());
    const auto args = [](const fs::path& dir) {
        return std::vector<std::string>{"proposals", "--register", "--data-dir", dir.string()};
    };
    const Finished never = RunToEnd(args(reference.path()), reference.path());
    ASSERT_EQ(never.err, "");
    ASSERT_EQ(never.status, 0);
    const std::vector<std::string> links = Links(reference.path());
    ASSERT_EQ(links.size(), 2u);

    KillAtRandom(
        pristine.path(), {"proposals", "--register", "--data-dir", "DIR"},
        [](const fs::path&) { return [] { return 0; }; },
        [&](const fs::path& dir, int) {
            const std::vector<std::string> kept = Links(dir);
            EXPECT_TRUE(kept.empty() || kept == links) << kept.size() << " links";
            const Finished next = RunToEnd(args(dir), dir);
            EXPECT_EQ(next.err, "");
            EXPECT_EQ(next.status, 0);
            EXPECT_EQ(Links(dir), links);
            EXPECT_EQ(next.out, "自動学習終了\n");
            ExpectIntact(dir);
        },
        [] { return true; });
}

} // namespace
