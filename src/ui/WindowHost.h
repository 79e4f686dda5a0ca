#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/DataPlace.h"

#include "ui/ErrorBoxes.h"
#include "ui/WindowPlaces.h"

class CandidateFinder;
class ClaimFile;
class Lookups;
class Dialogs;

// What the windows opened from the main window ask of it: the patient lines of its list, the
// reading of the selected patient into the view, the data files it holds open, the dialogs that
// ask the user (and show a window modally) and where failures go. It answers for the claim file it
// shows; no other window loads into it.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The selected line of the main list, -1 for none.
    virtual int SelectedPatient() const = 0;
    virtual int PatientLineCount() const = 0;
    virtual void SelectPatient(int index) = 0;
    // The nearest "病名もれ" patient line after `from` (step 1) or before it (step -1), or -1.
    virtual int NextUnbackedPatient(int from, int step) const = 0;
    // The nearest patient line the list shows (a filter may hide some) after `from` (step 1) or
    // before it (step -1); `from` itself when there is none, -1 when the list shows nothing.
    virtual int NextShownPatient(int from, int step) const = 0;
    // The claim files open in every tab, in tab order.
    virtual std::vector<const ClaimFile*> LoadedFiles() const = 0;
    // The path of the claim file on show (UTF-8), "" when none is.
    virtual std::string ClaimFilePath() const = 0;
    // Reads the selected patient afresh, checks it, shows its verdict line and shows it in the
    // view. Raises when no patient is selected, and what the reading raises.
    virtual void ShowSelectedPatient() = 0;

    // The one path after any store of learned data (a link or exemption taught, a deletion, a
    // registration, an import, a group): every patient of every open file is checked again, the
    // verdict lines, counts and filters follow, and an open view shows its patient afresh.
    // Nothing else re-checks the lists.
    virtual void LearnedDataChanged() = 0;

    // The data folder, and the server that holds the learned data when there is one.
    virtual const DataPlace& Storage() const = 0;
    // The lookups over the data files opened at start-up (raises for a file that did not open).
    virtual Lookups& DataLookups() = 0;
    // The candidates of the items of every open file, from one finder: made when first asked
    // for, made anew when a file opens or a tab closes, told of every store by
    // LearnedDataChanged. Raises what opening the data raises.
    virtual CandidateFinder& Candidates() = 0;

    // One for every window of the program.
    virtual Dialogs& UserDialogs() = 0;
    // Where the windows open, and where they were left.
    virtual const WindowPlaces& WindowPlacement() const = 0;
    virtual const ErrorSink& Errors() const = 0;
};
