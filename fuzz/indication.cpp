// An indication file's bytes through the import's reading and checks, without a database.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "data/IndicationImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::size_t rows = ReadIndicationBytes("fuzz.tsv", bytes);
        FUZZ_CHECK(rows > 0 && rows <= size);
    } catch (const ImportError& e) {
        FUZZ_CHECK(std::string_view(e.what()).starts_with("fuzz.tsv: "));
    }
    return 0;
}
