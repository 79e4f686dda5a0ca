#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "claim/ClaimFile.h"
#include "support/Fifo.h"
#include "support/Lines.h"
#include "support/TempDir.h"

namespace {

struct SplitCase {
    std::string line;
    std::vector<std::string> fields; // positions 0 .. n-1; every later position reads empty
};

TEST(SplitAtCommas, SplitsAtEveryComma) {
    const SplitCase cases[] = {
        {"RE,1,1112,42204,\x82\x60\x82\x61\x81\x40\x82\x62\x82\x63,1",
         {"RE", "1", "1112", "42204", "\x82\x60\x82\x61\x81\x40\x82\x62\x82\x63", "1"}},
        {"A,,B", {"A", "", "B"}},
        {"A,B,", {"A", "B"}},
        {"", {""}},
        {",", {""}},
        {" RE , x ", {" RE ", " x "}},
        {std::string("a\0b,c", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const auto& c : cases) {
        const FieldArray f = SplitAtCommas(c.line);
        for (size_t p = 0; p < f.size(); ++p) {
            const std::string expected = p < c.fields.size() ? c.fields[p] : "";
            EXPECT_EQ(f[p], expected) << "line '" << c.line << "' position " << p;
        }
    }
}

TEST(SplitAtCommas, DropsFieldsBeyondPosition50) {
    std::string line;
    for (int i = 0; i < 60; ++i)
        line += std::to_string(i) + ",";
    const FieldArray f = SplitAtCommas(line);
    EXPECT_EQ(f[0], "0");
    EXPECT_EQ(f[50], "50");
}

TEST(SplitAtCommas, ReusedArrayForgetsThePreviousLine) {
    FieldArray f;
    SplitAtCommas("a,b,c,d", f);
    SplitAtCommas("x", f);
    EXPECT_EQ(f[0], "x");
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[3], "");
}

TEST(SplitLines, AllLineEndsGiveTheSameLines) {
    const std::vector<std::string> expected = {"IR,1", "", "RE,x", "GO"};
    const char* inputs[] = {
        "IR,1\r\n\r\nRE,x\r\nGO\r\n", "IR,1\n\nRE,x\nGO\n", "IR,1\r\rRE,x\rGO\r",
        "IR,1\n\r\nRE,x\rGO", // mixed, and no line end at all at the end
    };
    for (const char* in : inputs)
        EXPECT_EQ(Texts(SplitLines(in)), expected) << in;
}

TEST(SplitLines, EdgesOfTheFile) {
    EXPECT_TRUE(SplitLines("").empty());
    EXPECT_EQ(Texts(SplitLines("\r\n")), std::vector<std::string>{""});
    EXPECT_EQ(Texts(SplitLines("\n\n")), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Texts(SplitLines("one line, no end")), std::vector<std::string>{"one line, no end"});
    // The end-of-file byte of DOS-era writers is an ordinary last line.
    EXPECT_EQ(Texts(SplitLines("GO\r\n\x1A")), (std::vector<std::string>{"GO", "\x1A"}));
}

// Where a line ends is read again from the bytes: every pair of line ends, with empty lines
// between them and at either edge, must give back exactly the lines that were split.
TEST(SplitLines, EveryNeighbourhoodOfLineEnds) {
    const char* ends[] = {"\r\n", "\r", "\n"};
    const char* texts[] = {"", "a", "\x82\xA0"};
    for (const char* first : ends)
        for (const char* second : ends)
            for (const char* a : texts)
                for (const char* b : texts)
                    for (const char* tail : {"", "z"}) {
                        const std::string bytes = std::string(a) + first + b + second + tail;
                        std::vector<std::string> expected = {a, b};
                        // "\r" then "\n" is one line end, not two.
                        if (std::string(first) == "\r" && std::string(b).empty() &&
                            std::string(second) == "\n")
                            expected = {a};
                        if (*tail)
                            expected.push_back(tail);
                        EXPECT_EQ(Texts(SplitLines(bytes)), expected) << bytes;
                    }
}

TEST(SplitLines, ManyEmptyLinesAndTheViewsOfAMovedList) {
    TextLines lines = SplitLines(std::string(100000, '\r'));
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_EQ(lines[99999], "");
    // A short buffer lives inside the object: moving it must not leave views behind.
    TextLines small = SplitLines("ab\ncd");
    TextLines moved = std::move(small);
    EXPECT_EQ(moved[1], "cd");
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

// The lines of a claim file read from disk.
TextLines LoadLines(const std::string& path) { return ClaimFile::Load(path).Lines(); }

TEST(LoadClaimFile, ReadsBytesUnchanged) {
    TempDir dir;
    std::string bytes = "IR,1\r\nRE,1,1,42204,";
    bytes += std::string("\x00\xFF\x82", 3);
    bytes += "\nGO\r\n\x1A";
    const auto lines = LoadLines(dir.write("a.UKE", bytes));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "RE,1,1,42204," + std::string("\x00\xFF\x82", 3));
    EXPECT_EQ(lines[3], "\x1A");
}

TEST(LoadClaimFile, HugeLineWithoutLineEnd) {
    TempDir dir;
    const std::string big(3 * 1024 * 1024, 'x');
    const auto lines = LoadLines(dir.write("big.UKE", big));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), big.size());
}

