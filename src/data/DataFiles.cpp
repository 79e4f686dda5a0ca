/*
 * Describes the database files from their table schemas and answers which of them the folder or a
 * server holds. DataFileSpecs builds the list once, at its first call, and the lookups below walk
 * that same list. SpecOf derives an entry from one file's schema; the masters' entry is put
 * together from kMasters instead, one table and one index for each master.
 */
#include "DataFiles.h"

#include "data/ServerTables.h"

namespace {

std::vector<std::string> KeptIndexes(const FileSchema& file) {
    std::vector<std::string> out;
    for (const IndexSchema& index : file.indexes)
        out.push_back(index.CreateInFile());
    return out;
}

DataFileSpec SpecOf(const FileSchema& file, std::vector<std::string> settings = {}) {
    return {file.name,         file.RequiredTables(), file.CreateInFile(),
            KeptIndexes(file), std::move(settings),   server::HoldsFile(file.name)};
}

} // namespace

const std::vector<DataFileSpec>& DataFileSpecs() {
    static const std::vector<DataFileSpec> specs = [] {
        // onServer keeps its default, false, so the masters stay in the folder even when the place
        // has a server.
        DataFileSpec masterFile{kMasterFileName, {}, masters::CreateInFile(), {}};
        for (const masters::Master& m : masters::kMasters) {
            masterFile.tables.push_back(m.table);
            masterFile.indexes.push_back(m.index.CreateInFile());
        }
        return std::vector<DataFileSpec>{masterFile, SpecOf(learned::kFile),
                                         SpecOf(indications::kFile),
                                         SpecOf(statistics::kFile, {statistics::kLargePages})};
    }();
    return specs;
}

const DataFileSpec& DataFileSpecOf(std::string_view file) {
    for (const DataFileSpec& spec : DataFileSpecs())
        if (file == spec.file)
            return spec;
    throw std::invalid_argument("not a data file: " + std::string(file));
}

std::vector<std::string> FolderFiles(const DataPlace& place,
                                     const std::vector<std::string>& files) {
    std::vector<std::string> there;
    // Without a server the name is not looked up, so an unknown one passes through; with one,
    // DataFileSpecOf throws for it.
    for (const std::string& f : files)
        if (!place.OnServer() || !DataFileSpecOf(f).onServer)
            there.push_back(f);
    return there;
}

std::vector<std::string> ServerHeldFiles() {
    std::vector<std::string> files;
    for (const DataFileSpec& spec : DataFileSpecs())
        if (spec.onServer)
            files.emplace_back(spec.file);
    return files;
}
