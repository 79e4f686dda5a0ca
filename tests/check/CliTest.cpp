#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "claim/Nengou.h"
#include "common/FileBytes.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "dataset/DataSet.h"
#include "db/FileDatabase.h"
#include "support/Corpus.h"
#include "support/Fifo.h"
#include "support/PdfText.h"
#include "support/ProcedureRows.h"
#include "support/Rows.h"
#include "support/SmallData.h"
#include "support/TempDir.h"

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

// A running sorinel-cli, its standard error going to a file of its own.
struct Started {
    FILE* out;
    std::string errFile;
};

class Cli : public ::testing::Test {
protected:
    // `prefix` goes before the program (a `timeout`, say).
    Started Start(const std::string& args, const std::string& prefix = "") {
        const std::string errFile = dir_.file("stderr" + std::to_string(started_++) + ".txt");
        const std::string cmd = prefix + SORINEL_CLI + " " + args + " 2>" + errFile;
        return {popen(cmd.c_str(), "r"), errFile};
    }
    static CliRun Finish(const Started& s) {
        CliRun r{};
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, s.out)) > 0)
            r.out.append(buf, n);
        const int w = pclose(s.out);
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        std::ifstream e(s.errFile);
        r.err.assign(std::istreambuf_iterator<char>(e), {});
        return r;
    }
    CliRun Exec(const std::string& args, const std::string& prefix = "") {
        return Finish(Start(args, prefix));
    }
    std::string Data() const { return "--data-dir " + dir_.path().string() + " "; }

    TempDir dir_;
    int started_ = 0;
};

const char* const kData = kSmallData;

const char* const kClaim = "IR,1,13,1,1234567,,テスト医院\n"
                           "RE,1,1112,42204,山田　太郎,1,3450612,,,,,,,00123\n"
                           "SY,8830052,4220401,1\n"
                           "SI,,,111000110,,270,1\n"
                           "IY,,,620000001,1,12,7\n"
                           "RE,1,1112,42204,鈴木,1,4010203,,,,,,,9\n"
                           "IY,,,620000002,2,,\n"
                           "GO\n";

TEST_F(Cli, PrintsSummaryAndVerdictsAndExitsWithTheWorstVerdict) {
    BuildDataSet(dir_.path(), kData);
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    const CliRun r = Exec("check " + Data() + claim);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "8行2人分\n"
                     "00123 山田　太郎          ○\n"
                     "9 鈴木                病名もれ\n");

    // The link derived on the first run is stored: the second run finds it.
    FileDatabase learn(dir_.file(kLearnFileName));
    EXPECT_EQ(learn.GetTable("SELECT * FROM brain").RowCount(), 1);

    const CliRun bytes = Exec("check --encoding cp932 " + Data() + claim);
    EXPECT_EQ(bytes.out, Utf8ToSjis(r.out));
}

TEST_F(Cli, DetailShowsTheIndividualView) {
    BuildDataSet(dir_.path(), kData);
    const CliRun r = Exec("check --detail " + Data() + dir_.write("c.UKE", ClaimBytes(kClaim)));
    EXPECT_EQ(r.status, 1);
    // clang-format off
    const std::string expected =
        "8行2人分\n"
        "00123 山田　太郎          ○\n"
        "9 鈴木                病名もれ\n"
        "[patient] 0\n[basic]\n"
        "　　診療日: 平成22年04月00日\nカルテ番号: 00123\n　　　氏名: 山田　太郎\n"
        "　生年月日: 昭和45年06月12日\n診療実日数: 日\n　　　点数: 点\n"
        "[sy]\n腰痛症              ;平成22年04月01日;継続\n"
        "[si]\n初診料" + std::string(34, ' ') + "; 270点, 1回\n[selected] -1\n"
        "[iy]\n鎮痛薬Ａ" + std::string(32, ' ') + ";   1;    12点,  7回\n[selected] -1\n"
        "[to]\n[selected] -1\n"
        "[patient] 1\n[basic]\n"
        "　　診療日: 平成22年04月00日\nカルテ番号: 9\n　　　氏名: 鈴木\n"
        "　生年月日: 平成01年02月03日\n診療実日数: 日\n　　　点数: 点\n"
        "[sy]\n[si]\n[selected] -1\n"
        "[iy]\n胃薬Ｂ" + std::string(34, ' ') + ";   2;     .点,  .回,病名漏れ\n[selected] 0\n"
        "[to]\n[selected] -1\n";
    // clang-format on
    EXPECT_EQ(r.out, expected);
}

TEST_F(Cli, DetailNamesEveryDiseaseWhole) {
    BuildDataSet(dir_.path(), std::string(kData) + "[syuusyokugo]\n8002 | の疑い\n");
    const CliRun r = Exec("check --detail " + Data() +
                          dir_.write("c.UKE", ClaimBytes("IR\nRE,1,1112,42204,A\n"
                                                         "SY,8830052,4220401,1,8002\n"
                                                         "SY,0000999,4220401,1,,腰部挫傷の疑い\n"
                                                         "KO,81136015,,,3,120\nGO\n")));
    EXPECT_NE(r.out.find("診療実日数: 3日\n　　　点数: 120点\n[sy]\n"
                         "腰痛症の疑い        ;平成22年04月01日;継続\n"
                         "例外コード（腰部挫傷の疑い）;平成22年04月01日;継続\n[si]\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Cli, CsvTakesThePlaceOfTheVerdicts) {
    BuildDataSet(dir_.path(), kData);
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    const CliRun r = Exec("check --csv " + Data() + claim);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "\xEF\xBB\xBF"
                     "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n"
                     "00123,山田　太郎,○,,,,,,\r\n"
                     "9,鈴木,病名もれ,IY,620000002,胃薬Ｂ,,,\r\n");
    for (const char* args : {"check --csv --detail ", "check --csv --encoding utf-8 "}) {
        const CliRun bad = Exec(args + claim);
        EXPECT_EQ(bad.status, 2) << args;
        EXPECT_EQ(bad.out, "") << args;
        EXPECT_NE(bad.err.find("--csv goes with neither"), std::string::npos) << args;
    }
    const std::string empty = dir_.write("e.UKE", "");
    const CliRun none = Exec("check --csv " + Data() + empty);
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "\xEF\xBB\xBF"
                        "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n");
    EXPECT_NE(none.err.find("holds no patient"), std::string::npos);
}

TEST_F(Cli, MissingDataFileIsNamedAndNothingIsCreated) {
    BuildDataSet(dir_.path(), kData);
    std::filesystem::remove(dir_.path() / kIndicationFileName);
    const CliRun r = Exec("check " + Data() + dir_.write("c.UKE", ClaimBytes(kClaim)));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "The data directory \"" + dir_.path().string() +
                         "\" has no analyzE4.dll: \"sorinel-cli init\" makes the missing files, "
                         "\"sorinel-cli import-masters FILE...\" fills the masters\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kIndicationFileName));
}

TEST_F(Cli, ErrorStopsThePassAndKeepsTheLinesBefore) {
    BuildDataSet(dir_.path(), kData);
    {
        // The index statements still succeed; the indication lookup does not.
        FileDatabase indication(dir_.file(kIndicationFileName));
        indication.ExecSQL("DROP TABLE spine;");
        indication.ExecSQL("CREATE TABLE spine (IyakuhinCode INTEGER, other TEXT);");
    }
    const std::string claim = dir_.write(
        "c.UKE", ClaimBytes("IR\nRE,,,42204,A,,,,,,,,,1\nRE,,,42204,B,,,,,,,,,2\nSY,8830052\n"
                            "IY,,,620000002\nRE,,,42204,C\nGO\n"));
    const CliRun r = Exec("check " + Data() + claim);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "7行3人分\n1 A                   ○\n");
    EXPECT_EQ(r.err, dir_.file(kIndicationFileName) +
                         ": Error executing SQL \"SELECT kounou FROM spine WHERE IyakuhinCode = ? "
                         "LIMIT 1;\" : no such column: kounou\n");
}

TEST_F(Cli, AFailedStartUpNamesTheFileAndWritesNothing) {
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    struct Case {
        const char* file;
        std::string bytes;
        std::string message;
    } cases[] = {
        {kMasterFileName, "",
         "the table iyakuhin is missing; \"sorinel-cli import-masters FILE...\" with the "
         "official master files makes the tables"},
        {kLearnFileName, std::string(4096, 'x'),
         "it cannot be read as a database (Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" "
         ": file is not a database); it is no data file of this program: move it away, then "
         "\"sorinel-cli init\" makes an empty one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const char* name :
             {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName})
            std::filesystem::remove(dir_.path() / name);
        BuildDataSet(dir_.path(), kData);
        dir_.write(c.file, c.bytes);
        const CliRun r = Exec("check " + Data() + claim);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, dir_.file(c.file) + ": " + c.message + "\n");
        // No maintenance: not even the statistics of a file that opened well.
        std::ifstream in(dir_.file(c.file), std::ios::binary);
        const std::string after(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(after == c.bytes) << "now " << after.size() << " bytes";
        if (c.bytes.empty())
            continue;
        FileDatabase master(dir_.file(kMasterFileName));
        EXPECT_FALSE(master.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1';"));
    }
}

TEST_F(Cli, BadInvocationsAndUnreadableFiles) {
    BuildDataSet(dir_.path(), kData);
    const std::string missing = dir_.file("none.UKE");
    const CliRun r = Exec("check " + Data() + missing);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Cannot read the claim file \"" + missing + "\": No such file or directory\n");
    for (const char* args : {"", "check", "check --encoding latin1 x", "frobnicate x",
                             "check --nope x", "check --csv a b", "check --report"}) {
        const CliRun bad = Exec(args);
        EXPECT_EQ(bad.status, 2) << args;
        EXPECT_NE(bad.err.find("usage: sorinel-cli"), std::string::npos) << args;
    }
    const CliRun help = Exec("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--detail"), std::string::npos);
}

// A server address typed where it does not belong is said without its password.
TEST_F(Cli, AMistypedServerAddressIsRepeatedWithoutItsPassword) {
    for (const char* args : {"check --server=postgresql://clerk:hunter2@db.clinic/sorinel x",
                             "server init postgresql://clerk:hunter2@db.clinic/sorinel",
                             "server status postgres://db.clinic/sorinel?password=hunter2"}) {
        const CliRun bad = Exec(args);
        EXPECT_EQ(bad.status, 2) << args;
        EXPECT_EQ(bad.err.find("hunter2"), std::string::npos) << bad.err;
        EXPECT_NE(bad.err.find("***"), std::string::npos) << bad.err;
    }
}

// Every command that reads a file refuses a FIFO at once, naming it. `timeout` ends a command
// that would wait on the pipe, so the test fails instead of hanging.
TEST_F(Cli, FifoIsRefusedByEveryCommand) {
    BuildDataSet(dir_.path(), kData);
    const std::string fifo = MakeFifo(dir_, "pipe");
    const std::string why = "Is a FIFO (named pipe), not a regular file\n";
    const std::pair<std::string, std::string> cases[] = {
        {"check " + Data() + fifo, "Cannot read the claim file \"" + fifo + "\": " + why},
        {"list " + fifo, "Cannot read the claim file \"" + fifo + "\": " + why},
        {"import-masters " + Data() + fifo, fifo + ": cannot be opened: " + why},
        {"import-indications " + Data() + fifo, fifo + ": cannot be opened: " + why},
    };
    for (const auto& [args, err] : cases) {
        const CliRun r = Exec(args, "timeout 20 ");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err, err) << args;
    }
}

// A file without any patient is no claim file: the summary as always, then the reason on
// standard error and status 2, since 0 would call it clean.
TEST_F(Cli, FilesWithoutPatientsAreNoCleanClaims) {
    BuildDataSet(dir_.path(), kData);
    const char raw[] = "\x00\xFF\x1A\r\nRE\x00,\xFF\xFE,,,\x82\r\x1A";
    const std::string binary(raw, sizeof raw - 1);
    struct Case {
        std::string bytes, out;
        int status;
    };
    const Case cases[] = {
        {"", "0行0人分\n", 2},
        {binary, std::string("3行0人分\n"), 2},
        {"\"0\",\"1\",\"S\",\"111000110\"\r\n\"0\",\"1\",\"S\",\"111000210\"\r\n", "2行0人分\n", 2},
        {"IR,1\r\nGO\r\n", "2行0人分\n", 2},
        {"RE,1,1,42204,\x82", "1行1人分\n ?" + std::string(19, ' ') + "○\n", 0}, // half a name
    };
    for (const auto& c : cases) {
        const std::string file = dir_.write("x.UKE", c.bytes);
        const CliRun r = Exec("check " + Data() + file);
        EXPECT_EQ(r.status, c.status) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.status == 0 ? ""
                                       : "The file \"" + file +
                                             "\" holds no patient: it has no RE record, so it is "
                                             "no claim file\n");
    }
}

