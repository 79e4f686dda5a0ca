#pragma once

#include <string>
#include <string_view>

// The text with every password of a PostgreSQL connection address or connection string in it
// replaced by "***": in "postgresql://user:secret@host/db" (or "postgres://"), and the value of
// every "password=" (a parameter of the address or a keyword of a connection string, quoted or
// not). For messages that repeat what a user typed: an address may carry its password.
std::string WithoutPasswords(std::string_view text);
