#include "ServerSetting.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/ByteText.h"

namespace {

std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool IsServerAddress(const std::string& s) {
    return s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0;
}

std::string Checked(const std::string& value, const std::string& where) {
    if (!IsServerAddress(value))
        throw ServerSettingError("The server set in " + where +
                                 " is no PostgreSQL address: it must begin with postgresql:// "
                                 "(postgresql://user@host:port/database)");
    return value;
}

} // namespace

std::filesystem::path SettingsFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "sorinel" / "sorinel.conf";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] ? home : "/") / ".config" / "sorinel" /
           "sorinel.conf";
}

std::optional<std::string> SettingValue(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return SettingValueIn(text, key);
}

std::optional<std::string> SettingValueIn(std::string_view text, const std::string& key) {
    bool general = true;
    std::optional<std::string> found;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = Trimmed(std::string(text.substr(start, end - start)));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            general = AsciiLower(line) == "[general]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!general || eq == std::string::npos || Trimmed(line.substr(0, eq)) != key)
            continue;
        std::string value = Trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = value; // the last one counts, as for the desktop program's own settings
    }
    return found;
}

std::string ServerFor(const std::optional<std::string>& given,
                      const std::filesystem::path& settings) {
    if (given)
        return Checked(*given, "--server");
    if (const char* env = std::getenv("SORINEL_SERVER"); env && env[0])
        return Checked(env, "SORINEL_SERVER");
    if (std::optional<std::string> v = SettingValue(settings, "Server"); v && !v->empty())
        return Checked(*v, settings.string() + " (Server=)");
    return {};
}
