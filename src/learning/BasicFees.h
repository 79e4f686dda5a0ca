#pragma once

#include "data/DataPlace.h"

// Stores, for every procedure of the imported procedure master whose section (column 85) is A
// (basic fees: 初診料, 再診料, …), the exemption "学習不要" would store (key = code + "SI-",
// name = the master's name), skipping keys already stored, in one transaction. Answers how
// many it added. Raises DataFolderError when analyzE3.dll or data.dll cannot serve, and
// std::runtime_error when the master has no such column.
int ExemptBasicFees(const DataPlace& place);
