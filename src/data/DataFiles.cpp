#include "DataFiles.h"

const std::vector<DataFileSpec>& DataFileSpecs() {
    static const std::vector<DataFileSpec> specs = [] {
        DataFileSpec masterFile{kMasterFileName, {}, {}};
        for (const masters::Master& m : masters::kMasters) {
            masterFile.tables.push_back(m.table);
            masterFile.create.push_back(masters::CreateMasterTable(m.table, m.officialColumns));
        }
        masterFile.create.insert(masterFile.create.end(), std::begin(masters::kIndexes),
                                 std::end(masters::kIndexes));
        DataFileSpec learnFile{
            kLearnFileName,
            {learned::kBrainTable.name, learned::kMusiTable.name},
            {learned::kBrainTable.CreateInFile(), learned::kMusiTable.CreateInFile()}};
        for (const Statement& index : learned::kIndexes)
            learnFile.create.emplace_back(index.File());
        // Made with the file, but not required of it: files made before groups lack it.
        learnFile.create.push_back(learned::kGroupTable.CreateInFile());
        DataFileSpec indicationFile{kIndicationFileName, {"spine"}, {indications::kCreateSpine}};
        indicationFile.create.insert(indicationFile.create.end(), std::begin(indications::kIndexes),
                                     std::end(indications::kIndexes));
        DataFileSpec statisticsFile{
            kAutoStudyFileName,
            {statistics::kAutoTable.name, statistics::kCountTable.name},
            {statistics::kAutoTable.CreateInFile(), statistics::kCountTable.CreateInFile()},
            {statistics::kLargePages}};
        for (const Statement& index : statistics::kAutoIndexes)
            statisticsFile.create.emplace_back(index.File());
        statisticsFile.create.emplace_back(statistics::kCountIndex.File());
        // As musi_group: made with the file, not required of files made before it.
        statisticsFile.create.push_back(statistics::kMonthsTable.CreateInFile());
        return std::vector<DataFileSpec>{masterFile, learnFile, indicationFile, statisticsFile};
    }();
    return specs;
}
