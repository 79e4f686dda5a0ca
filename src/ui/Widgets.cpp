/*
 * Builds the windows' named controls and lays them out. Geometry flows as a table of places:
 * Stretched returns a copy adjusted to the window's growth, and PlaceControls applies a table to
 * the live widgets, found by the object names that the Make functions set. List behaviour is
 * attached from outside, activation through an event filter and the line height through a
 * delegate, both children of the list that go with it.
 */
#include "Widgets.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cstring>

#include "paper/Fonts.h"

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& text) {
    QMenu* menu = bar->addMenu(text);
    menu->setObjectName(name);
    return menu;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& text, bool enabled) {
    QAction* item = menu->addAction(text);
    item->setObjectName(name);
    item->setEnabled(enabled);
    return item;
}

namespace {

class ListActivation : public QObject {
public:
    ListActivation(QListWidget* list, std::function<void()> handler, std::vector<int> keys)
        : QObject(list), list_(list), viewport_(list->viewport()), handler_(std::move(handler)),
          keys_(std::move(keys)) {
        // Keys reach the list itself but the mouse reaches its viewport, so the filter sits on
        // both.
        list->installEventFilter(this);
        viewport_->installEventFilter(this);
    }

protected:
    // Events come also while the list is being destroyed: only the two events that matter are
    // looked at, by the pointers kept, before anything of the list is asked.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick && watched == viewport_) {
            Queue();
            return false;
        }
        if (event->type() == QEvent::KeyPress && watched == list_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) {
                // With no current line the key is still swallowed, but the handler is not called.
                if (list_->currentRow() >= 0)
                    Queue();
                return true; // not also the dialog's default button
            }
        }
        return false;
    }

private:
    // Queued: the handler may show a modal window, which must not run inside this event.
    void Queue() { QMetaObject::invokeMethod(list_, handler_, Qt::QueuedConnection); }

    QListWidget* list_;
    QWidget* viewport_;
    std::function<void()> handler_;
    std::vector<int> keys_;
};

} // namespace

void OnListActivated(QListWidget* list, std::function<void()> handler, std::vector<int> keys) {
    new ListActivation(list, std::move(handler), std::move(keys));
}

std::vector<int> EnterKeys() { return {Qt::Key_Return, Qt::Key_Enter}; }

QListWidget* MakeListBox(QWidget* parent, const char* name, int pixels) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFont(JapaneseFixedFont(pixels));
    // setItemDelegate takes no ownership, so the delegate gets the list as its parent.
    list->setItemDelegate(new FixedRowDelegate(pixels, list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int pixels, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = JapaneseFixedFont(pixels);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// The first match counts; an unknown name gives a null rectangle.
QRect PlaceOf(const std::vector<Place>& places, const char* name) {
    for (const Place& p : places)
        if (std::strcmp(p.name, name) == 0)
            return p.rect;
    return {};
}

void PlaceControls(QWidget* window, const std::vector<Place>& places) {
    for (const Place& p : places) {
        auto* control = window->findChild<QWidget*>(p.name);
        if (!control)
            continue;
        // isEmpty holds when either side is zero or less, so a place of 120 x 0 also only moves
        // the control, which keeps its size.
        if (p.rect.size().isEmpty())
            control->move(p.rect.topLeft());
        else
            control->setGeometry(p.rect);
    }
}

std::vector<Place> Stretched(std::vector<Place> places, const std::vector<Stretch>& stretches,
                             const Growth& growth) {
    const auto delta = [&](Share s) {
        switch (s) {
        case Share::Left:
            return growth.left;
        case Share::Right:
            return growth.right;
        case Share::AllX:
            return growth.left + growth.right;
        case Share::Top:
            return growth.top;
        case Share::Bottom:
            return growth.bottom;
        case Share::AllY:
            return growth.top + growth.bottom;
        case Share::None:
            break;
        }
        return 0;
    };
    // A control at x 100, 200 wide, with x Left and w Right, under a growth of 10 left and 30
    // right, ends at x 110, 230 wide. Negative growth works the same way. A place without a
    // stretch stays as designed, and two stretches of one name add up.
    for (Place& p : places)
        for (const Stretch& s : stretches)
            if (std::strcmp(s.name, p.name) == 0) {
                p.rect.translate(delta(s.x), delta(s.y));
                p.rect.setSize(p.rect.size() + QSize(delta(s.w), delta(s.h)));
            }
    return places;
}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // Cut: every line taken for one pixel wide is given the list's width, and its text gives way
    // in it.
    return {cut_ ? 1 : QStyledItemDelegate::sizeHint(option, index).width(), height_};
}

// The list's font must be set in pixels, since pixelSize is -1 for a font set in points. The list
// does not delete a replaced delegate, so that is done here, after the new one is in; the old one
// must not serve another view.
void CutLinesAtTheEdge(QListWidget* list) {
    QAbstractItemDelegate* before = list->itemDelegate();
    list->setItemDelegate(new FixedRowDelegate(list->font().pixelSize(), list, true));
    delete before;
}

// The release comes to the label even when the pointer has left it since the press, so letting go
// outside gives no click.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
