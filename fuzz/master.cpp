// A code master file's bytes through the import's reading and row checks, in each of the three
// modes, without a database. A refusal is an answer; anything else must keep the limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "data/MasterImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (MasterFileMode mode :
         {MasterFileMode::Detect, MasterFileMode::Full, MasterFileMode::Update}) {
        try {
            const MasterFileSummary f = ReadMasterBytes("fuzz.csv", bytes, mode);
            FUZZ_CHECK(f.table != nullptr);
            FUZZ_CHECK(f.rows > 0 && f.rows <= size);
            FUZZ_CHECK(f.columns >= 3 && f.columns <= kMaxMasterColumns);
            FUZZ_CHECK(f.full == (mode == MasterFileMode::Full) || mode == MasterFileMode::Detect);
        } catch (const ImportError& e) {
            FUZZ_CHECK(std::string_view(e.what()).starts_with("fuzz.csv: "));
        }
    }
    return 0;
}
