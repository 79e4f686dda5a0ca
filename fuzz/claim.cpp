// A claim file's bytes as the open pass and the view take them: loaded into lines, indexed,
// its kind read, every patient interpreted, and every line of the main list and the individual view
// built from it. Names come from made-up text instead of the masters: no database is involved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "check/ClaimLines.h"
#include "claim/Claim.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"

namespace {

// A Shift_JIS name of a length that depends on the code, so that the view's cuts fall on every
// byte of double-byte characters: "名" repeated, then the code itself.
std::string MadeUpName(const std::string& code) {
    std::string name;
    for (std::size_t i = 0; i < code.size() % 23; ++i)
        name += "\x96\xBC"; // 名
    return name + code;
}

// Names from the codes and a flag from each code's length, as lookups and a check would give.
void NameAndFlag(Claim& claim) {
    for (Disease& d : claim.diseases) {
        d.name = MadeUpName(d.code);
        for (Modifier& m : d.modifiers)
            m.name = MadeUpName(m.code);
    }
    for (const ItemKind kind : kItemKinds)
        for (ClaimItem& item : claim.Items(kind)) {
            item.name = MadeUpName(item.code);
            item.unbacked = item.code.size() % 2 == 1;
        }
}

void CheckItems(const ItemLines& items, std::size_t count) {
    FUZZ_CHECK(items.lines.size() == count);
    FUZZ_CHECK(items.selected >= -1 && items.selected < static_cast<int>(count));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TextLines lines = SplitLines(std::string(bytes));

    // What a line is: the lines, each followed by one line end (CR LF, CR or LF; the last one
    // may lack it), make up the file exactly, and no line holds a CR or an LF.
    std::size_t pos = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
        FUZZ_CHECK(bytes.substr(pos, line.size()) == line);
        pos += line.size();
        if (pos < size) {
            FUZZ_CHECK(bytes[pos] == '\r' || bytes[pos] == '\n');
            pos += bytes.substr(pos, 2) == "\r\n" ? 2 : 1;
        }
    }
    FUZZ_CHECK(pos == size);

    const ClaimFile file = ClaimFile::FromBytes(std::string(bytes));
    // The patients' records lie one after the other, each after its RE line.
    for (int p = 0; p < file.PatientCount(); ++p) {
        FUZZ_CHECK(file.FirstLine(p) < file.EndLine(p));
        FUZZ_CHECK(file.EndLine(p) <= file.Lines().size());
        FUZZ_CHECK(p == 0 || file.EndLine(p - 1) == file.FirstLine(p));
    }
    const std::string summary = SjisToUtf8(file.SummaryText());
    FUZZ_CHECK(!summary.empty());
    (void)SjisToUtf8(file.TitleField());
    const ClaimFileKind fileKind = KindOf(file);
    FUZZ_CHECK(fileKind.medical == fileKind.english.empty());

    for (int p = 0; p < file.PatientCount(); ++p) {
        Claim claim = InterpretPatient(file, p);
        NameAndFlag(claim);
        const std::string verdict =
            VerdictLine(claim.chartNo, file.PatientName(p), VerdictOf(claim));
        FUZZ_CHECK(verdict.size() >= claim.chartNo.size() + 1 + 20);
        (void)SjisToUtf8(verdict);

        FUZZ_CHECK(BasicInfoLines(claim).size() == 6);
        FUZZ_CHECK(DiseaseLines(claim).size() == claim.diseases.size());
        for (const ItemKind kind : kItemKinds)
            CheckItems(ItemListLines(claim, kind), claim.Items(kind).size());
        for (const std::string& line : DiseaseLines(claim))
            (void)SjisToUtf8(line);
        for (const Disease& d : claim.diseases)
            FUZZ_CHECK(ShownName(d).find(d.name) != std::string::npos);
    }
    return 0;
}
