#pragma once

#include "check/ReceCore.h"

// One patient as the open pass checks it: interpreted, disease names left for the check to
// look up, checked. Answers the number of unbacked items.
int CheckPatient(ReceCore& core, int index);

// One patient as the individual view shows it: interpreted, every name looked up, checked.
int ReadPatientForView(ReceCore& core, int index);
