// Any bytes as an item name through the web search's conversion: every byte converts, and the
// address is the search page followed by exactly three characters per EUC-JP byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "common/WebAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string term = SearchTerm(name);
    FUZZ_CHECK(term.size() <= name.size());
    FUZZ_CHECK(name.substr(0, term.size()) == term);
    const std::string euc = SjisToEuc(term);
    // One byte stays one, a half-width katakana becomes two, a pair (or a last lead byte) two.
    FUZZ_CHECK(euc.size() >= term.size() && euc.size() <= 2 * term.size());
    const std::string page = SearchPageFor(name);
    FUZZ_CHECK(page == std::string(kSearchPage) + URLEncode(euc));
    FUZZ_CHECK(page.size() == std::string_view(kSearchPage).size() + 3 * euc.size());
    for (std::size_t i = std::string_view(kSearchPage).size(); i < page.size(); i += 3)
        FUZZ_CHECK(page[i] == '%');
    return 0;
}
