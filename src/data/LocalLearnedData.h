#pragma once

#include <cstdint>
#include <optional>

#include "data/DataPlace.h"

// A terminal switched to a server keeps its folder's data.dll, whose links and exemptions the
// server setting leaves unused until `sorinel-cli server upload` moves them there. Said once per
// server, so that a clerk's every run does not repeat it.

// The marker of the folder that remembers for which servers it was said, one per line.
inline constexpr const char* kLocalDataToldFileName = "server-told.txt";

struct LocalLearnedData {
    std::int64_t links = 0, exemptions = 0;
};

// What the folder's data.dll holds that a run on the place's server leaves unused, when it is
// to be said: none without a server, without data.dll (none is made), for one that holds no row
// or is no data file of this program, when it was said for this server already, or when the
// server does not answer or lacks the tables (the work's own failure says that). Never raises:
// whatever cannot be read is not said.
std::optional<LocalLearnedData> UntoldLocalLearnedData(const DataPlace& place);

// Remembers that it was said for the place's server. Never raises: a folder that cannot be
// written is told again the next time.
void RememberLocalDataTold(const DataPlace& place);