// One rule for every command that reads a claim file: one without any patient is no claim file.
TEST_F(Cli, EveryCommandRefusesAFileWithoutPatients) {
    BuildDataSet(dir_.path(), kData);
    const std::string file = dir_.write("x.UKE", "IR,1\r\nGO\r\n");
    const std::string refusal =
        "The file \"" + file + "\" holds no patient: it has no RE record, so it is no claim file\n";
    const std::string auto_ = dir_.file(kAutoStudyFileName);
    const std::vector<std::string> before = RowsOf(auto_, "SELECT * FROM CountIY");
    for (const std::string& args : {"list " + file, "learn " + Data() + file}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err, refusal) << args;
    }
    EXPECT_EQ(RowsOf(auto_, "SELECT * FROM CountIY"), before);
}

// What a script reads must be there whole: output that cannot be written fails the command.
TEST_F(Cli, OutputThatCannotBeWrittenFailsTheCommand) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    BuildDataSet(dir_.path(), kData);
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    for (const std::string& args :
         {"check --csv " + Data() + claim, "list " + claim, "learn " + Data() + claim,
          "learned list " + Data(), "proposals " + Data()}) {
        const CliRun r = Exec(args + " >/dev/full");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("the output could not be written"), std::string::npos)
            << args << ": " << r.err;
    }
}

// Write transactions begin as writers, so a lock another program holds for a while is waited
// for instead of failing at once.
TEST_F(Cli, AWriteWaitsForAnotherProgramsWriteLock) {
    BuildDataSet(dir_.path(), kData);
    const std::string file = dir_.write("in.tsv", "table\tc1\tc2\tc3\nmusi\tm1\tx\n");
    FileDatabase holder(dir_.file(kLearnFileName));
    holder.ExecSQL("BEGIN IMMEDIATE;");
    holder.ExecSQL("INSERT INTO musi VALUES ('held', 'for a while');");
    const Started import = Start("learned import " + Data() + file);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    holder.ExecSQL("COMMIT;");
    const CliRun r = Finish(import);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), "SELECT c1 FROM musi WHERE c1 = 'm1'"),
              std::vector<std::string>{"m1"});
}

// Another program holds data.dll's write lock all through a check: every verdict stands as
// without it, a note says that the link will be stored later, and the next check stores it.
TEST_F(Cli, ALinkAnotherProgramsLockKeepsFromDataDllFailsNothing) {
    BuildDataSet(dir_.path(), kData);
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    const std::string learned = dir_.file(kLearnFileName);
    const std::string links = "SELECT c1 FROM brain WHERE c1 LIKE '62%'";
    // The folder as a check that ran before leaves it, with its indexes.
    const std::string nobody = dir_.write("n.UKE", ClaimBytes("IR,1,13,1\nRE,1,1112,42204,X\n"));
    ASSERT_EQ(Exec("check " + Data() + nobody).status, 0);
    CliRun held, learn;
    {
        FileDatabase holder(learned);
        holder.ExecSQL("BEGIN IMMEDIATE;");
        held = Exec("check " + Data() + claim);
        learn = Exec("learn " + Data() + claim); // the automatic learning derives links too
    }
    EXPECT_TRUE(RowsOf(learned, links).empty());
    EXPECT_EQ(learn.status, 0) << learn.err;
    EXPECT_NE(learn.err.find("Note: 1 link that the automatic learning derived from a drug's "
                             "indication was not stored"),
              std::string::npos)
        << learn.err;
    const CliRun free = Exec("check " + Data() + claim);
    EXPECT_EQ(held.status, free.status);
    EXPECT_EQ(held.out, free.out);
    EXPECT_NE(held.err.find("Note: 1 link that the check derived from a drug's indication was not "
                            "stored, since another program or terminal holds " +
                            learned +
                            ": they counted in this check, and a later check will store them\n"),
              std::string::npos)
        << held.err;
    EXPECT_EQ(free.err, "");
    EXPECT_EQ(RowsOf(learned, links), std::vector<std::string>{"620000001IY-8830052SY"});
}

// A check while another program reads the masters (an automatic-learning pass, say): its
// verdicts stand and its status is theirs; the statistics that could not be made meanwhile are
// skipped with a note naming the file.
TEST_F(Cli, UpkeepThatMeetsAnotherProgramsLockLeavesTheVerdicts) {
    BuildDataSet(dir_.path(), kData);
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    const CliRun alone = Exec("check " + Data() + claim);
    const std::string masters = dir_.file(kMasterFileName);
    FileDatabase reader(masters);
    reader.ExecSQL("DROP TABLE IF EXISTS sqlite_stat1;"); // so that statistics are due
    reader.ExecSQL("BEGIN;");
    reader.GetTable("SELECT count(*) FROM iyakuhin;"); // a read lock, held
    const CliRun r = Exec("check " + Data() + claim);
    reader.ExecSQL("COMMIT;");
    EXPECT_EQ(r.status, alone.status);
    EXPECT_EQ(r.out, alone.out);
    EXPECT_EQ(r.err.rfind("Note: " + masters + ": ANALYZE; skipped: ", 0), 0u) << r.err;
}

// The claim saved as UTF-8 checks exactly as the Shift_JIS one, with a note on standard error.
TEST_F(Cli, Utf8ClaimIsReadConvertedWithANote) {
    BuildDataSet(dir_.path(), kData);
    const CliRun sjis = Exec("check --detail " + Data() + dir_.write("s.UKE", ClaimBytes(kClaim)));
    const std::string utf8 = dir_.write("u.UKE", std::string("\xEF\xBB\xBF") + kClaim);
    const CliRun r = Exec("check --detail " + Data() + utf8);
    EXPECT_EQ(r.status, sjis.status);
    EXPECT_EQ(r.out, sjis.out);
    const std::string note = "Note: \"" + utf8 +
                             "\" is UTF-8, not Shift_JIS as claim files are: it was read "
                             "converted to Shift_JIS\n";
    EXPECT_EQ(r.err, note);
    const CliRun list = Exec("list " + utf8);
    EXPECT_EQ(list.out, "8行2人分\n山田　太郎\n鈴木\n");
    EXPECT_EQ(list.err, note);
}

// A claim whose every patient derives a link of its own from an indication: one write per
// patient, so two runs at once meet each other's locks all along the file.
struct ManyLinks {
    std::string data, claim;
    std::string out; // what a check prints
};

ManyLinks ManyDerivedLinks(int patients) {
    ManyLinks m;
    m.data = "[syoubyoumei]\n8830052 | 腰痛症\n";
    std::string drugs = "[iyakuhin]\n", spine = "[spine]\n";
    m.claim = "IR,1,13,1,1234567,,テスト医院\n";
    for (int i = 1; i <= patients; ++i) {
        const std::string code = std::to_string(620000000 + i);
        drugs += code + " | 薬" + std::to_string(i) + "\n";
        spine += code + " | 腰痛症に\n";
        m.claim += "RE,1,1112,42204,患者" + std::to_string(i) + ",1,3450612,,,,,,," +
                   std::to_string(i) + "\nSY,8830052,4220401,1\nIY,,," + code + ",1,12,7\n";
    }
    m.data += drugs + spine;
    m.claim += "GO\n";
    m.out = std::to_string(3 * patients + 2) + "行" + std::to_string(patients) + "人分\n";
    for (int i = 1; i <= patients; ++i) {
        const std::string name = "患者" + std::to_string(i);
        m.out +=
            std::to_string(i) + " " + name + std::string(20 - Utf8ToSjis(name).size(), ' ') + "○\n";
    }
    return m;
}

TEST_F(Cli, TwoChecksOfOneFolderAtOnceBothSucceedAlike) {
    const ManyLinks m = ManyDerivedLinks(400);
    BuildDataSet(dir_.path(), m.data);
    const std::string args = "check " + Data() + dir_.write("c.UKE", ClaimBytes(m.claim));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round); // the first round derives the links, the later ones only read
        const Started first = Start(args);
        const Started second = Start(args);
        const CliRun a = Finish(first);
        const CliRun b = Finish(second);
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(b.err, "");
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.status, 0);
        // Compared whole but reported briefly: the output is 400 lines.
        EXPECT_TRUE(a.out == m.out) << a.out.substr(0, 200);
        EXPECT_TRUE(b.out == m.out) << b.out.substr(0, 200);
    }
}

// Unsets what would give Qt a display, so that a report is painted offscreen as on a server.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";

const char* const kCleanClaim = "IR,2,13,1,7654321,,国保医院\n"
                                "RE,1,1112,50610,田中,1,3450612,,,,,,,00555\n"
                                "SY,8830052,4220401,1\n"
                                "IY,,,620000001,1,12,7\n";

// A month sent as two files: each file's summary and verdicts in turn, the worst status.
TEST_F(Cli, SeveralFilesAreCheckedInTurnAndTheWorstStatusWins) {
    BuildDataSet(dir_.path(), kData);
    const std::string unbacked = dir_.write("shaho.UKE", ClaimBytes(kClaim));
    const std::string clean = dir_.write("kokuho.UKE", ClaimBytes(kCleanClaim));
    const std::string missing = dir_.file("none.UKE");
    const std::string bothOut = "[file] " + clean +
                                "\n4行1人分\n"
                                "00555 田中                ○\n"
                                "[file] " +
                                unbacked +
                                "\n8行2人分\n"
                                "00123 山田　太郎          ○\n"
                                "9 鈴木                病名もれ\n";
    struct Case {
        std::string files;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {clean, 0, "4行1人分\n00555 田中                ○\n", ""}, // one file: as before
        {clean + " " + unbacked, 1, bothOut, ""},
        {clean + " " + missing + " " + unbacked, 2, bothOut,
         "Cannot read the claim file \"" + missing + "\": No such file or directory\n"},
        {missing + " " + missing, 2, "",
         "Cannot read the claim file \"" + missing + "\": No such file or directory\n" +
             "Cannot read the claim file \"" + missing + "\": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = Exec("check " + Data() + c.files);
        EXPECT_EQ(r.status, c.status) << c.files;
        EXPECT_EQ(r.out, c.out) << c.files;
        EXPECT_EQ(r.err, c.err) << c.files;
    }
}

// The month report as PDF, painted without any display, each file's from a new page.
TEST_F(Cli, ReportIsOnePdfOfEveryFilesUnbackedPatients) {
    SKIP_WITHOUT_CLI_PDF();
    BuildDataSet(dir_.path(), kData);
    const std::string unbacked = dir_.write("shaho.UKE", ClaimBytes(kClaim));
    const std::string clean = dir_.write("kokuho.UKE", ClaimBytes(kCleanClaim));
    const std::string pdf = dir_.file("month.pdf");

    const CliRun plain = Exec("check " + Data() + unbacked + " " + clean);
    const CliRun r =
        Exec("check " + Data() + "--report " + pdf + " " + unbacked + " " + clean, kNoDisplay);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, plain.out); // the verdicts as without the report
    const std::string text = PdfText(pdf);
    const std::vector<std::string> wanted = {
        "病名もれ一覧",       "1 ページ",   "2 ページ",       "ファイル: " + unbacked,
        "ファイル: " + clean, "テスト医院", "国保医院",       "鈴木",
        "傷病名なし",         "胃薬Ｂ",     "追加する病名：", "病名もれの患者はいません。"};
    for (const std::string& expected : wanted)
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("3 ページ"), std::string::npos);
    EXPECT_EQ(text.find("確認できなかったファイル"), std::string::npos); // every file was checked

    const std::string nowhere = dir_.file("gone/month.pdf");
    const CliRun unwritable = Exec("check " + Data() + "--report " + nowhere + " " + unbacked);
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err.rfind("Cannot write \"" + nowhere + "\": ", 0), 0u) << unwritable.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("gone")));
}

