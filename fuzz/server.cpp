// Any bytes as the settings file that names the server, and as a statement on its way to the
// server: the setting is a trimmed piece of one line of the text; every "?" outside quotes
// becomes one numbered parameter and nothing else changes count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "data/ServerSetting.h"
#include "data/ServerTables.h"
#include "db/PgDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> value = SettingValueIn(text, "Server")) {
        FUZZ_CHECK(value->find('\n') == std::string::npos);
        FUZZ_CHECK(text.find(*value) != std::string_view::npos);
    }
    static const std::vector<PgTable> tables = server::LearnedTables();
    const PgStatement statement = PgStatementFor(text, tables);
    int marks = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '\'')
            quoted = !quoted;
        else if (c == '?' && !quoted)
            ++marks;
    }
    FUZZ_CHECK(statement.params == marks);
    FUZZ_CHECK(std::count(statement.text.begin(), statement.text.end(), '\'') ==
               std::count(text.begin(), text.end(), '\''));
    return 0;
}