TEST(LoadClaimFile, AFileWhoseSizeIsNotKnownBeforeReading) {
    // The system reports a size of 0 for it; the loader reads on to its end all the same.
    const TextLines lines = LoadLines("/proc/self/status");
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 5), "Name:");
}

TEST(LoadClaimFile, FailureNamesPathAndReason) {
    TempDir dir;
    const std::string missing = dir.file("missing.UKE");
    const std::string unreadable = dir.write("locked.UKE", "IR\r\n");
    chmod(unreadable.c_str(), 0);
    struct Case {
        std::string path, reason;
    };
    std::vector<Case> cases = {{missing, "No such file or directory"},
                               {dir.path().string(), "Is a directory"}};
    if (geteuid() != 0) // root reads any file
        cases.push_back({unreadable, "Permission denied"});
    for (const auto& c : cases) {
        try {
            ClaimFile::Load(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const ClaimFileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot read the claim file \"" + c.path + "\": " + c.reason);
        }
    }
}

// A claim someone saved as UTF-8 is read as the same claim; Shift_JIS, ASCII and bytes that are
// neither stay exactly as they are.
TEST(ConvertUtf8Claim, OnlyWellFormedUtf8WithSomethingBeyondAscii) {
    const std::string sjis =
        "RE,1,1,42204,\x8E\x52\x93\x63\x81\x40\x91\xBE\x98\x59\r\n"; // 山田　太郎
    struct Case {
        const char* what;
        std::string bytes, held;
        bool converted;
    };
    const Case cases[] = {
        {"UTF-8", "RE,1,1,42204,山田　太郎\r\n", sjis, true},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFRE,1,1,42204,山田　太郎\r\n", sjis, true},
        {"a character CP932 lacks", "RE,,,,A\xF0\x9F\x98\x80\r\n", "RE,,,,A?\r\n", true},
        {"Shift_JIS", sjis, sjis, false},
        {"ASCII", "IR,1\r\nGO\r\n", "IR,1\r\nGO\r\n", false},
        {"empty", "", "", false},
        {"neither", "RE,,,,\xE5\xB1\xB1\x82\xA0", "RE,,,,\xE5\xB1\xB1\x82\xA0", false},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(ConvertUtf8Claim(bytes), c.converted) << c.what;
        EXPECT_EQ(bytes, c.held) << c.what;
    }
}

TEST(LoadClaimFile, SaysWhetherItConverted) {
    TempDir dir;
    const ClaimFile utf8 = ClaimFile::Load(dir.write("u.UKE", "IR\nRE,1,1,42204,あ\n"));
    EXPECT_TRUE(utf8.FromUtf8());
    EXPECT_EQ(Texts(utf8.Lines()), (std::vector<std::string>{"IR", "RE,1,1,42204,\x82\xA0"}));
    EXPECT_EQ(utf8.PatientName(0), "\x82\xA0");
    EXPECT_FALSE(ClaimFile::Load(dir.write("s.UKE", "IR\nRE,1,1,42204,\x82\xA0\n")).FromUtf8());
}

