#pragma once

#include <string>
#include <string_view>

// The addresses of the maker's web pages, which hang off one base address (SiteBase, ending
// with "/"). The search page takes an item name as EUC-JP, percent-encoded byte by byte.

inline constexpr const char* kDownloadPage = "download.php";
inline constexpr const char* kHomePage = "index.php";
inline constexpr const char* kSearchPage = "drug.php?dragname="; // the key is spelt so

// The two bytes of a Shift_JIS double-byte character as JIS X 0208 row and cell bytes, before
// the high bit is set. Plain byte arithmetic: every lead byte converts, vendor extensions too.
std::string SjisPairToEuc(unsigned char lead, unsigned char trail);

// Shift_JIS to EUC-JP: ASCII unchanged, half-width katakana after 0x8E, every other byte a lead
// byte taken with the byte after it (a zero byte when it is the last). Never fails.
std::string SjisToEuc(std::string_view sjis);

// "%" and two upper-case hexadecimal digits for every byte, letters and digits included.
std::string URLEncode(std::string_view bytes);

// What the web search looks up for an item name: the name up to its first full-width space
// (the bytes 0x81 0x40, found byte by byte, so also across two characters), the whole name
// when it has none.
std::string SearchTerm(std::string_view sjisItemName);

// The search page's address part after SiteBase for an item name (Shift_JIS).
std::string SearchPageFor(std::string_view sjisItemName);
