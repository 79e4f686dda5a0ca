// sorinel-dataset: database files and claim files from readable UTF-8 text, for the demo and
// for trying the program out.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "common/FileBytes.h"
#include "data/DataFiles.h"
#include "dataset/DataSet.h"

namespace {

std::string ReadText(const std::string& path) {
    try {
        return ReadWholeFile(path);
    } catch (const FileReadError& e) {
        // Becomes an error that names the path, for main to print.
        throw std::runtime_error("cannot read " + path + ": " + e.what());
    }
}

int Usage() {
    std::cerr << "usage: sorinel-dataset build DATA.txt DIR     the four database files in DIR\n"
                 "       sorinel-dataset claim CLAIM.txt FILE   a Shift_JIS claim file, CR LF\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return Usage();
    try {
        const std::string command = argv[1];
        // Read before the command is looked at, so an unreadable input ends the run before any
        // output is touched.
        const std::string text = ReadText(argv[2]);
        if (command == "build") {
            const std::filesystem::path dir = argv[3];
            // All four names are tested before BuildDataSet runs, so one existing file leaves the
            // folder as it was. This refusal exits with 1; wrong usage and errors exit with 2.
            for (const char* name :
                 {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName}) {
                if (std::filesystem::exists(dir / name)) {
                    std::cerr << (dir / name).string() << " exists; nothing was written\n";
                    return 1;
                }
            }
            BuildDataSet(dir, text);
            return 0;
        }
        if (command == "claim") {
            std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
            out << ClaimBytes(text);
            // A stream that failed to open or to write stays failed, so this one test after the
            // flush covers opening, writing and the last buffered bytes.
            if (!out.flush())
                throw std::runtime_error(std::string("cannot write ") + argv[3]);
            return 0;
        }
        return Usage();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
