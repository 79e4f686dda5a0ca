// A learned-data file's bytes through its reader; what it reads writes back to text that reads
// back to the same rows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "learning/LearnedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<LearnedRow> rows = ReadLearnedText(text, "fuzz.tsv");
        for (const LearnedRow& row : rows)
            FUZZ_CHECK(row.values.size() == (row.table == LearnedTable::Exemptions ? 2u : 3u));
        FUZZ_CHECK(ReadLearnedText(WriteLearnedText(rows), "again") == rows);
    } catch (const LearnedFileError& e) {
        FUZZ_CHECK(std::string_view(e.what()).starts_with("fuzz.tsv: line "));
    }
    return 0;
}
