#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

// The shared corpus (a real claim file and the official masters) lies beside the checkout only
// on our machines: a test that reads it skips where it is missing. CI sets
// SORINEL_REQUIRE_CORPUS=1, so that a machine that lost the corpus fails instead of passing
// with the real-file tests skipped.

namespace corpus_detail {

inline bool Required() {
    const char* value = std::getenv("SORINEL_REQUIRE_CORPUS");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// The files of the list that are not there, one a line; empty when every one is.
inline std::string Missing(std::initializer_list<std::filesystem::path> files) {
    std::string missing;
    for (const std::filesystem::path& file : files)
        if (!std::filesystem::exists(file))
            missing += "\n  " + file.string();
    return missing;
}

} // namespace corpus_detail

// Skips the test, or fails it under SORINEL_REQUIRE_CORPUS, when one of the files is missing,
// naming each missing one. In a test's body or its fixture's SetUp:
//   SKIP_WITHOUT_CORPUS(claim, master);
#define SKIP_WITHOUT_CORPUS(...)                                                                   \
    if (const std::string missing_ = corpus_detail::Missing({__VA_ARGS__}); missing_.empty()) {    \
    } else if (corpus_detail::Required())                                                          \
        FAIL() << "SORINEL_REQUIRE_CORPUS is set and the shared corpus lacks:" << missing_;        \
    else                                                                                           \
        GTEST_SKIP() << "not in the shared corpus, which lies beside the checkout only on our "    \
                        "machines:"                                                                \
                     << missing_
