#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Which PostgreSQL server holds what the clinic teaches, if any: the desktop program and the
// command line choose it by the same rule, so that both work on the same knowledge.

// ~/.config/sorinel/sorinel.conf ($XDG_CONFIG_HOME/sorinel/sorinel.conf when that is absolute):
// the file the desktop program keeps its settings in.
std::filesystem::path SettingsFile();

// The value of `key` in the settings file's general part (before any section, or in
// [General]), with surrounding blanks and one pair of double quotes taken off; none when the
// file or the key is not there.
std::optional<std::string> SettingValue(const std::filesystem::path& file, const std::string& key);
// The same for the file's text.
std::optional<std::string> SettingValueIn(std::string_view text, const std::string& key);

// A server setting that is no postgresql:// address.
class ServerSettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises ServerSettingError unless `address` is a postgresql:// (or postgres://) address that
// the server's client library can read (a query option it knows, with its value; a port that is a
// number; percent-escapes that are escapes; a bracketed host closed): the message names `where`
// it was set, never the address (it may hold a password).
void RequireServerAddress(const std::string& address, const std::string& where);

// The server of this run: the one `given` (--server), else SORINEL_SERVER, else Server= of the
// settings file; empty (the data folder's files) when none is set. Raises ServerSettingError
// (RequireServerAddress) for a setting that is no address the run can use.
std::string ServerFor(const std::optional<std::string>& given,
                      const std::filesystem::path& settings = SettingsFile());

// How long a run waits for its server before it says that the server does not answer:
// SORINEL_SERVER_TIMEOUT, else ServerTimeout= of the settings file, in seconds (a fraction
// allowed, from 0.1 to 3600); kServerTimeout (db/ServerWait.h) when neither is set. Raises
// ServerSettingError for anything else, naming where it was set.
std::chrono::milliseconds ServerTimeoutFor(const std::filesystem::path& settings = SettingsFile());

// Whether a setting that switches something on by default (AdditionsRule=, SuspectedRule=) leaves
// it on: off when it says 0, off, no or false, in any case; on otherwise, and when it is not set.
bool SettingOn(const std::filesystem::path& settings, const std::string& key);
