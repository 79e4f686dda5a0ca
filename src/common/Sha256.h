#pragma once

#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4) of bytes, as 64 lower-case hexadecimal digits: what tells one month's
// claim file from another, whatever it is named.
std::string Sha256Hex(std::string_view bytes);
