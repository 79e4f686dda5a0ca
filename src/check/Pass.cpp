/*
 * Interprets one patient in the caller's core, then returns AnalyzeRece's count.
 */
#include "Pass.h"

int CheckPatient(ReceCore& core, int index) {
    core.InterpretRece(index);
    // Emptied before AnalyzeRece, which then starts without names.
    core.Claim.SyNames.clear();
    return core.AnalyzeRece();
}

int ReadPatientForView(ReceCore& core, int index) {
    core.InterpretRece(index);
    core.ConvertRece();
    return core.AnalyzeRece();
}
