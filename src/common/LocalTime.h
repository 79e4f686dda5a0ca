#pragma once

#include <string>

// Now as the clinic's clock shows it, with its offset: "2024-11-05 10:12:03 +0900". What the
// program records of when something was done, for people to read.
std::string LocalTimeNow();
