// The one crossing between Shift_JIS and UTF-8, both ways, on the same bytes taken once as
// Shift_JIS and once as UTF-8. Round trips that must hold: text that came from Shift_JIS (so
// has a CP932 form) goes to Shift_JIS and back unchanged; a Shift_JIS text that came from
// UTF-8 goes to UTF-8 and back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "common/Sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As Shift_JIS: every byte gives some character, "?" for those that are none.
    const std::string utf8 = SjisToUtf8(bytes);
    FUZZ_CHECK(IsWellFormedUtf8(utf8));
    FUZZ_CHECK(utf8.size() >= (size + 1) / 2 && utf8.size() <= 3 * size);
    const std::string sjis = Utf8ToSjis(utf8);
    FUZZ_CHECK(SjisToUtf8(sjis) == utf8);
    FUZZ_CHECK(Utf8ToSjis(SjisToUtf8(sjis)) == sjis);

    // As UTF-8: never more bytes, nothing dropped whole, and what came out stays as it is.
    const std::string fromUtf8 = Utf8ToSjis(bytes);
    FUZZ_CHECK(fromUtf8.size() <= size);
    FUZZ_CHECK(fromUtf8.empty() == bytes.empty());
    FUZZ_CHECK(Utf8ToSjis(SjisToUtf8(fromUtf8)) == fromUtf8);
    return 0;
}
