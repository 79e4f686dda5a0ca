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
            kLearnFileName, {"brain", "musi"}, {learned::kCreateBrain, learned::kCreateMusi}};
        learnFile.create.insert(learnFile.create.end(), std::begin(learned::kIndexes),
                                std::end(learned::kIndexes));
        // Made with the file, but not required of it: files made before groups lack it.
        learnFile.create.push_back(learned::kCreateGroups);
        DataFileSpec indicationFile{kIndicationFileName, {"spine"}, {indications::kCreateSpine}};
        indicationFile.create.insert(indicationFile.create.end(), std::begin(indications::kIndexes),
                                     std::end(indications::kIndexes));
        DataFileSpec statisticsFile{kAutoStudyFileName,
                                    {"Auto", "CountIY"},
                                    {statistics::kCreateAuto, statistics::kCreateCountIY},
                                    {statistics::kLargePages}};
        statisticsFile.create.insert(statisticsFile.create.end(),
                                     std::begin(statistics::kAutoIndexes),
                                     std::end(statistics::kAutoIndexes));
        statisticsFile.create.push_back(statistics::kCountIndex);
        // As musi_group: made with the file, not required of files made before it.
        statisticsFile.create.push_back(statistics::kCreateMonths);
        return std::vector<DataFileSpec>{masterFile, learnFile, indicationFile, statisticsFile};
    }();
    return specs;
}