// The doctor reads the claim's diseases as written, a code the master lacks in words, and
// writes the disease to add under each item; the other outputs keep the names they had.
TEST_F(Cli, ReportNamesTheDiseasesAndLeavesRoomToWriteTheOneToAdd) {
    SKIP_WITHOUT_CLI_PDF();
    BuildDataSet(dir_.path(), std::string(kData) + "[syuusyokugo]\n8002 | の疑い\n");
    const std::string claim =
        dir_.write("c.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト医院\n"
                                       "RE,1,1112,50610,鈴木,1,4010203,,,,,,,9\n"
                                       "SY,8830052,5060401,1,8002\n"
                                       "IY,,,620009002,1,12,7\n"));
    const std::string pdf = dir_.file("month.pdf");
    const CliRun r = Exec("check " + Data() + "--report " + pdf + " " + claim, kNoDisplay);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string text = PdfText(pdf);
    for (const char* expected :
         {"腰痛症の疑い", "令和06年04月01日", "継続", "マスターにない医薬品（コード 620009002）",
          "12点", "7回", "追加する病名：______"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("医薬品エラー"), std::string::npos) << text;

    const CliRun detail = Exec("check --detail " + Data() + claim);
    EXPECT_NE(detail.out.find("[iy]\n医薬品エラー620009002"), std::string::npos) << detail.out;
    const CliRun csv = Exec("check --csv " + Data() + claim);
    EXPECT_NE(csv.out.find(",IY,620009002,医薬品エラー620009002,12,7,\r\n"), std::string::npos)
        << csv.out;
}

// A month's files where some could not be checked (of another kind, unreadable, failing in
// the check): the report holds the others, its first page saying which were left out and why
// as standard error says it; with none checked there is no report, and one there stays.
TEST_F(Cli, ReportSaysOnItsFirstPageWhichFilesWereNotChecked) {
    SKIP_WITHOUT_CLI_PDF();
    BuildDataSet(dir_.path(), kData);
    const std::string unbacked = dir_.write("shaho.UKE", ClaimBytes(kClaim));
    const std::string dental =
        dir_.write("d.UKE", ClaimBytes("IR,1,13,3,1234567,,テスト歯科\n"
                                       "RE,1,1112,202410,山田,1,19540312,,,,,,,1\n"));
    const std::string missing = dir_.file("none.UKE");
    const std::string empty = dir_.write("e.UKE", ""); // read, then refused by the check
    const std::string pdf = dir_.file("month.pdf");

    const CliRun r = Exec("check " + Data() + "--report " + pdf + " " + dental + " " + unbacked +
                              " " + missing + " " + empty,
                          kNoDisplay);
    EXPECT_EQ(r.status, 2);
    const std::string dentalWhy = "The file \"" + dental + "\" is a dental (歯科) claim file";
    const std::string missingWhy =
        "Cannot read the claim file \"" + missing + "\": No such file or directory";
    const std::string emptyWhy = "\"" + empty + "\" holds no patient";
    for (const std::string& why : {dentalWhy, missingWhy, emptyWhy})
        EXPECT_NE(r.err.find(why), std::string::npos) << why << "\n" << r.err;
    EXPECT_NE(r.err.find("Note: the report \"" + pdf +
                         "\" holds 1 of 4 claim files: its first page names those that were "
                         "not checked\n"),
              std::string::npos)
        << r.err;

    const std::string text = PdfText(pdf);
    // A reason longer than the page is wide goes on on the line under it, wherever the width
    // ends, inside a file's name too (a temporary folder's name is as long as the system makes
    // it): the page's words are compared without their spaces and line ends.
    const auto unspaced = [](std::string s) {
        std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
        return s;
    };
    const std::string firstPage = unspaced(text.substr(0, text.find('\f')));
    std::size_t at = 0;
    for (const std::string& words :
         {std::string("確認できなかったファイル"), std::string("次の 3 件のファイルは"), dental,
          "理由: " + dentalWhy, missing, "理由: " + missingWhy, empty, emptyWhy,
          std::string("鈴木")}) {
        const std::string expected = unspaced(words);
        const std::size_t found = firstPage.find(expected, at);
        EXPECT_NE(found, std::string::npos) << expected << "\n" << firstPage;
        at = found == std::string::npos ? at : found + expected.size();
    }
    EXPECT_EQ(text.find("ファイル: " + dental), std::string::npos); // no report of its own

    const CliRun none =
        Exec("check " + Data() + "--report " + pdf + " " + dental + " " + missing, kNoDisplay);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("Note: the report \"" + pdf +
                            "\" was not written: no claim file was checked\n"),
              std::string::npos)
        << none.err;
    EXPECT_EQ(PdfText(pdf), text);
    const CliRun noData =
        Exec("check --data-dir " + dir_.file("nowhere") + " --report " + pdf + " " + unbacked);
    EXPECT_EQ(noData.status, 2);
    EXPECT_NE(noData.err.find("was not written: no claim file was checked"), std::string::npos)
        << noData.err;
    EXPECT_EQ(PdfText(pdf), text);
}

// Every page of every file says where it comes from: the title, the file, its clinic and the
// day of printing, however many pages the file takes.
TEST_F(Cli, ReportRepeatsItsFilesHeaderOnEveryPage) {
    SKIP_WITHOUT_CLI_PDF();
    BuildDataSet(dir_.path(), kData);
    const auto month = [](const std::string& ir) {
        std::string claim = ir + "\n";
        for (int n = 1; n <= 30; ++n)
            claim += "RE,1,1112,50610,患者" + std::to_string(n) + ",1,4010203,,,,,,," +
                     std::to_string(n) + "\nIY,,,620000002,2,15,3\n";
        return claim;
    };
    const std::string shaho =
        dir_.write("shaho.UKE", ClaimBytes(month("IR,1,13,1,1234567,,テスト医院")));
    const std::string kokuho =
        dir_.write("kokuho.UKE", ClaimBytes(month("IR,2,13,1,7654321,,国保医院")));
    const std::string pdf = dir_.file("month.pdf");
    const auto today = [] {
        const std::time_t now = std::time(nullptr);
        char date[16];
        std::strftime(date, sizeof date, "%Y%m%d", std::localtime(&now));
        return SjisToUtf8(Nengou(date));
    };
    const std::string before = today();
    const CliRun r =
        Exec("check " + Data() + "--report " + pdf + " " + shaho + " " + kokuho, kNoDisplay);
    const std::string after = today();
    EXPECT_EQ(r.status, 1) << r.err;

    std::vector<std::string> pages;
    std::stringstream text(PdfText(pdf));
    for (std::string page; std::getline(text, page, '\f');)
        if (page.find_first_not_of("\n") != std::string::npos)
            pages.push_back(page);
    int shahoPages = 0, kokuhoPages = 0;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const std::string& page = pages[n];
        const bool isShaho = page.find("ファイル: " + shaho) != std::string::npos;
        const bool isKokuho = page.find("ファイル: " + kokuho) != std::string::npos;
        EXPECT_NE(isShaho, isKokuho) << "page " << n + 1 << ":\n" << page;
        (isShaho ? shahoPages : kokuhoPages) += 1;
        for (const std::string& expected :
             {std::string("病名もれ一覧"), std::to_string(n + 1) + " ページ",
              std::string(isShaho ? "医療機関: テスト医院" : "医療機関: 国保医院")})
            EXPECT_NE(page.find(expected), std::string::npos)
                << "page " << n + 1 << ": " << expected << "\n"
                << page;
        EXPECT_TRUE(page.find("印刷日: " + before) != std::string::npos ||
                    page.find("印刷日: " + after) != std::string::npos)
            << "page " << n + 1 << "\n"
            << page;
    }
    EXPECT_GE(shahoPages, 2);
    EXPECT_GE(kokuhoPages, 2);
}

// A month report's pages read back as the doctor reads them: under each page's header, every
// line must belong to a patient (or a section) whose line stands above it on the same page.
struct ReportBlock {
    std::string heading; // the patient's line, its blanks evened out
    int declared = 0;    // "病名もれ N件"
    int items = 0;       // item lines found under it, over every page
    std::vector<int> pages;
    bool startsAtTop = false; // the first thing under its first page's header
};
struct ReadReport {
    std::vector<ReportBlock> blocks;
    std::vector<std::string> problems;
    std::string text; // every page, blanks left out
};

// Whether a name wrapped over lines in its column stands whole in the report's text, where
// `beside` is what its first line has after it (a disease's start and outcome, an item's
// points and count).
bool ReadsWhole(const ReadReport& read, const std::string& name, const std::string& beside) {
    std::string text = read.text;
    for (std::size_t at; (at = text.find(beside)) != std::string::npos;)
        text.erase(at, beside.size());
    std::string unbroken;
    for (char c : name)
        if (c != ' ')
            unbroken += c;
    return text.find(unbroken) != std::string::npos;
}

ReadReport ReadReportPages(const std::vector<std::string>& pages) {
    static const std::regex patient("(.*\\S)\\s+病名もれ (\\d+)件(（続き）)?");
    const auto evened = [](const std::string& line) {
        std::istringstream words(line);
        std::string out;
        for (std::string word; words >> word;)
            out += (out.empty() ? "" : " ") + word;
        return out;
    };
    ReadReport read;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const int page = static_cast<int>(p) + 1;
        std::istringstream lines(pages[p]);
        bool header = true, first = true, inBlock = false;
        for (std::string line; std::getline(lines, line);) {
            const std::string shown = evened(line);
            for (char c : shown)
                if (c != ' ')
                    read.text += c;
            if (header) {
                header = !shown.starts_with("判定:");
                continue;
            }
            if (shown.empty())
                continue;
            std::smatch m;
            if (std::regex_match(shown, m, patient)) {
                const std::string heading = m[1].str() + " 病名もれ " + m[2].str() + "件";
                if (!m[3].matched) {
                    read.blocks.push_back({heading, std::stoi(m[2].str()), 0, {page}, first});
                } else if (read.blocks.empty() || read.blocks.back().heading != heading || !first ||
                           read.blocks.back().pages.back() != page - 1) {
                    read.problems.push_back("page " + std::to_string(page) +
                                            ": a continued patient not at the top of the page "
                                            "after its start: " +
                                            shown);
                } else {
                    read.blocks.back().pages.push_back(page);
                }
                inBlock = true;
            } else if (shown.starts_with("対象外（") ||
                       shown.starts_with("確認できなかったファイル")) {
                inBlock = false;
                first = false;
                continue;
            } else if (first) {
                read.problems.push_back("page " + std::to_string(page) +
                                        " starts with a line of no patient named on it: " + shown);
            } else if (inBlock && (shown.starts_with("SI ") || shown.starts_with("IY ") ||
                                   shown.starts_with("TO "))) {
                ++read.blocks.back().items;
            }
            first = false;
        }
        if (header)
            read.problems.push_back("page " + std::to_string(page) + " has no header");
    }
    return read;
}

// What holds for every month report: no page goes on with a patient it does not name, every
// patient's items are all there under its line, and a patient goes on over a page only where
// it did not fit on a whole one (it starts at the top of its first).
void ExpectPatientsKeptWhole(const ReadReport& read) {
    EXPECT_EQ(read.problems, std::vector<std::string>{});
    for (const ReportBlock& b : read.blocks) {
        EXPECT_EQ(b.items, b.declared) << b.heading;
        if (b.pages.size() > 1) {
            EXPECT_TRUE(b.startsAtTop) << b.heading;
        }
    }
}

// A month of patients with blocks of every size, one longer than a page, and names longer than
// their column: each patient's block stands whole on one page, or, longer than a page, starts
// one and heads each page it goes on to with its line; a long name is read whole.
TEST_F(Cli, ReportKeepsEachPatientWholeOnItsPages) {
    SKIP_WITHOUT_CLI_PDF();
    const std::string longDrug = "ビーエスエスプラス５００眼灌流０．０１８４％　０．４６％２０ｍＬ"
                                 "（院内製剤）";
    BuildDataSet(dir_.path(), std::string(kData) + "[iyakuhin]\n620000003 | " + longDrug + "\n");
    std::string longDisease;
    for (int n = 0; n < 6; ++n)
        longDisease += "寿限無寿限無五劫の擦切";
    longDisease += "の疑い";
    std::string claim = "IR,1,13,1,1234567,,テスト医院\n";
    constexpr int kPatients = 36, kLong = 20, kLongItems = 40;
    for (int p = 1; p <= kPatients; ++p) {
        claim += "RE,1,1112,50610,患者" + std::to_string(p) + ",1,4010203,,,,,,," +
                 std::to_string(p) + "\n";
        if (p % 4 == 0)
            claim += "SY,8830052,5060401,1\n";
        if (p % 7 == 3)
            claim += "SY,0000999,5061001,1,," + longDisease + "\n";
        const int items = p == kLong ? kLongItems : p * 5 % 9 + 1;
        for (int i = 0; i < items; ++i)
            claim += i % 3 == 0   ? "IY,,,620000002,1,15,3\n"
                     : i % 3 == 1 ? "SI,,,1600003" + std::to_string(10 + i) + ",,12,1\n"
                                  : "IY,,,620000003,1,8,1\n";
    }
    const std::string file = dir_.write("month.UKE", ClaimBytes(claim));
    const std::string pdf = dir_.file("month.pdf");
    const CliRun r = Exec("check " + Data() + "--report " + pdf + " " + file, kNoDisplay);
    EXPECT_EQ(r.status, 1) << r.err;

    const ReadReport read = ReadReportPages(PdfPages(pdf));
    ExpectPatientsKeptWhole(read);
    ASSERT_EQ(read.blocks.size(), static_cast<std::size_t>(kPatients));
    for (int p = 1; p <= kPatients; ++p) {
        const ReportBlock& b = read.blocks[static_cast<std::size_t>(p) - 1];
        EXPECT_TRUE(b.heading.starts_with(std::to_string(p) + " 患者" + std::to_string(p) + " "))
            << b.heading;
        // A block of up to 9 items and 2 diseases fits on a page; 40 items do not.
        EXPECT_EQ(b.pages.size() > 1, p == kLong) << b.heading;
    }
    // Wrapped in their column, the names lose nothing at the page's edge.
    EXPECT_TRUE(ReadsWhole(read, "例外コード（" + longDisease + "）", "令和06年10月01日継続"));
    EXPECT_TRUE(ReadsWhole(
        read, "ビーエスエスプラス５００眼灌流０．０１８４％０．４６％２０ｍＬ（院内製剤）",
        "8点1回"));
}

