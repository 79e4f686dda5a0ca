#pragma once

#include <QString>

#include <exception>
#include <filesystem>
#include <functional>

struct DataFileProblem;
struct ImportCounts;
class QWidget;

// The program's name on screen, and what its boxes say when something fails.

// The title of every message box.
QString ApplicationTitle();
// "ソリネル" and the version: the main window's caption and the about window's version.
QString ApplicationCaption();

// An error box's text: the message, with "." added when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// What the error box says about a failure: a sentence in Japanese saying what failed (naming
// the file where the failure belongs to one, and, for a file another program holds, that it is
// in use and to try again), followed where there is one by the diagnostic detail word for word
// (the access layer's message, the import's reason), and ErrorBoxText's rule applied to the
// whole. Every error box of the program is composed here.
QString FailureBoxText(const std::exception& failure);

// A data file that cannot serve, in Japanese: in use by another program (try again), or no
// data file of this program (with the command line's words that say what to do).
QString DataFileProblemText(const std::filesystem::path& dir, const DataFileProblem& problem);

// What an import did to a table, in Japanese: "医薬品（iyakuhin）: 取り込み前 0 件、追加 3、…".
QString JapaneseCounts(const ImportCounts& counts);

// A yes/no question in a box whose default answer (Enter) is "いいえ": for a choice that is not
// easily taken back. Answers whether "はい" was chosen.
bool AskDefaultingToNo(QWidget* parent, const QString& question);

// Where a handler's failure goes: a message box by default, a recorder in tests.
using ErrorSink = std::function<void(const QString& title, const QString& text)>;
ErrorSink MessageBoxSink(QWidget* parent);

// Runs a handler; an exception that leaves it is shown, and the program goes on. What the
// handler did before the failure stays done.
void RunHandler(const ErrorSink& sink, const std::function<void()>& handler);
