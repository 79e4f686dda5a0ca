/*
 * Loads a claim file in one read, so that the parsed claims and the checksum come from the same
 * bytes.
 */
#include "MonthFile.h"

#include <filesystem>

#include "common/FileBytes.h"
#include "common/Sha256.h"

MonthFile LoadMonthFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const FileReadError& e) {
        throw ClaimFileError(path, e.what());
    }
    // Hashed before the next line moves the bytes away; `when` stays empty here.
    CountedMonth month{std::filesystem::path(path).filename().string(), Sha256Hex(bytes), {}};
    return {ClaimFile::FromBytes(std::move(bytes), path), std::move(month)};
}