TEST_F(Cli, RealClaimFileIsCheckedWhole) {
    const std::string real = std::string(SORINEL_CORPUS_DIR) + "/claims/RECEIPTC_GAIRAI_SAMPLE.UKE";
    SKIP_WITHOUT_CORPUS(real);
    BuildDataSet(dir_.path(), kData);
    const CliRun r = Exec("check " + Data() + real);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    size_t lines = 0;
    for (char ch : r.out)
        lines += ch == '\n';
    EXPECT_EQ(lines, 76u); // the summary and 75 verdicts
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "636行75人分");
    EXPECT_NE(r.out.find("00697 テスト　汎用" + std::string(8, ' ') + "病名もれ\n"),
              std::string::npos);
}

} // namespace

namespace {

TEST_F(Cli, LearnedDataIsListedExportedAndImported) {
    BuildDataSet(dir_.path(),
                 std::string(kData) + "[brain]\nk2 | 胃薬Ｂ | 胃炎\nk1 | 鎮痛薬Ａ | 腰痛症\n");
    const CliRun list = Exec("learned list " + Data());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "学習済み項目\n胃薬Ｂ--胃炎\n鎮痛薬Ａ--腰痛症\n"
                        "学習不要項目（傷病名不要項目）\n初診料\n");
    EXPECT_EQ(Exec("learned list --encoding cp932 " + Data()).out, Utf8ToSjis(list.out));

    const std::string file = dir_.file("learned.tsv");
    const CliRun exported = Exec("learned export " + Data() + file);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "brain: 2 rows, musi: 1 rows written to " + file + "\n");

    const TempDir other;
    BuildDataSet(other.path(), "[musi]\n111000110SI- | 初診料\n");
    const CliRun imported = Exec("learned import --data-dir " + other.path().string() + " " + file);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "brain: added 2, already there 0\nmusi: added 0, already there 1\n");
    EXPECT_EQ(Exec("learned list --data-dir " + other.path().string()).out, list.out);
}

TEST_F(Cli, LearnedCommandsRefuseWhatTheyCannotUse) {
    const CliRun noData = Exec("learned list " + Data());
    EXPECT_EQ(noData.status, 2);
    EXPECT_EQ(noData.err, "The data directory \"" + dir_.path().string() +
                              "\" has no data.dll: \"sorinel-cli init\" makes the missing files, "
                              "\"sorinel-cli import-masters FILE...\" fills the masters\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kLearnFileName));

    BuildDataSet(dir_.path(), kData);
    const std::string bad = dir_.write("bad.tsv", "table\tc1\tc2\tc3\nmusi\tx\n");
    const CliRun refused = Exec("learned import " + Data() + bad);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, bad + ": line 2: 2 fields, a musi row has 3\n");
    for (const std::string& args :
         std::vector<std::string>{"learned", "learned remove", "learned export " + Data(),
                                  "learned list " + Data() + "extra"}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
}

} // namespace

namespace {

// Two claims meet 胃薬Ｂ unbacked with 腰痛症, one with 胃炎 as well.
const char* const kLearnClaim = "IR\n"
                                "RE,1,1,42204,甲\nSY,8830052\nIY,,,620000002\n"
                                "RE,1,1,42204,乙\nSY,8830052\nSY,1000002\nIY,,,620000002\n"
                                "GO\n";

TEST_F(Cli, LearnThenWorkThroughTheProposals) {
    BuildDataSet(dir_.path(), std::string(kData) + "[syoubyoumei]\n1000002 | 胃炎\n");
    const std::string claim = dir_.write("learn.UKE", ClaimBytes(kLearnClaim));
    const CliRun learn = Exec("learn " + Data() + claim);
    EXPECT_EQ(learn.status, 0) << learn.err;
    EXPECT_EQ(learn.out, "胃薬Ｂ\n腰痛症 - 125\t0\t2人・1か月\n胃炎 - 25\t0\t1人・1か月\n");
    // The same month again is said and counts nothing; --again counts it once more.
    const CliRun repeat = Exec("learn --encoding cp932 " + Data() + claim);
    EXPECT_EQ(repeat.status, 0) << repeat.err;
    EXPECT_EQ(repeat.out,
              Utf8ToSjis("胃薬Ｂ\n腰痛症 - 125\t0\t2人・1か月\n胃炎 - 25\t0\t1人・1か月\n"));
    EXPECT_EQ(repeat.err.rfind(claim + ": already counted on ", 0), 0u) << repeat.err;
    EXPECT_NE(repeat.err.find("(as learn.UKE)"), std::string::npos) << repeat.err;
    EXPECT_EQ(Exec("learn --again --encoding cp932 " + Data() + claim).out,
              Utf8ToSjis("胃薬Ｂ\n腰痛症 - 250\t0\t4人・2か月\n胃炎 - 50\t0\t2人・2か月\n"));

    const std::string twice = "胃薬Ｂ\n腰痛症 - 250\t0\t4人・2か月\n胃炎 - 50\t0\t2人・2か月\n";
    EXPECT_EQ(Exec("proposals " + Data()).out, twice);
    // Nothing selected, computed or given: refused, and nothing changes.
    const std::string statistics = ReadWholeFile(dir_.file(kAutoStudyFileName)),
                      learned = ReadWholeFile(dir_.file(kLearnFileName));
    for (const char* lines : {"", "--lines \"\" "}) {
        const CliRun none = Exec(std::string("proposals --register ") + lines + Data());
        EXPECT_EQ(none.status, 2) << lines;
        EXPECT_EQ(none.out, "") << lines;
        EXPECT_EQ(none.err,
                  "no line of the proposal is selected: nothing was registered, and the item is "
                  "still proposed; --lines N,N,... chooses lines (counted from 0), --skip goes on "
                  "to the next item\n")
            << lines;
        EXPECT_EQ(ReadWholeFile(dir_.file(kAutoStudyFileName)), statistics) << lines;
        EXPECT_EQ(ReadWholeFile(dir_.file(kLearnFileName)), learned) << lines;
    }
    EXPECT_EQ(Exec("proposals " + Data()).out, twice);
    const CliRun registered = Exec("proposals --register --lines 1 " + Data());
    EXPECT_EQ(registered.status, 0) << registered.err;
    EXPECT_EQ(registered.out, "自動学習終了\n");
    FileDatabase learnDb(dir_.file(kLearnFileName));
    EXPECT_EQ(learnDb.GetTable("SELECT c1 FROM brain").FieldAsString(0), "620000002IY-1000002SY");

    Exec("learn --again " + Data() + claim);
    EXPECT_EQ(Exec("proposals --skip " + Data()).out, "自動学習終了\n");
    Exec("learn --again " + Data() + claim);
    EXPECT_EQ(Exec("proposals --reset " + Data()).out, "データなし\n");
    EXPECT_EQ(Exec("proposals " + Data()).out, "自動学習終了\n");
}

// --kinds chooses what learn gathers; without it drugs alone, as before. A mistyped choice
// counts nothing.
TEST_F(Cli, LearnGathersTheKindsAskedFor) {
    BuildDataSet(dir_.path(), std::string(kData) + "[syoubyoumei]\n1000002 | 胃炎\n"
                                                   "[sinryoukoui]\n112000001 | 処置Ｐ\n");
    const std::string claim =
        dir_.write("kinds.UKE", ClaimBytes("IR\n"
                                           "RE,1,1,42204,甲\nSY,8830052\nSI,,,112000001\n"
                                           "SI,,,112000001\nSI,,,111000110\nIY,,,620000002\n"
                                           "RE,1,1,42204,乙\nSY,8830052\nSY,1000002\n"
                                           "SI,,,112000001\nIY,,,620000002\n"
                                           "GO\n"));
    const std::string statistics = ReadWholeFile(dir_.file(kAutoStudyFileName));
    const struct {
        std::string args, error;
    } wrong[] = {
        {"--kinds drug", "--kinds: unknown kind \"drug\""},
        {"--kinds drugs,", "--kinds: a kind is missing in \"drugs,\""},
        {"--kinds drugs,drugs", "--kinds: \"drugs\" is named twice"},
        {"--kinds drugs --kinds procedures", "--kinds is given twice"},
    };
    for (const auto& w : wrong) {
        const CliRun r = Exec("learn " + w.args + " " + Data() + claim);
        EXPECT_EQ(r.status, 2) << w.args;
        EXPECT_NE(r.err.find(w.error), std::string::npos) << w.args << "\n" << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << w.args;
    }
    for (const std::string& args :
         {"learn " + Data() + claim + " --kinds", "proposals --kinds drugs " + Data()}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
    EXPECT_EQ(ReadWholeFile(dir_.file(kAutoStudyFileName)), statistics);

    const CliRun procedures = Exec("learn --kinds procedures " + Data() + claim);
    EXPECT_EQ(procedures.status, 0) << procedures.err;
    EXPECT_EQ(procedures.out,
              "［診療行為］処置Ｐ\n腰痛症 - 225\t0\t2人・1か月\n胃炎 - 25\t0\t1人・1か月\n");
    // The drugs of the same month are counted now; its procedures were.
    const CliRun both = Exec("learn --kinds drugs,procedures " + Data() + claim);
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.err.rfind(claim + ": already counted on ", 0), 0u) << both.err;
    EXPECT_EQ(both.out, procedures.out);
    // What drugs alone would have given.
    EXPECT_EQ(Exec("proposals --skip " + Data()).out,
              "胃薬Ｂ\n腰痛症 - 125\t0\t2人・1か月\n胃炎 - 25\t0\t1人・1か月\n");
}

// Every command starts and ends by one rule: a start that fails is said naming the file, and
// the end then writes no statistics and compacts nothing.
TEST_F(Cli, AFailedStartIsSaidByEveryCommandAndLeavesEveryFileAsItWas) {
    BuildDataSet(dir_.path(), kData);
    {
        // The tables are there; the index of the drug codes cannot be made.
        FileDatabase indication(dir_.file(kIndicationFileName));
        indication.ExecSQL("DROP TABLE spine;");
        indication.ExecSQL("CREATE TABLE spine (code INTEGER, kounou TEXT);");
        // Free pages that a VACUUM would take away.
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO musi SELECT 'pad', printf('%.500c', 'x') FROM "
                      "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 200) SELECT i FROM n);");
        learn.ExecSQL("DELETE FROM musi WHERE c1 = 'pad';");
    }
    const auto untouched = [&](const char* name) {
        FileDatabase db(dir_.file(name));
        return !db.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1';") &&
               db.GetTable("PRAGMA freelist_count;").FieldAsString(0) != "0";
    };
    ASSERT_TRUE(untouched(kLearnFileName));
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    for (const std::string& args :
         {"check " + Data() + claim, "learn " + Data() + claim, "proposals " + Data()}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, dir_.file(kIndicationFileName) +
                             ": Error executing SQL \"CREATE INDEX IF NOT EXISTS spine_index on "
                             "spine (iyakuhincode);\" : no such column: iyakuhincode\n")
            << args;
        FileDatabase master(dir_.file(kMasterFileName));
        EXPECT_FALSE(master.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1';"))
            << args;
        EXPECT_TRUE(untouched(kLearnFileName)) << args; // neither analysed nor compacted
    }
}

