/*
 * Finds and validates the server address, the server timeout and on/off switches. For the address
 * a given argument wins over the environment, which wins over the settings file; the timeout has
 * the last two sources and then a default. Whatever is chosen is checked at once, and a bad value
 * raises ServerSettingError naming its source instead of falling through to the next one. The
 * settings file is read afresh at each lookup, so nothing is cached between calls.
 */
#include "ServerSetting.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <libpq-fe.h>

#include "common/ByteText.h"
#include "db/ServerWait.h"

namespace {

// Text of blanks alone becomes empty. The carriage return is among them so that files with Windows
// line ends read the same.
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
    RequireServerAddress(value, where);
    return value;
}

// Seconds as written by a person: digits, perhaps a point and more digits. Leading zeros of the
// whole and trailing zeros of the fraction change nothing ("00010", "0.10000").
std::chrono::milliseconds Seconds(const std::string& value, const std::string& where) {
    const std::size_t point = value.find('.');
    // Without a point, substr takes the whole text, as npos means up to the end.
    std::string whole = value.substr(0, point),
                fraction = point == std::string::npos ? "" : value.substr(point + 1);
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Both sides of a point need digits: "5." and ".5" are refused, as are signs and exponents.
    if (whole.empty() || !digits(whole) || !digits(fraction) ||
        (point != std::string::npos && fraction.empty()))
        throw ServerSettingError("The server timeout set in " + where +
                                 " is no number of seconds: \"" + value + "\"");
    // The min keeps one digit when all are zeros: "000" becomes "0", which stoll can still read. A
    // fraction of zeros becomes empty, since npos + 1 wraps to 0.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    const auto outOfRange = [&] {
        return ServerSettingError("The server timeout set in " + where + " is " + value +
                                  " seconds: it must be from 0.1 to 3600");
    };
    // Four digits are enough for 3600, and the limit keeps stoll from overflowing on a long
    // number.
    if (whole.size() > 4)
        throw outOfRange();
    long long ms = std::stoll(whole) * 1000;
    // "1.25" gives 1000 + 2 * 100 + 5 * 10 = 1250. The scale reaches 0 after three digits, so
    // further ones are cut off, not rounded: "0.0999" is 99 ms and refused.
    for (std::size_t i = 0, scale = 100; i < fraction.size() && scale > 0; ++i, scale /= 10)
        ms += (fraction[i] - '0') * static_cast<long long>(scale);
    // Past the milliseconds only a value beyond the upper bound is told apart.
    if (ms < 100 || ms > 3600 * 1000 || (ms == 3600 * 1000 && fraction.size() > 3))
        throw outOfRange();
    return std::chrono::milliseconds(ms);
}

// A port, or one per host separated by commas, each a number from 1 to 65535 (empty: the
// default).
bool Ports(const std::string& value) {
    // The bound is <= so that the piece after a last comma, or the single piece of an empty value,
    // is looked at too; an empty piece passes.
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const std::string port = value.substr(start, comma - start);
        // The tests on length and digits come before stoi, which would throw on letters or on a
        // number too large for int.
        if (!port.empty() &&
            (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
             std::stoi(port) < 1 || std::stoi(port) > 65535))
            return false;
        start = comma + 1;
    }
    return true;
}

} // namespace

// Returns quietly for a usable address and throws otherwise. The scheme is tested first because
// libpq would also accept its "host=... port=..." form, which is refused here.
void RequireServerAddress(const std::string& address, const std::string& where) {
    std::string problem;
    if (!IsServerAddress(address)) {
        problem = "it must begin with postgresql://";
    } else {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
        // The library's reason may quote the address, password and all: it is not repeated.
        PQfreemem(error);
        if (!options)
            problem = "it cannot be read as one";
        // The array ends at an entry with a null keyword, and an option without a value has a null
        // val, which must be skipped before a string is made of it. If parsing failed, options is
        // null and the loop does not run.
        for (PQconninfoOption* o = options; o && o->keyword; ++o) {
            if (!o->val)
                continue;
            const std::string key = o->keyword, value = o->val;
            // Values that the library reads only when it connects, and would then say as a
            // server that cannot be reached.
            if (key == "port" && !Ports(value))
                problem = "its port is no number from 1 to 65535";
            else if (key == "sslmode" && value != "disable" && value != "allow" &&
                     value != "prefer" && value != "require" && value != "verify-ca" &&
                     value != "verify-full")
                problem = "its sslmode is none of disable, allow, prefer, require, verify-ca and "
                          "verify-full";
        }
        PQconninfoFree(options);
    }
    if (!problem.empty())
        throw ServerSettingError("The server set in " + where + " is no PostgreSQL address: " +
                                 problem + " (postgresql://user@host:port/database)");
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG convention asks. Without a HOME the path
// starts at the root, so a path always results.
std::filesystem::path SettingsFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "sorinel" / "sorinel.conf";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] ? home : "/") / ".config" / "sorinel" /
           "sorinel.conf";
}

// A file that cannot be opened reads as empty text, so a missing settings file is the same as a
// missing key.
std::optional<std::string> SettingValue(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return SettingValueIn(text, key);
}

std::optional<std::string> SettingValueIn(std::string_view text, const std::string& key) {
    // Lines before the first section header count as [General].
    bool general = true;
    std::optional<std::string> found;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = Trimmed(std::string(text.substr(start, end - start)));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Section names match in any case, while the key below must match exactly.
            general = AsciiLower(line) == "[general]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!general || eq == std::string::npos || Trimmed(line.substr(0, eq)) != key)
            continue;
        std::string value = Trimmed(line.substr(eq + 1));
        // One enclosing pair of quotes is removed after trimming, so blanks inside them stay. The
        // length test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = value; // the last one counts, as for the desktop program's own settings
    }
    return found;
}

// An empty result means that no server is set. An empty variable or file entry counts as unset,
// but an empty argument was given on purpose and fails the check.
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

std::chrono::milliseconds ServerTimeoutFor(const std::filesystem::path& settings) {
    // Trimmed here because Seconds accepts no blanks; the file's value has been trimmed on
    // reading.
    if (const char* env = std::getenv("SORINEL_SERVER_TIMEOUT"); env && env[0])
        return Seconds(Trimmed(env), "SORINEL_SERVER_TIMEOUT");
    if (std::optional<std::string> v = SettingValue(settings, "ServerTimeout"); v && !v->empty())
        return Seconds(*v, settings.string() + " (ServerTimeout=)");
    return kServerTimeout;
}

// On unless switched off: a missing key, an empty value or an unknown word all give true, and the
// four words for off match in any case.
bool SettingOn(const std::filesystem::path& settings, const std::string& key) {
    const std::optional<std::string> v = SettingValue(settings, key);
    if (!v)
        return true;
    const std::string word = AsciiLower(*v);
    return word != "0" && word != "off" && word != "no" && word != "false";
}
