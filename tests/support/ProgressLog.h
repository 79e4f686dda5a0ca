#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "data/ImportFiles.h"

// What an import reported, as lines ("<file>: <what it holds>", "made <file>", "writing
// <file> i/n", "written <file>") and the row counts it gave.
struct ProgressLog : ImportProgress {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> rows; // done, total

    std::string str() const { return text; }
    void Reading(const std::filesystem::path& file, int index, int files) override {
        text += "reading " + file.filename().string() + " " + std::to_string(index + 1) + "/" +
                std::to_string(files) + "\n";
    }
    void Read(const std::filesystem::path& file, const std::string& what) override {
        text += file.string() + ": " + what + "\n";
    }
    void Made(const std::string& what) override { text += "made " + what + "\n"; }
    void Writing(const std::filesystem::path& file, int index, int files) override {
        text += "writing " + file.filename().string() + " " + std::to_string(index + 1) + "/" +
                std::to_string(files) + "\n";
    }
    void Rows(std::size_t done, std::size_t total) override { rows.emplace_back(done, total); }
    void Written(const std::filesystem::path& file) override {
        text += "written " + file.filename().string() + "\n";
    }
};