// A file of another kind of claims is refused before any work, naming its kind: nothing is
// checked, learned or written, the data files' upkeep included.
TEST_F(Cli, ADentalFileIsRefusedAndNothingIsWritten) {
    BuildDataSet(dir_.path(), kData);
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO musi SELECT 'pad', printf('%.500c', 'x') FROM "
                      "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 200) SELECT i FROM n);");
        learn.ExecSQL("DELETE FROM musi WHERE c1 = 'pad';");
    }
    const auto bytes = [&] {
        std::string all;
        for (const char* name :
             {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName}) {
            std::ifstream in(dir_.file(name), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    };
    const std::string before = bytes();
    // Its items are in records the check does not read: checked, every patient would be "○".
    const std::string claim =
        dir_.write("d.UKE", ClaimBytes("IR,1,13,3,1234567,,テスト歯科\n"
                                       "RE,1,1112,202410,山田,1,19540312,,,,,,,1\n"
                                       "HO,06130000,,,1,1175\nHS,1,2500013,20241001\n"
                                       "SS,,,302000110,,1175,1\nGO\n"));
    for (const std::string& args :
         {"check " + Data() + claim, "check --csv " + Data() + claim, "learn " + Data() + claim}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, "The file \"" + claim +
                             "\" is a dental (歯科) claim file (fee table 3 in its IR record): "
                             "only medical (医科) claim files are checked, so nothing was done\n")
            << args;
        EXPECT_EQ(bytes(), before) << args;
    }
}

// A patient whose claim holds records that the check does not read and that may carry points is
// never "○": "対象外", counted apart, noted, and no "病名もれ" for the exit status.
TEST_F(Cli, PatientsTheCheckCannotJudgeAreNotChecked) {
    BuildDataSet(dir_.path(), kData);
    const std::string claim =
        dir_.write("c.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト病院\n"
                                       "RE,1,1112,42204,山田,1,3450612,,,,,,,1\n"
                                       "SY,8830052\nSI,,,111000110,,270,1\n"
                                       "RE,1,1112,42204,鈴木,1,3450612,,,,,,,2\n"
                                       "BU,1\nSY,8830052\nCD,1,2,3\nGT,1,2,3,12000\nCD,4\n"
                                       "RE,1,1112,42204,佐藤,1,3450612,,,,,,,3\n"
                                       "SY,8830052\nIY,,,620000002,1,,\nSJ,1\nGO\n"));
    const CliRun r = Exec("check " + Data() + claim);
    EXPECT_EQ(r.out, "15行3人分\n"
                     "1 山田                ○\n"
                     "2 鈴木                対象外\n"
                     "3 佐藤                病名もれ\n");
    EXPECT_EQ(r.err, "Note: 1 patient was not checked (対象外): the claim holds records that the "
                     "check does not read and that may carry points (BU, CD, GT)\n");
    EXPECT_EQ(r.status, 1); // 佐藤's drug
    const CliRun csv = Exec("check --csv " + Data() + claim);
    EXPECT_EQ(csv.out, "\xEF\xBB\xBF"
                       "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n"
                       "1,山田,○,,,,,,\r\n"
                       "2,鈴木,対象外,BU CD GT,,,,,\r\n"
                       "3,佐藤,病名もれ,IY,620000002,胃薬Ｂ,,,\r\n");

    // Without the "病名もれ" patient the check says no "病名もれ".
    const std::string judged =
        dir_.write("j.UKE", ClaimBytes("IR,1,13,1\nRE,1,1112,42204,鈴木,1,3450612,,,,,,,2\nCD,1\n"
                                       "RE,1,1112,42204,佐藤,1,3450612,,,,,,,3\nSS,1\nGO\n"));
    const CliRun notChecked = Exec("check " + Data() + judged);
    EXPECT_EQ(notChecked.status, 0);
    EXPECT_EQ(notChecked.out,
              "6行2人分\n2 鈴木                対象外\n3 佐藤                対象外\n");
    EXPECT_EQ(notChecked.err, "Note: 2 patients were not checked (対象外): their claims hold "
                              "records that the check does not read and that may carry points "
                              "(CD, SS)\n");
}

// A record whose type is written wrongly may be an item with points that the check cannot see:
// its patient is "対象外" too, and the type is shown as written, quoted, wherever it is said.
// An empty line and the end-of-file byte are no records.
TEST_F(Cli, ATypeWrittenWronglyIsNotCheckedAndShownAsWritten) {
    BuildDataSet(dir_.path(), kData);
    const std::string claim =
        dir_.write("c.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト病院\n"
                                       "RE,1,1112,42204,山田,1,3450612,,,,,,,1\n"
                                       "SY,8830052\nsi,,,160000310,,12100,1\n"
                                       "RE,1,1112,42204,鈴木,1,3450612,,,,,,,2\n"
                                       "SY,8830052\n SI,,,160000310,,12100,1\n"
                                       ",,,160000310,,12100,1\n"
                                       "RE,1,1112,42204,佐藤,1,3450612,,,,,,,3\n"
                                       "SY,8830052\n\nSI,,,111000110,,270,1\nGO\n\x1A"));
    const CliRun r = Exec("check " + Data() + claim);
    EXPECT_EQ(r.out, "14行3人分\n"
                     "1 山田                対象外\n"
                     "2 鈴木                対象外\n"
                     "3 佐藤                ○\n");
    EXPECT_EQ(r.err, "Note: 2 patients were not checked (対象外): their claims hold records that "
                     "the check does not read and that may carry points (\"si\", \" SI\", \"\")\n");
    EXPECT_EQ(r.status, 0);
    const CliRun csv = Exec("check --csv " + Data() + claim);
    EXPECT_EQ(csv.out, "\xEF\xBB\xBF"
                       "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n"
                       "1,山田,対象外,\"\"\"si\"\"\",,,,,\r\n"
                       "2,鈴木,対象外,\"\"\" SI\"\" \"\"\"\"\",,,,,\r\n"
                       "3,佐藤,○,,,,,,\r\n");
}

// A folder moved by init and a learned-data import has masters without rows: the check says so
// instead of showing every item as an error without a word.
TEST_F(Cli, EmptyMastersAreSaidAtTheStart) {
    EXPECT_EQ(Exec("init " + Data()).status, 0);
    const CliRun r = Exec("check " + Data() + dir_.write("c.UKE", ClaimBytes(kClaim)));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Note: the code masters in " + dir_.file(kMasterFileName) +
                         " hold no rows: every item shows as \"...エラー\" with its code until "
                         "\"sorinel-cli import-masters FILE...\" imports the official master "
                         "files\n");
    BuildDataSet(dir_.path() / "full", kData);
    EXPECT_EQ(
        Exec("check --data-dir " + (dir_.path() / "full").string() + " " + dir_.file("c.UKE")).err,
        "");
}

TEST_F(Cli, LearningCommandsRefuseWhatTheyCannotUse) {
    BuildDataSet(dir_.path(), kData);
    std::filesystem::remove(dir_.path() / kAutoStudyFileName);
    const CliRun missing = Exec("proposals " + Data());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "The data directory \"" + dir_.path().string() +
                               "\" has no AutoStudy.SQ3: \"sorinel-cli init\" makes the missing "
                               "files, \"sorinel-cli import-masters FILE...\" fills the masters\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kAutoStudyFileName));

    BuildDataSet(dir_.path() / "full", std::string(kData) + "[syoubyoumei]\n1000002 | 胃炎\n");
    const std::string full = "--data-dir " + (dir_.path() / "full").string() + " ";
    Exec("learn " + full + dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    const CliRun beyond = Exec("proposals --register --lines 0,5 " + full);
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err, "--lines: the proposal has no line 5 (it has 2)\n");
    EXPECT_EQ(Exec("proposals " + full).out,
              "胃薬Ｂ\n腰痛症 - 125\t0\t2人・1か月\n胃炎 - 25\t0\t1人・1か月\n");
    for (const std::string& args : std::vector<std::string>{
             "learn " + full, "proposals --lines 1 " + full, "proposals --skip --reset " + full,
             "proposals --register --lines 1,x " + full}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
}

} // namespace

namespace {

// The official masters and the sample month, where the project's corpus is beside it.
struct RealMonth {
    std::filesystem::path corpus = SORINEL_CORPUS_DIR;
    std::filesystem::path masters = corpus / "masters";
    std::filesystem::path claim = corpus / "claims" / "RECEIPTC_GAIRAI_SAMPLE.UKE";
};

// From an empty folder to a month's check with the official files, as the README says.
TEST_F(Cli, FromNothingToARealCheck) {
    const RealMonth real;
    SKIP_WITHOUT_CORPUS(real.masters, real.claim);
    const auto& masters = real.masters;
    const auto& claim = real.claim;
    const std::string data = "--data-dir " + (dir_.path() / "data").string() + " ";

    const CliRun init = Exec("init " + data);
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_NE(init.out.find("made data.dll: brain, musi\n"), std::string::npos) << init.out;
    const CliRun imported = Exec(
        "import-masters " + data + (masters / "y_ALL20240321.csv").string() + " " +
        (masters / "s_ALL20240531.csv").string() + " " + (masters / "b_20240601.txt").string() +
        " " + (masters / "t_ALL20240315.csv").string());
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("sinryoukoui (procedures): before 0, inserted 10133"),
              std::string::npos)
        << imported.out;

    const CliRun before = Exec("check " + data + claim.string());
    EXPECT_EQ(before.status, 1) << before.err;
    const CliRun exempted = Exec("exempt-basic-fees " + data);
    EXPECT_EQ(exempted.out, "exempted 2142 basic fees (section A of the procedure master) that "
                            "were not exempt yet\n");
    EXPECT_EQ(Exec("exempt-basic-fees " + data).out.substr(0, 10), "exempted 0");
    // Basic fees back nothing on their own any more: fewer patients lack a disease name.
    const CliRun after = Exec("check " + data + claim.string());
    const auto unbacked = [](const std::string& out) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = out.find("病名もれ\n", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_LT(unbacked(after.out), unbacked(before.out));
    EXPECT_EQ(after.out.substr(0, after.out.find('\n')), "636行75人分");

    // The common fees too: fewer still; taken back, the basic fees alone again.
    EXPECT_EQ(unbacked(after.out), 74u);
    EXPECT_EQ(Exec("exempt-common-fees " + data).out,
              "exempted 63 common fees (the sections listed under --help) that were not exempt "
              "yet\n");
    EXPECT_EQ(unbacked(Exec("check " + data + claim.string()).out), 71u);
    EXPECT_EQ(Exec("learned groups " + data).out, "basic-fees\t2142 exemptions\t基本診療料\n"
                                                  "common-fees\t63 exemptions\t病名不要の算定料\n");
    EXPECT_EQ(Exec("exempt-common-fees --remove " + data).out,
              "removed 63 common fees (the sections listed under --help) that the group had "
              "exempted; the exemptions stored otherwise stay\n");
    EXPECT_EQ(Exec("check " + data + claim.string()).out, after.out);
    EXPECT_EQ(Exec("learned groups " + data).out, "basic-fees\t2142 exemptions\t基本診療料\n");
}

// The real month with the official masters: every patient's block whole on its pages, the
// long uncoded disease read to its end.
TEST_F(Cli, RealMonthsReportKeepsEachPatientWhole) {
    const RealMonth real;
    SKIP_WITHOUT_CORPUS(real.masters, real.claim);
    SKIP_WITHOUT_CLI_PDF();
    const std::string data = "--data-dir " + (dir_.path() / "data").string() + " ";
    ASSERT_EQ(Exec("import-masters " + data + (real.masters / "y_ALL20240321.csv").string() + " " +
                   (real.masters / "s_ALL20240531.csv").string() + " " +
                   (real.masters / "b_20240601.txt").string())
                  .status,
              0);
    const std::string pdf = dir_.file("month.pdf");
    const CliRun r =
        Exec("check " + data + "--report " + pdf + " " + real.claim.string(), kNoDisplay);
    EXPECT_EQ(r.status, 1) << r.err;
    const ReadReport read = ReadReportPages(PdfPages(pdf));
    ExpectPatientsKeptWhole(read);
    EXPECT_EQ(read.blocks.size(), 75u);
    EXPECT_TRUE(
        ReadsWhole(read,
                   "例外コード（寿限無寿限無五劫の擦切海砂利水魚の水行末雲来末風来末食う寝る"
                   "ところに住むところ藪小路のぶら小路パイポパイポパイポのシューリンガン"
                   "シューリンガンのグーリンダイグーリンダイのポンポコピーのポンポコナーの"
                   "長久命の長助の疑い）",
                   "令和03年09月09日継続"));
}

// Every group at once and the additions rule on the real month: the item lines the CSV lists
// as unbacked, with the rule and without it, and every group taken back at once.
TEST_F(Cli, EveryGroupAndTheAdditionsRuleOnTheRealMonth) {
    const RealMonth real;
    SKIP_WITHOUT_CORPUS(real.masters, real.claim);
    const auto& masters = real.masters;
    const auto& claim = real.claim;
    const std::string data = "--data-dir " + (dir_.path() / "data").string() + " ";
    ASSERT_EQ(Exec("import-masters " + data + (masters / "y_ALL20240321.csv").string() + " " +
                   (masters / "s_ALL20240531.csv").string() + " " +
                   (masters / "b_20240601.txt").string())
                  .status,
              0);
    const auto unbackedLines = [&](const std::string& options) {
        const CliRun r = Exec("check --csv " + data + options + claim.string());
        std::size_t lines = 0, marked = 0;
        for (std::size_t at = 0; (at = r.out.find(",病名もれ,", at)) != std::string::npos; ++at) {
            ++lines;
            const std::size_t end = r.out.find('\n', at);
            marked += r.out.substr(at, end - at).find("（基本項目に従う）") != std::string::npos;
        }
        return std::pair{lines, marked};
    };
    // Nothing backs a base yet: the additions are marked, and unbacked all the same.
    EXPECT_EQ(unbackedLines(""), (std::pair<std::size_t, std::size_t>{352, 19}));
    EXPECT_EQ(unbackedLines("--no-additions-rule "), (std::pair<std::size_t, std::size_t>{352, 0}));

    const CliRun all = Exec("exempt-all-groups " + data);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "exempted 2142 basic-fees\nexempted 63 common-fees\nexempted 19 "
                       "injection-fees\nexempted 44 imaging-fees\nexempted 56 inclusive-fees\n"
                       "every group applied\n");
    EXPECT_EQ(unbackedLines("--no-additions-rule ").first, 165u);
    // 00948's 幼児加算 is charged in one unit with 単純撮影, which nothing backs: it follows that
    // base, not the 写真診断 the imaging group exempts.
    EXPECT_EQ(unbackedLines("").first, 164u);
    EXPECT_EQ(Exec("exempt-all-groups --remove " + data).out,
              "removed 2142 basic-fees\nremoved 63 common-fees\nremoved 19 injection-fees\n"
              "removed 44 imaging-fees\nremoved 56 inclusive-fees\nevery group taken back; the "
              "exemptions stored otherwise stay\n");
    EXPECT_EQ(unbackedLines("--no-additions-rule ").first, 352u);
    for (const std::string& args :
         {"list --no-additions-rule " + claim.string(), "exempt-all-groups --detail " + data}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("unknown option"), std::string::npos) << args << r.err;
    }
}