// Anything but a regular file is refused at once: a FIFO would wait for a writer for ever, a
// device never end.
TEST(LoadClaimFile, RefusesWhatIsNoRegularFile) {
    TempDir dir;
    const std::string fifo = MakeFifo(dir, "pipe.UKE");
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "Is a FIFO (named pipe), not a regular file"},
        {"/dev/null", "Is a character device, not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        std::string message;
        EXPECT_TRUE(ReturnsWithoutWaiting(fifo, [&, p = path] {
            try {
                ClaimFile::Load(p);
            } catch (const ClaimFileError& e) {
                message = e.what();
            }
        })) << path;
        EXPECT_EQ(message, "Cannot read the claim file \"" + path + "\": " + reason);
    }
    // A link to a regular file is read as that file.
    const std::string target = dir.write("real.UKE", "IR\r\nGO\r\n");
    std::filesystem::create_symlink(target, dir.file("link.UKE"));
    EXPECT_EQ(Texts(LoadLines(dir.file("link.UKE"))), (std::vector<std::string>{"IR", "GO"}));
}

} // namespace

namespace {

// The header says what the file holds; only a header that says something else than medical
// claims keeps the file from the check.
TEST(ClaimFileKind, FromTheHeaderBeforeTheFirstPatient) {
    struct Case {
        std::vector<std::string> lines;
        std::string english; // "" for medical
        std::string evidence;
    };
    const Case cases[] = {
        {{"IR,1,13,1,1310000000,,A", "RE,1"}, "", ""},
        {{"IR", "RE,1"}, "", ""},         // a made-up header that says nothing
        {{"IR,1,13,,1", "RE,1"}, "", ""}, // an empty fee table says nothing either
        {{"RE,1", "IR,1,13,3"}, "", ""},  // a patient's record, not the header
        {{"HO,1"}, "", ""},
        {{}, "", ""},
        {{"IR,1,13,3,1310000000,,A", "RE,1", "HS,1", "SS,1"},
         "dental",
         "fee table 3 in its IR record"},
        {{"IR,2,13,4", "RE,1"}, "pharmacy", "fee table 4 in its IR record"},
        {{"YK,1,13,4,1310000000", "RE,1"}, "pharmacy", "its YK record"},
        {{"UK,2,13,3", "IR,2,13,3", "RE,1"}, "dental", "fee table 3 in its IR record"},
        {{"IR,1,13,6"}, "fee table 6", "fee table 6 in its IR record"},
        {{"IR,1,13,\x88\xE3"}, "fee table ?", "fee table ? in its IR record"},
    };
    for (const Case& c : cases) {
        const ClaimFile file = FileOf(c.lines);
        const ClaimFileKind kind = KindOf(file);
        const std::string what = c.lines.empty() ? "(empty)" : c.lines.front();
        EXPECT_EQ(kind.medical, c.english.empty()) << what;
        EXPECT_EQ(kind.english, c.english) << what;
        EXPECT_EQ(kind.evidence, c.evidence) << what;
        if (kind.medical)
            EXPECT_NO_THROW(RequireMedicalClaims(file)) << what;
        else
            EXPECT_THROW(RequireMedicalClaims(file), NotMedicalClaimFile) << what;
    }
}

TEST(ClaimFileKind, TheRefusalNamesTheFileAndItsKind) {
    TempDir dir;
    const std::string path = dir.write("D.UKE", "IR,1,13,3,1310000000\r\nRE,1\r\nSS,1\r\n");
    try {
        RequireMedicalClaims(ClaimFile::Load(path));
        FAIL() << "a dental file was accepted";
    } catch (const NotMedicalClaimFile& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_EQ(e.kind().japanese, "歯科");
        EXPECT_EQ(std::string(e.what()),
                  "The file \"" + path +
                      "\" is a dental (歯科) claim file (fee table 3 in its IR record): only "
                      "medical (医科) claim files are checked, so nothing was done");
    }
}

} // namespace
