#pragma once

#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStyledItemDelegate>

struct ImportCounts;
class QListWidget;
class QPushButton;

#include <exception>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// "ＭＳ ゴシック" where Windows has it, else IPAGothic: in both a full-width character is exactly
// two half-width cells wide, so the byte-laid columns of the lists line up.
QFont JapaneseFixedFont(int pixelSize);

// "ＭＳ Ｐゴシック" where Windows has it, else IPAPGothic.
QFont JapaneseProportionalFont(int pixelSize);
// The windows' own font: Tahoma at the given pixel size.
QFont TahomaFont(int pixelSize);

// Qt's own dialogs (files, the buttons of the message boxes) in Japanese like the windows,
// whatever the system's language: Qt's Japanese translation (qt6-translations-l10n) is
// installed into the application and Japanese made the default locale. Answers whether the
// translation was found.
bool UseJapaneseForQt();

// The title of every error box.
QString ApplicationTitle();
// "ソリネル0.2.8": the main window's caption and the about window's version.
QString ApplicationCaption();

// An error box's text: the message, with "." added when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// What the error box says about a failure: a sentence in Japanese saying what failed (naming
// the file where the failure belongs to one), followed where there is one by the diagnostic
// detail word for word (the access layer's message, the import's reason), and ErrorBoxText's
// rule applied to the whole. Every error box of the program is composed here.
QString FailureBoxText(const std::exception& failure);

// The text of a Shift_JIS line for the screen.
QString FromSjis(const std::string& sjis);

// Where a handler's failure goes: a message box by default, a recorder in tests.
using ErrorSink = std::function<void(const QString& title, const QString& text)>;
ErrorSink MessageBoxSink(QWidget* parent);

// Runs a handler; an exception that leaves it is shown, and the program goes on. What the
// handler did before the failure stays done.
void RunHandler(const ErrorSink& sink, const std::function<void()>& handler);

// Menus and their items keep the designer names the tests find them by.
QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& text);
QAction* AddItem(QMenu* menu, const char* name, const QString& text, bool enabled = true);

// Calls `handler` (queued, after the event is done) on a double-click anywhere in the list, as
// the list boxes of the windows report it, and, when `keys` holds them, on those keys: Enter
// on a chosen line acts like a double-click where a person expects it to.
void OnListActivated(QListWidget* list, std::function<void()> handler, std::vector<int> keys = {});
// Return and the keypad's Enter.
std::vector<int> EnterKeys();

// A list box of the windows: "ＭＳ ゴシック" at `pixels`, lines `pixels` high, one line selectable.
QListWidget* MakeListBox(QWidget* parent, const char* name, QRect geometry, int pixels);
// A button that never becomes the dialog's default: Enter belongs to the lists.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry);
// Places the window in the middle of its screen.
void CentreOnScreen(QWidget* window);
// Shrinks a window whose frame would not fit in `available` (a screen's free area) so that it
// does, down to its minimum size, never growing it; then places the frame centred in that
// area or at its top-left corner. Before a window manager has framed the window, a title bar
// of the style's height is allowed for.
void PlaceOnScreen(QWidget& window, const QRect& available, bool centred);

// A stream that hands each line written to it to a function: a line as far as it is written
// when the stream is flushed (so "importing..." shows before the work), and again whole at its
// end of line.
class LineStream {
public:
    explicit LineStream(std::function<void(const std::string& line)> onLine);
    std::ostream& Stream() { return stream_; }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::function<void(const std::string&)> onLine)
            : onLine_(std::move(onLine)) {}

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        std::function<void(const std::string&)> onLine_;
        std::string line_;
    };
    Buffer buffer_;
    std::ostream stream_;
};

// What an import did to a table, in Japanese: "医薬品（iyakuhin）: 取り込み前 0 件、追加 3、…".
QString JapaneseCounts(const ImportCounts& counts);

// A list line height fixed in pixels, as the list boxes of the windows have.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int height_;
};

// A label that answers a click, like the path label of the main window.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
