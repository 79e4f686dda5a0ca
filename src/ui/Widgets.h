#pragma once

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// The controls of the windows, made alike: names the tests find them by, fonts, line heights,
// and the keys a person expects.

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& text);
QAction* AddItem(QMenu* menu, const char* name, const QString& text, bool enabled = true);

// Calls `handler` (queued, after the event is done) on a double-click anywhere in the list, as
// the list boxes of the windows report it, and, when `keys` holds them, on those keys: Enter
// on a chosen line acts like a double-click where a person expects it to.
void OnListActivated(QListWidget* list, std::function<void()> handler, std::vector<int> keys = {});
// Return and the keypad's Enter.
std::vector<int> EnterKeys();

// A list box of the windows: "ＭＳ ゴシック" at `pixels`, lines `pixels` high, one line selectable.
QListWidget* MakeListBox(QWidget* parent, const char* name, int pixels);
// A button that never becomes the dialog's default: Enter belongs to the lists.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text);
// A label in "ＭＳ ゴシック" at `pixels`.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int pixels,
                  bool bold = false);

// Where each control of a window stands at the window's designed size: the one place a
// window's geometry is written. Controls are found by their object names.
struct Place {
    const char* name;
    QRect rect;
};
// Gives every named child of `window` its place; a place with a zero size only moves it.
void PlaceControls(QWidget* window, const std::vector<Place>& places);

// How a window's controls take what its client has more or less than its designed size. The
// width's difference is split into a left and a right share, the height's into a top and a
// bottom share; each edge of a control names the share it moves by.
enum class Share { None, Left, Right, AllX, Top, Bottom, AllY };
struct Stretch {
    const char* name;
    Share x, y, w, h;
};
struct Growth {
    int left, right, top, bottom;
};
// The places moved and sized by the stretches of their controls.
std::vector<Place> Stretched(std::vector<Place> places, const std::vector<Stretch>& stretches,
                             const Growth& growth);
// The designed rectangle of a control.
QRect PlaceOf(const std::vector<Place>& places, const char* name);

// A list line height fixed in pixels, as the list boxes of the windows have. A line wider than
// its list scrolls the list sideways, or, `cut`, gives way at the list's right edge ("…").
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent, bool cut = false)
        : QStyledItemDelegate(parent), height_(height), cut_(cut) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int height_;
    bool cut_;
};
// Cuts the list box's lines at its right edge, whatever its width, instead of scrolling it
// sideways.
void CutLinesAtTheEdge(QListWidget* list);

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
