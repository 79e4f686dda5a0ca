// A claim file's bytes as the open pass and the view take them: loaded into lines, indexed,
// every patient interpreted, and every line of the main list and the individual view built
// from it. Names come from made-up text instead of the masters: no database is involved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "check/ClaimLines.h"
#include "claim/ClaimFile.h"
#include "claim/ClaimIndex.h"
#include "claim/CurrentClaim.h"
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

void NameAndFlag(const std::vector<std::string>& codes, std::vector<std::string>& names,
                 TInt32List* missing) {
    names.clear();
    if (missing)
        missing->Clear();
    for (const std::string& code : codes) {
        names.push_back(MadeUpName(code));
        if (missing)
            missing->Add(static_cast<std::int32_t>(code.size() % 2));
    }
}

void CheckItems(const ItemLines& items, std::size_t count) {
    FUZZ_CHECK(items.lines.size() == count);
    FUZZ_CHECK(items.selected >= -1 && items.selected < static_cast<int>(count));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ClaimIndex file;
    file.FileLines = SplitLines(std::string(bytes));

    // What a line is: the lines, each followed by one line end (CR LF, CR or LF; the last one
    // may lack it), make up the file exactly, and no line holds a CR or an LF.
    std::size_t pos = 0;
    for (std::size_t n = 0; n < file.FileLines.size(); ++n) {
        const std::string_view line = file.FileLines[n];
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
        FUZZ_CHECK(bytes.substr(pos, line.size()) == line);
        pos += line.size();
        if (pos < size) {
            FUZZ_CHECK(bytes[pos] == '\r' || bytes[pos] == '\n');
            pos += bytes.substr(pos, 2) == "\r\n" ? 2 : 1;
        }
    }
    FUZZ_CHECK(pos == size);

    file.ListUp();
    FUZZ_CHECK(file.PatientLineIndex.Count() == file.PatientCount() + 1);
    const std::string summary = SjisToUtf8(file.SummaryText());
    FUZZ_CHECK(!summary.empty());
    (void)SjisToUtf8(file.TitleField());

    CurrentClaim claim;
    for (int p = 0; p < file.PatientCount(); ++p) {
        InterpretRece(file, p, claim);
        NameAndFlag(claim.SyCodes, claim.SyNames, nullptr);
        NameAndFlag(claim.SiCodes, claim.SiNames, &claim.SiMissing);
        NameAndFlag(claim.IyCodes, claim.IyNames, &claim.IyMissing);
        NameAndFlag(claim.ToCodes, claim.ToNames, &claim.ToMissing);
        const std::string verdict =
            VerdictLine(claim.ChartNo, file.PatientNames[static_cast<std::size_t>(p)], p % 2);
        FUZZ_CHECK(verdict.size() >= claim.ChartNo.size() + 1 + 20);
        (void)SjisToUtf8(verdict);

        FUZZ_CHECK(PrintBasic(claim).size() == 6);
        FUZZ_CHECK(PrintSY(claim).size() == claim.SyCodes.size());
        CheckItems(PrintSI(claim), claim.SiCodes.size());
        CheckItems(PrintIY(claim), claim.IyCodes.size());
        CheckItems(PrintTO(claim), claim.ToCodes.size());
        for (const std::string& line : PrintSY(claim))
            (void)SjisToUtf8(line);
    }
    return 0;
}
