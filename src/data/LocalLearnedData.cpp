#include "LocalLearnedData.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "data/DataFiles.h"
#include "db/FileDatabase.h"
#include "db/PgDatabase.h"

namespace {

std::filesystem::path Marker(const DataPlace& place) { return place.dir / kLocalDataToldFileName; }

bool Told(const DataPlace& place, const std::string& server) {
    std::ifstream in(Marker(place));
    for (std::string line; std::getline(in, line);)
        if (line == server)
            return true;
    return false;
}

} // namespace

std::optional<LocalLearnedData> UntoldLocalLearnedData(const DataPlace& place) {
    try {
        if (!place.OnServer())
            return std::nullopt;
        const std::filesystem::path file = place.dir / kLearnFileName;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec) ||
            Told(place, ServerDisplayName(place.server)))
            return std::nullopt;
        FileDatabase db(file.string());
        LocalLearnedData data;
        data.links = db.GetTable("SELECT count(*) FROM brain;").FieldAsInt64(0);
        data.exemptions = db.GetTable("SELECT count(*) FROM musi;").FieldAsInt64(0);
        db.Close();
        if (data.links == 0 && data.exemptions == 0)
            return std::nullopt;
        // Said of a server that serves: one that does not answer or is not set up is the
        // work's own failure to say, and the note waits for the server that will be used.
        OpenLearned(place)->Close();
        return data;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RememberLocalDataTold(const DataPlace& place) {
    try {
        if (!place.OnServer())
            return;
        const std::string server = ServerDisplayName(place.server);
        if (Told(place, server))
            return;
        std::ofstream(Marker(place), std::ios::app) << server << '\n';
    } catch (const std::exception&) {
        // Said again next time.
    }
}
