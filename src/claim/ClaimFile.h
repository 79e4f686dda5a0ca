#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The 51 positions (0 to 50) of one record line; a position the line does not supply is empty.
inline constexpr int kFieldCount = 51;
using FieldArray = std::array<std::string, kFieldCount>;

// A claim file that cannot be read. The message names the path and the reason.
class ClaimFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits at commas, byte by byte (0x2C never occurs inside a Shift_JIS character). Fields
// beyond position 50 are dropped.
void Explode(std::string_view separator, std::string_view line, FieldArray& fields);
FieldArray Explode(std::string_view line);

// Splits bytes into lines at CR LF, lone CR or lone LF; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view bytes);

// Claim bytes as the program holds them. A file someone converted to UTF-8 (well-formed UTF-8
// and not plain ASCII) is converted back to Shift_JIS, a byte-order mark at its start dropped,
// and the answer is true. Any other bytes stay exactly as they are.
bool ConvertUtf8Claim(std::string& bytes);

// Reads the whole file as bytes and splits it into lines, with no change of encoding but the
// one of ConvertUtf8Claim; *fromUtf8 (when given) says whether that happened. Raises
// ClaimFileError.
std::vector<std::string> LoadClaimLines(const std::string& path, bool* fromUtf8 = nullptr);