// A procedure master's import says on standard error which groups are not applied yet and the
// command that applies them; standard output holds the counts as before. Nothing is said after
// another master, once every group is applied, or for a master that places no fee in a section.
TEST_F(Cli, ImportingTheProceduresNotesTheGroupsNotAppliedYet) {
    const std::string procedures = dir_.write("s.csv", Utf8ToSjis(ProcedureOfEachGroup()));
    const std::string drugs =
        dir_.write("y.csv", Utf8ToSjis("\"0\",\"Y\",\"620000001\",\"3\",\"鎮痛薬Ａ\"\r\n"));
    const std::string data = "--data-dir " + (dir_.path() / "data").string() + " ";
    const std::string note =
        "Note: the fees that need no disease (初診料, 再診料, 処方箋料, ...) show as \"病名もれ\" "
        "until they are exempt: \"sorinel-cli exempt-all-groups\" exempts them by groups (not "
        "applied yet: ";
    // What runs before the import, the file imported, the last line of standard output (the
    // counts, as before), standard error.
    struct Step {
        std::string before, file, counts, err;
    };
    const std::string procedureCounts =
        "sinryoukoui (procedures): before 5, inserted 0, updated 5, deleted 0, after 5\n";
    const Step steps[] = {
        {"", drugs, "iyakuhin (drugs): before 0, inserted 1, updated 0, deleted 0, after 1\n", ""},
        {"", procedures,
         "sinryoukoui (procedures): before 0, inserted 5, updated 0, deleted 0, after 5\n",
         note + "basic-fees, common-fees, injection-fees, imaging-fees, inclusive-fees)\n"},
        {"exempt-basic-fees ", procedures, procedureCounts,
         note + "common-fees, injection-fees, imaging-fees, inclusive-fees)\n"},
        {"exempt-all-groups ", procedures, procedureCounts, ""},
    };
    for (const Step& step : steps) {
        if (!step.before.empty()) {
            ASSERT_EQ(Exec(step.before + data).status, 0) << step.before;
        }
        const CliRun r = Exec("import-masters " + data + step.file);
        EXPECT_EQ(r.status, 0) << step.before << step.file;
        EXPECT_TRUE(r.out.ends_with(step.counts)) << r.out;
        EXPECT_EQ(r.err, step.err) << step.before << step.file;
    }
    const std::string other =
        dir_.write("other.csv", Utf8ToSjis("\"0\",\"S\",\"111000110\",\"3\",\"初診料\",\"x\"\r\n"));
    const CliRun r = Exec("import-masters --data-dir " + dir_.file("fresh") + " " + other);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// What the clerk exempted herself stays when a group goes; the listing shows the groups'
// exemptions under their heading, after hers.
TEST_F(Cli, GroupsAreListedAndTakenBackWithoutTheClerksOwn) {
    BuildDataSet(dir_.path(), kData); // 初診料 exempt by the clerk
    {
        FileDatabase masters(dir_.file(kMasterFileName));
        for (const char* column : {"c85", "c92", "c93", "c94"})
            masters.ExecSQL(std::string("ALTER TABLE sinryoukoui ADD COLUMN ") + column + " TEXT;");
        masters.ExecSQL("UPDATE sinryoukoui SET c85 = 'A';");
        masters.ExecSQL(
            "INSERT INTO sinryoukoui (c3, c5, c85) VALUES ('112007410', '再診料', 'A');");
    }
    EXPECT_EQ(Exec("learned groups " + Data()).out, "no exemption group is applied\n");
    EXPECT_EQ(Exec("exempt-basic-fees " + Data()).out.substr(0, 11), "exempted 1 ");
    EXPECT_EQ(
        Exec("learned list " + Data()).out,
        "学習済み項目\n学習不要項目（傷病名不要項目）\n初診料\n基本診療料（1件）\n  再診料\n");
    EXPECT_EQ(Exec("exempt-basic-fees --remove " + Data()).out.substr(0, 10), "removed 1 ");
    EXPECT_EQ(Exec("learned list " + Data()).out,
              "学習済み項目\n学習不要項目（傷病名不要項目）\n初診料\n");
    for (const std::string& args : std::vector<std::string>{
             "check --remove " + Data() + "x.UKE", "exempt-common-fees " + Data() + "extra",
             "learned groups " + Data() + "extra"}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
}

// A file that is there but no data file of this program is refused before any work: nothing
// of any file is written, not even an index.
TEST_F(Cli, FilesWithoutTheirTablesAreRefusedAndNothingIsWritten) {
    BuildDataSet(dir_.path(), kData);
    dir_.write(kLearnFileName, "");
    const auto bytes = [&](const char* name) {
        std::ifstream in(dir_.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string masters = bytes(kMasterFileName);
    for (const std::string& args : std::vector<std::string>{
             "check " + Data() + dir_.write("c.UKE", ClaimBytes(kClaim)), "learned list " + Data(),
             "proposals " + Data(), "exempt-basic-fees " + Data(),
             "exempt-common-fees --remove " + Data(), "learned groups " + Data()}) {
        const CliRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err, dir_.file(kLearnFileName) +
                             ": the table brain is missing; it is no data file of this program: "
                             "move it away, then \"sorinel-cli init\" makes an empty one\n")
            << args;
    }
    EXPECT_EQ(bytes(kLearnFileName), "");
    EXPECT_TRUE(bytes(kMasterFileName) == masters);
    // init makes only what is missing, so the empty file stays, and is said to be unusable.
    const CliRun init = Exec("init " + Data());
    EXPECT_EQ(init.status, 2);
    EXPECT_NE(init.err.find("the table brain is missing"), std::string::npos);
    EXPECT_EQ(bytes(kLearnFileName), "");
}

} // namespace

namespace {

// A server address that the server's client library cannot read, wherever it is set, is refused
// before anything is opened: exit 2, naming where it was set, never the password.
TEST_F(Cli, AServerAddressThatCannotBeReadIsRefusedNamingWhereItWasSet) {
    BuildDataSet(dir_.path(), kData);
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    const std::filesystem::path config = dir_.path() / "config";
    std::filesystem::create_directories(config / "sorinel");
    const std::string conf = (config / "sorinel" / "sorinel.conf").string();
    for (const std::string address : {
             "postgresql://clerk:hunter2@127.0.0.1/sorinel?bogus=1",
             "postgresql://clerk:hunter2@127.0.0.1/sorinel?sslmode",
             "postgres://%zz:hunter2@host/db",
             "postgresql://clerk:hunter2@[::1:5432/sil",
             "postgresql://clerk:hunter2@127.0.0.1:notaport/sorinel",
             "postgresql://clerk:hunter2@127.0.0.1/sorinel?sslmode=bogus",
         }) {
        std::ofstream(conf) << "Server=" << address << "\n";
        const struct {
            std::string options, prefix, where;
        } runs[] = {
            {"--server '" + address + "' ", "", "--server"},
            {"", "SORINEL_SERVER='" + address + "' ", "SORINEL_SERVER"},
            {"", "SORINEL_SERVER= XDG_CONFIG_HOME=" + config.string() + " ", conf + " (Server=)"},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(address + " in " + run.where);
            for (const std::string command : {"check ", "month-items ", "learn "}) {
                const CliRun r = Exec(command + Data() + run.options + claim, run.prefix);
                EXPECT_EQ(r.status, 2);
                EXPECT_EQ(r.out, "");
                EXPECT_NE(
                    r.err.find("The server set in " + run.where + " is no PostgreSQL address: "),
                    std::string::npos)
                    << r.err;
                EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
            }
        }
    }
}

// Every command that decides "backed" takes the rules of the run alike: on by default, off by
// its switch or by the settings file. 胃薬Ｂ is linked to 腰痛症, which the claim names as
// suspected only.
TEST_F(Cli, CheckMonthItemsAndLearnTakeTheRulesOfTheRun) {
    const std::string data = std::string(kData) +
                             "[syuusyokugo]\n8002 | の疑い\n"
                             "[brain]\n620000002IY-8830052SY | 胃薬Ｂ | 腰痛症\n";
    const std::string claim =
        dir_.write("month.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト医院\n"
                                           "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                                           "SY,8830052,4220401,1,8002\n"
                                           "IY,21,1,620000002,1,12,7\n"));
    const std::filesystem::path config = dir_.path() / "config";
    std::filesystem::create_directories(config / "sorinel");
    std::ofstream(config / "sorinel" / "sorinel.conf") << "SuspectedRule=off\n";
    const std::string offBySetting = "XDG_CONFIG_HOME=" + config.string() + " ";
    const struct {
        const char* what;
        std::string options, prefix;
        bool backed;
    } runs[] = {
        {"by default", "", "", false},
        {"switched off", "--no-suspected-rule ", "", true},
        {"set off", "", offBySetting, true},
        {"the other rule switched off", "--no-additions-rule ", "", false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        std::filesystem::remove_all(dir_.path() / "data");
        BuildDataSet(dir_.path() / "data", data);
        const std::string folder = "--data-dir " + (dir_.path() / "data").string() + " ";
        const CliRun check = Exec("check " + folder + run.options + claim, run.prefix);
        EXPECT_EQ(check.status, run.backed ? 0 : 1) << check.err;
        const CliRun items = Exec("month-items " + folder + run.options + claim, run.prefix);
        EXPECT_EQ(items.out.find("620000002") == std::string::npos, run.backed) << items.out;
        const CliRun learn = Exec("learn " + folder + run.options + claim, run.prefix);
        EXPECT_EQ(learn.status, 0) << learn.err;
        // Scored when unbacked; not proposed all the same, as the link is stored already.
        EXPECT_EQ(RowsOf(dir_.path() / "data" / kAutoStudyFileName, "SELECT c1 FROM Auto"),
                  run.backed ? std::vector<std::string>{}
                             : std::vector<std::string>{"620000002IY-8830052SY"});
    }
}

// The same-drug rule by switch and setting alike: 胃薬Ｂ shares 鎮痛薬Ａ's general-name code, and
// 鎮痛薬Ａ is linked to 腰痛症. The learning pass scores 胃薬Ｂ under its own code when the rule
// is off.
TEST_F(Cli, TheSameDrugRuleIsOnUnlessSwitchedOrSetOff) {
    const std::string claim = dir_.write("month.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト医院\n"
                                                                 "RE,1,1112,42204,一,1,3450612\n"
                                                                 "SY,8830052,4220401,1\n"
                                                                 "IY,21,1,620000002,1,12,7\n"));
    const std::filesystem::path config = dir_.path() / "config";
    std::filesystem::create_directories(config / "sorinel");
    std::ofstream(config / "sorinel" / "sorinel.conf") << "SameDrugRule=off\n";
    const struct {
        const char* what;
        std::string options, prefix;
        bool backed;
    } runs[] = {
        {"by default", "", "", true},
        {"switched off", "--no-same-drug-rule ", "", false},
        {"set off", "", "XDG_CONFIG_HOME=" + config.string() + " ", false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        const std::filesystem::path data = dir_.path() / "data";
        std::filesystem::remove_all(data);
        BuildDataSet(data,
                     std::string(kData) + "[brain]\n620000001IY-8830052SY | 鎮痛薬Ａ | 腰痛症\n");
        {
            FileDatabase masters((data / kMasterFileName).string());
            masters.ExecSQL("ALTER TABLE iyakuhin ADD COLUMN c37 TEXT;");
            masters.ExecSQL("UPDATE iyakuhin SET c37 = '1149019F1ZZZ';");
        }
        const std::string folder = "--data-dir " + data.string() + " ";
        const CliRun check = Exec("check --detail " + folder + run.options + claim, run.prefix);
        EXPECT_EQ(check.status, run.backed ? 0 : 1) << check.err;
        EXPECT_EQ(check.out.find("7回（同一成分：鎮痛薬Ａ）") != std::string::npos, run.backed)
            << check.out;
        const CliRun learn = Exec("learn " + folder + run.options + claim, run.prefix);
        EXPECT_EQ(learn.status, 0) << learn.err;
        EXPECT_EQ(RowsOf(data / kAutoStudyFileName, "SELECT c1 FROM Auto"),
                  run.backed ? std::vector<std::string>{}
                             : std::vector<std::string>{"620000002IY-8830052SY"});
    }
}

// Each rule set off in the settings file, alone, changes the verdict of one item in every command
// that decides "backed": the check's verdicts, its CSV, the month's table and the learning pass
// (which scores a drug only while it is unbacked). The other rules' settings leave it as it is.
TEST_F(Cli, EveryCommandTakesEachRuleFromTheSettingsFile) {
    // 負荷 is an addition of 肺気量分画測定 (addition code 6007), which 腰痛症 backs.
    std::vector<std::string> additionColumns;
    for (const char* c : {"c38", "c39", "c102", "c105", "c108", "c111"})
        additionColumns.push_back(std::string("ALTER TABLE sinryoukoui ADD COLUMN ") + c +
                                  " TEXT;");
    additionColumns.push_back("UPDATE sinryoukoui SET c38 = '6007', c39 = '0', c102 = '0', "
                              "c105 = '0', c108 = '0', c111 = '0' WHERE c3 = 160062610;");
    additionColumns.push_back(
        "UPDATE sinryoukoui SET c38 = '6007', c39 = '1' WHERE c3 = 160062470;");
    const struct {
        const char* setting;
        std::string learned;          // beside kData
        std::vector<std::string> sql; // on the masters
        const char* records;          // 一's claim after RE
        const char* code;             // the item the rule decides
        bool backedWithRule;
        const char* scored; // Auto's key while the drug is unbacked; none: no drug
    } rules[] = {
        {"AdditionsRule",
         "[sinryoukoui]\n160062610 | 肺気量分画測定\n160062470 | 負荷\n"
         "[brain]\n160062610SI-8830052SY | 肺気量分画測定 | 腰痛症\n",
         additionColumns, "SY,8830052,4220401,1\nSI,,,160062610,,100,1\nSI,,,160062470,,50,1\n",
         "160062470", true, nullptr},
        {"SuspectedRule",
         "[syuusyokugo]\n8002 | の疑い\n[brain]\n620000002IY-8830052SY | 胃薬Ｂ | 腰痛症\n",
         {},
         "SY,8830052,4220401,1,8002\nIY,21,1,620000002,1,12,7\n",
         "620000002",
         false,
         "620000002IY-8830052SY"},
        {"SameDrugRule",
         "[brain]\n620000001IY-8830052SY | 鎮痛薬Ａ | 腰痛症\n",
         {"ALTER TABLE iyakuhin ADD COLUMN c37 TEXT;", "UPDATE iyakuhin SET c37 = '1149019F1ZZZ';"},
         "SY,8830052,4220401,1\nIY,21,1,620000002,1,12,7\n",
         "620000002",
         true,
         "620000002IY-8830052SY"},
    };
    const std::filesystem::path config = dir_.path() / "config";
    std::filesystem::create_directories(config / "sorinel");
    const std::filesystem::path data = dir_.path() / "data";
    const std::string folder = "--data-dir " + data.string() + " ";
    for (const auto& rule : rules) {
        const std::string claim = dir_.write(
            "month.UKE", ClaimBytes(std::string("IR,1,13,1,1234567,,テスト医院\n"
                                                "RE,1,1112,42204,一,1,3450612,,,,,,,1\n") +
                                    rule.records));
        for (const auto& other : rules) {
            const bool off = &other == &rule;
            const bool backed = off ? !rule.backedWithRule : rule.backedWithRule;
            SCOPED_TRACE(std::string(rule.setting) + " with " + other.setting + "=off");
            std::ofstream(config / "sorinel" / "sorinel.conf") << other.setting << "=off\n";
            const std::string prefix = "XDG_CONFIG_HOME=" + config.string() + " ";
            std::filesystem::remove_all(data);
            BuildDataSet(data, std::string(kData) + rule.learned);
            {
                FileDatabase masters((data / kMasterFileName).string());
                for (const std::string& sql : rule.sql)
                    masters.ExecSQL(sql);
            }
            const CliRun check = Exec("check " + folder + claim, prefix);
            EXPECT_EQ(check.status, backed ? 0 : 1) << check.out << check.err;
            const CliRun csv = Exec("check --csv " + folder + claim, prefix);
            EXPECT_EQ(csv.out.find(std::string(",病名もれ,") +
                                   (rule.code[0] == '6' ? "IY," : "SI,") + rule.code) ==
                          std::string::npos,
                      backed)
                << csv.out;
            const CliRun items = Exec("month-items " + folder + claim, prefix);
            EXPECT_EQ(items.out.find(std::string("\t") + rule.code + "\t") == std::string::npos,
                      backed)
                << items.out;
            if (!rule.scored)
                continue;
            const CliRun learn = Exec("learn " + folder + claim, prefix);
            EXPECT_EQ(learn.status, 0) << learn.err;
            EXPECT_EQ(RowsOf(data / kAutoStudyFileName, "SELECT c1 FROM Auto"),
                      backed ? std::vector<std::string>{} : std::vector<std::string>{rule.scored});
        }
    }
}

// --detail --candidates: after each list, a line per unbacked item (its line in the list) with
// the diseases that would back it; plain --detail stays as it was.
TEST_F(Cli, DetailWithCandidatesNamesTheDiseasesThatWouldBackEachItem) {
    BuildDataSet(dir_.path(),
                 std::string(kData) + "[brain]\n620000002IY-8830052SY | 胃薬Ｂ | 腰痛症\n");
    const std::string claim = dir_.write("c.UKE", ClaimBytes(kClaim));
    const CliRun plain = Exec("check --detail " + Data() + claim);
    EXPECT_EQ(plain.out.find("[candidates]"), std::string::npos) << plain.out;
    const CliRun r = Exec("check --detail --candidates " + Data() + claim);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string stripped = r.out;
    for (std::size_t at; (at = stripped.find("[candidates]")) != std::string::npos;)
        stripped.erase(at, stripped.find('\n', at) + 1 - at);
    EXPECT_EQ(stripped, plain.out);
    EXPECT_NE(r.out.find("[iy]\n胃薬Ｂ"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[selected] 0\n[candidates] 0 8830052 腰痛症（学習済み）\n[to]"),
              std::string::npos)
        << r.out;
    const CliRun alone = Exec("check --candidates " + Data() + claim);
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--candidates goes with --detail"), std::string::npos) << alone.err;
}

// month-items: the table, and one choice stored from it; a choice the table does not offer is
// refused and stores nothing, and so is, without --yes, one that the window asks about first.
TEST_F(Cli, MonthItemsPrintsTheTableAndStoresOneChoiceFromIt) {
    const std::string data = std::string(kData) +
                             "[syoubyoumei]\n4600002 | 胃炎\n"
                             "2500013 | 糖尿病\n"
                             "[syuusyokugo]\n2056 | 右\n"
                             "[tokuteikizai]\n700010000 | 材料Ｃ\n"
                             "[brain]\n620000002IY-2500013SY | 胃薬Ｂ | 糖尿病\n";
    // 胃薬Ｂ unbacked on 一 and 二, backed on 三; a procedure without any disease on 四.
    const std::string claim =
        dir_.write("month.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト医院\n"
                                           "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                                           "SY,0000999,4220401,1,,胃痛\n"
                                           "SY,4600002,4220401,1\n"
                                           "SY,8830052,4220401,1,2056\n"
                                           "IY,,,620000002,1,12,7\n"
                                           "RE,1,1112,42204,二,1,3450612,,,,,,,2\n"
                                           "SY,4600002,4220401,1\n"
                                           "IY,,,620000002,1,12,7\n"
                                           "TO,,,700010000,,24,1\n"
                                           "RE,1,1112,42204,三,1,3450612,,,,,,,3\n"
                                           "SY,2500013,4220401,1\n"
                                           "IY,,,620000002,1,12,7\n"
                                           "RE,1,1112,42204,四,1,3450612,,,,,,,4\n"
                                           "SI,,,111000111,,10,1\n"));
    const std::string header = "row\tkind\tcode\tname\tpatients\tdiseases\n";
    // The uncoded disease after the others, though it sorts first by code.
    const std::string drug = "\tIY\t620000002\t胃薬Ｂ\t2\t4600002 胃炎 (2)\t8830052 右腰痛症 (1)"
                             "\t0000999 例外コード（胃痛） (1)\n";
    const std::string drugLeft = "\tIY\t620000002\t胃薬Ｂ\t1\t4600002 胃炎 (1)\n";
    const std::string procedure = "\tSI\t111000111\t診療行為エラー111000111\t1\n";
    const std::string material = "\tTO\t700010000\t材料Ｃ\t1\t4600002 胃炎 (1)\n";
    const std::string table = header + "1" + drug + "2" + procedure + "3" + material;
    const char* const confirms = ". --yes confirms it; nothing was stored\n";
    const struct {
        const char* what;
        std::string options;
        int status;
        std::string out;
        std::string err; // a part of standard error
        std::vector<std::string> brain, musi;
    } cases[] = {
        {"the table", "", 1, table, "", {}, {}},
        {"a link to the row's second disease: its patient only is backed",
         "--link 1 8830052",
         1,
         "linked\tIY\t620000002\t胃薬Ｂ\t8830052 腰痛症\n" + header + "1" + procedure + "2" +
             drugLeft + "3" + material,
         "Note: linked IY 620000002 (胃薬Ｂ) to 8830052 (腰痛症)",
         {"620000002IY-8830052SY|胃薬Ｂ|腰痛症"},
         {}},
        {"the uncoded disease, unconfirmed",
         "--link 1 0000999",
         2,
         "",
         std::string(
             "month-items: 0000999 is the uncoded disease (例外コード): linked to it, row 1 "
             "(IY 620000002 胃薬Ｂ) would be backed on every claim with any uncoded "
             "disease, whatever its written name") +
             confirms,
         {},
         {}},
        {"the uncoded disease, confirmed",
         "--link 1 0000999 --yes",
         1,
         "linked\tIY\t620000002\t胃薬Ｂ\t0000999 例外コード\n" + header + "1" + procedure + "2" +
             drugLeft + "3" + material,
         "Note: linked IY 620000002 (胃薬Ｂ) to 0000999 (例外コード)",
         {"620000002IY-0000999SY|胃薬Ｂ|例外コード"},
         {}},
        {"学習不要 for a procedure without any disease beside it",
         "--exempt 2",
         1,
         "exempted\tSI\t111000111\t診療行為エラー111000111\n" + header + "1" + drug + "2" +
             material,
         "as needing no disease (学習不要)",
         {},
         {"111000111SI-|診療行為エラー111000111"}},
        {"学習不要 for a drug, unconfirmed: its backed patient counts too",
         "--exempt 1",
         2,
         "",
         std::string("month-items: row 1 (IY 620000002 胃薬Ｂ) is a drug, given for some disease, "
                     "and stands beside 3 diseases that may back it: as needing no disease "
                     "(学習不要) it would no longer be checked for the 3 patients of the given "
                     "files who have it, nor for any patient to come") +
             confirms,
         {},
         {}},
        {"学習不要 for a material, unconfirmed",
         "--exempt 3",
         2,
         "",
         std::string("month-items: row 3 (TO 700010000 材料Ｃ) is a material, given for some "
                     "disease, and stands beside 1 disease that may back it: as needing no "
                     "disease (学習不要) it would no longer be checked for the 1 patient of the "
                     "given files who has it, nor for any patient to come") +
             confirms,
         {},
         {}},
        {"学習不要 for a material, confirmed",
         "--yes --exempt 3",
         1,
         "exempted\tTO\t700010000\t材料Ｃ\n" + header + "1" + drug + "2" + procedure,
         "as needing no disease (学習不要)",
         {},
         {"700010000TO-|材料Ｃ"}},
        {"the last row taught",
         "--link 3 4600002",
         1,
         "linked\tTO\t700010000\t材料Ｃ\t4600002 胃炎\n" + header + "1" + drug + "2" + procedure,
         "",
         {"700010000TO-4600002SY|材料Ｃ|胃炎"},
         {}},
        {"a row the table lacks",
         "--exempt 4 --yes",
         2,
         "",
         "there is no row 4 (the table has 3)",
         {},
         {}},
        {"a disease not beside the item",
         "--link 3 8830052",
         2,
         "",
         "row 3 has no disease 8830052 beside it (its diseases: 4600002); nothing was stored",
         {},
         {}},
        // The item by its kind and code, as the table shows them.
        {"学習不要 for a procedure by its code",
         "--exempt SI:111000111",
         1,
         "exempted\tSI\t111000111\t診療行為エラー111000111\n" + header + "1" + drug + "2" +
             material,
         "as needing no disease (学習不要)",
         {},
         {"111000111SI-|診療行為エラー111000111"}},
        {"a link by the item's code",
         "--link IY:620000002 8830052",
         1,
         "linked\tIY\t620000002\t胃薬Ｂ\t8830052 腰痛症\n" + header + "1" + procedure + "2" +
             drugLeft + "3" + material,
         "Note: linked IY 620000002 (胃薬Ｂ) to 8830052 (腰痛症)",
         {"620000002IY-8830052SY|胃薬Ｂ|腰痛症"},
         {}},
        {"学習不要 for a drug by its code, unconfirmed",
         "--exempt IY:620000002",
         2,
         "",
         "month-items: IY 620000002 胃薬Ｂ is a drug, given for some disease, and stands beside 3 "
         "diseases that may back it",
         {},
         {}},
        {"the uncoded disease by the item's code, unconfirmed",
         "--link IY:620000002 0000999",
         2,
         "",
         "linked to it, IY 620000002 胃薬Ｂ would be backed on every claim with any uncoded",
         {},
         {}},
        {"学習不要 for a material by its code, confirmed",
         "--exempt TO:700010000 --yes",
         1,
         "exempted\tTO\t700010000\t材料Ｃ\n" + header + "1" + drug + "2" + procedure,
         "as needing no disease (学習不要)",
         {},
         {"700010000TO-|材料Ｃ"}},
        {"a code the table lacks",
         "--exempt SI:160062610 --yes",
         2,
         "",
         "month-items: SI:160062610 is not in the table (no claim of the files has it unbacked); "
         "nothing was stored",
         {},
         {}},
        {"a code of the table under another kind",
         "--exempt SI:620000002 --yes",
         2,
         "",
         "SI:620000002 is not in the table",
         {},
         {}},
        {"a disease not beside the item named by its code",
         "--link TO:700010000 8830052",
         2,
         "",
         "month-items: TO:700010000 has no disease 8830052 beside it (its diseases: 4600002); "
         "nothing was stored",
         {},
         {}},
        {"no disease beside the item named by its code",
         "--link SI:111000111 4600002",
         2,
         "",
         "SI:111000111 has no disease beside it: --exempt SI:111000111 is the only choice",
         {},
         {}},
        {"a kind the table does not show",
         "--exempt XX:111000111",
         2,
         "",
         "usage: sorinel-cli",
         {},
         {}},
        {"a kind without a code", "--exempt SI:", 2, "", "takes the item as KIND:CODE", {}, {}},
        {"--yes without a choice", "--yes", 2, "", "--yes goes with --link or --exempt", {}, {}},
        {"no row 0", "--link 0 4600002", 2, "", "usage: sorinel-cli", {}, {}},
        {"no disease given", "--link 1", 2, "", "usage: sorinel-cli", {}, {}},
        {"two choices", "--exempt 1 --exempt 2", 2, "", "one choice a run", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_.path() / "data");
        BuildDataSet(dir_.path() / "data", data);
        const CliRun r = Exec("month-items --data-dir " + (dir_.path() / "data").string() + " " +
                              c.options + " " + claim);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(RowsOf(dir_.path() / "data" / kLearnFileName,
                         "SELECT * FROM brain WHERE c3 <> '糖尿病'"),
                  c.brain);
        EXPECT_EQ(RowsOf(dir_.path() / "data" / kLearnFileName,
                         "SELECT * FROM musi WHERE c1 <> '111000110SI-'"),
                  c.musi);
    }
}

// The real file: an uncoded disease written two ways on one claim stands beside its items under
// both names, each whole however long, after every coded disease; a link to the code, confirmed,
// backs the item beside either.
TEST_F(Cli, MonthItemsOfTheRealFileNameUncodedDiseasesWholeAndLinkThemByTheirCode) {
    const std::string real = std::string(SORINEL_CORPUS_DIR) + "/claims/RECEIPTC_GAIRAI_SAMPLE.UKE";
    SKIP_WITHOUT_CORPUS(real);
    BuildDataSet(dir_.path(), kData);
    const auto rows = [](const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    const CliRun r = Exec("month-items " + Data() + real);
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> table = rows(r.out);
    ASSERT_EQ(table.size(), 125u); // the header and 124 items
    for (const std::string& line : table) {
        std::vector<std::string> columns;
        std::istringstream in(line);
        for (std::string column; std::getline(in, column, '\t');)
            columns.push_back(column);
        bool uncodedMet = false;
        for (std::size_t c = 5; c < columns.size(); ++c) {
            const bool uncoded = columns[c].starts_with("0000999 ");
            EXPECT_TRUE(uncoded || !uncodedMet) << line;
            uncodedMet = uncodedMet || uncoded;
        }
    }
    const auto uncoded = std::find_if(table.begin(), table.end(), [](const std::string& line) {
        // An item of that claim alone.
        return line.find("\t0000999 例外コード（テスト） (1)") != std::string::npos &&
               line.find("\t1\t") != std::string::npos;
    });
    ASSERT_NE(uncoded, table.end());
    EXPECT_NE(uncoded->find("\t0000999 例外コード（寿限無寿限無"), std::string::npos);
    EXPECT_NE(uncoded->find("長久命の長助の疑い） (1)"), std::string::npos) << *uncoded;
    const std::string row = uncoded->substr(0, uncoded->find('\t'));
    const std::string code = uncoded->substr(uncoded->find('\t', row.size() + 1) + 1, 9);
    const std::string link = "month-items " + Data() + "--link " + row + " 0000999 ";
    const CliRun refused = Exec(link + real);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("--yes confirms it; nothing was stored"), std::string::npos)
        << refused.err;
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), "SELECT count(*) FROM brain WHERE c1 LIKE "
                                                "'%0000999SY'"),
              std::vector<std::string>{"0"});
    const CliRun linked = Exec(link + "--yes " + real);
    EXPECT_EQ(linked.status, 1);
    const std::vector<std::string> after = rows(linked.out);
    ASSERT_EQ(after.size(), 125u); // what was stored, the header and 123 items
    EXPECT_TRUE(after[0].starts_with("linked\t")) << after[0];
    EXPECT_NE(after[0].find("\t" + code + "\t"), std::string::npos) << after[0];
    EXPECT_EQ(std::count_if(after.begin() + 1, after.end(),
                            [&](const std::string& line) {
                                return line.find("\t" + code + "\t") != std::string::npos;
                            }),
              0)
        << code;
}

// Two terminals on one month: A lists, B exempts row 1 meanwhile, and the rows move up. A's
// choice by code still stores the item A meant; by row it stores whatever stands there now, and
// standard output says which item that was.
TEST_F(Cli, MonthItemsByCodeStoreTheItemMeantAfterAnotherTerminalTaught) {
    const std::string claim =
        dir_.write("month.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト医院\n"
                                           "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                                           "IY,,,620000002,1,12,7\n"
                                           "SI,,,111000111,,10,1\n"
                                           "TO,,,700010000,,24,1\n"
                                           "RE,1,1112,42204,二,1,3450612,,,,,,,2\n"
                                           "IY,,,620000002,1,12,7\n"));
    const std::string header = "row\tkind\tcode\tname\tpatients\tdiseases\n";
    const std::string procedure = "\tSI\t111000111\t診療行為エラー111000111\t1\n";
    const std::string material = "\tTO\t700010000\t材料Ｃ\t1\n";
    const std::filesystem::path data = dir_.path() / "data";
    const std::string folder = "month-items --data-dir " + data.string() + " ";
    const struct {
        const char* what;
        std::string choice; // terminal A's, meaning the procedure (row 2 when it listed)
        std::string out;    // what A reads
        std::vector<std::string> exempt;
    } runs[] = {
        {"by code",
         "SI:111000111",
         "exempted\tSI\t111000111\t診療行為エラー111000111\n" + header + "1" + material,
         {"111000111SI-", "620000002IY-"}},
        {"by a row that moved",
         "2 --yes",
         "exempted\tTO\t700010000\t材料Ｃ\n" + header + "1" + procedure,
         {"620000002IY-", "700010000TO-"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        std::filesystem::remove_all(data);
        BuildDataSet(data, std::string(kData) + "[tokuteikizai]\n700010000 | 材料Ｃ\n");
        ASSERT_EQ(Exec(folder + claim).out,
                  header + "1\tIY\t620000002\t胃薬Ｂ\t2\n2" + procedure + "3" + material);
        ASSERT_EQ(Exec(folder + "--exempt 1 --yes " + claim).status, 1); // terminal B
        const CliRun r = Exec(folder + "--exempt " + run.choice + " " + claim);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(RowsOf(data / kLearnFileName,
                         "SELECT c1 FROM musi WHERE c1 <> '111000110SI-' ORDER BY c1"),
                  run.exempt);
    }
}

// Every patient of a month's files together; the table is empty once everything is taught.
TEST_F(Cli, MonthItemsReadsAMonthsFilesTogether) {
    BuildDataSet(dir_.path(), std::string(kData) + "[musi]\n620000002IY- | 胃薬Ｂ\n");
    const std::string shaho = dir_.write("shaho.UKE", ClaimBytes(kClaim));
    const std::string kokuho =
        dir_.write("kokuho.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\n"
                                            "RE,1,1112,42204,三,1,3450612,,,,,,,3\n"
                                            "IY,,,620000003,1,12,7\n"));
    const CliRun r = Exec("month-items " + Data() + shaho + " " + kokuho);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "row\tkind\tcode\tname\tpatients\tdiseases\n"
                     "1\tIY\t620000003\t医薬品エラー620000003\t1\n");
    // A file that cannot be read stops it before anything is opened or stored.
    const CliRun missing = Exec("month-items " + Data() + "--exempt 1 " + shaho + " none.UKE");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), "SELECT count(*) FROM musi"),
              std::vector<std::string>{"2"});
    // A drug, though no disease stands beside it, is exempt only when confirmed.
    const CliRun refused = Exec("month-items " + Data() + "--exempt 1 " + shaho + " " + kokuho);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("row 1 (IY 620000003 医薬品エラー620000003) is a drug, given for "
                               "some disease: as needing no disease (学習不要) it would no "
                               "longer be checked for the 1 patient of the given files"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), "SELECT count(*) FROM musi"),
              std::vector<std::string>{"2"});
    const CliRun taught =
        Exec("month-items " + Data() + "--exempt 1 --yes " + shaho + " " + kokuho);
    EXPECT_EQ(taught.status, 0);
    EXPECT_EQ(taught.out, "exempted\tIY\t620000003\t医薬品エラー620000003\n"
                          "row\tkind\tcode\tname\tpatients\tdiseases\n");
}

} // namespace
