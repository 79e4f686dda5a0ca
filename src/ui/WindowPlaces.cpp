/*
 * Restores, corrects and records the geometry of top-level windows, by window and screen. Place
 * runs before showing and takes the remembered frame if it still fits, else hands over to
 * PlaceOnScreen, which has to guess the frame's thickness. KeepInside runs once the real frame is
 * known and corrects that guess. Remember writes the values that the next Place reads, so both
 * must use the same keys and the same group from GroupOf.
 */
#include "WindowPlaces.h"

#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

const QScreen* ScreenOf(const QWidget& window) {
    // A dialog opens on the screen of the window it belongs to.
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : &window;
    return owner->screen();
}

// A window named "main" on a 1920 x 1080 screen "HDMI-1" gets "Places/main/HDMI_1_1920x1080".
// Windows with the same object name share one entry.
QString GroupOf(const QWidget& window, const QScreen& screen) {
    return QStringLiteral("Places/") + window.objectName() + QLatin1Char('/') +
           WindowPlaces::ScreenKey(screen);
}

// The frame around the inside: what a window manager added, or nothing yet.
QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry(), inside = window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

} // namespace

WindowPlaces::WindowPlaces(std::function<std::unique_ptr<QSettings>()> state)
    : state_(std::move(state)) {}

std::unique_ptr<QSettings> WindowPlaces::State() const { return state_(); }

// Replacing the other characters also keeps a slash in a screen's name from opening a further
// settings group.
QString WindowPlaces::ScreenKey(const QScreen& screen) {
    QString name = screen.name();
    for (QChar& c : name)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    const QSize size = screen.geometry().size();
    return name + QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
}

void WindowPlaces::Place(QWidget& window, QSize designed, Origin origin) const {
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const auto state = state_();
    state->beginGroup(GroupOf(window, *screen));
    const QRect frame = state->value(QStringLiteral("frame")).toRect();
    const QSize size = state->value(QStringLiteral("size")).toSize();
    const bool maximized = state->value(QStringLiteral("maximized")).toBool();
    state->endGroup();
    // A place left on a larger screen, or before the window's smallest size grew, is not kept.
    const QSize smallest = window.minimumSize();
    // Missing values read as invalid and fail here, so a first opening takes the designed size.
    if (frame.isValid() && size.isValid() && available.contains(frame) &&
        size.width() >= smallest.width() && size.height() >= smallest.height() &&
        size.width() <= frame.width() && size.height() <= frame.height()) {
        // resize takes the inside and move the frame's corner, hence the two stored values. Both
        // come before maximising, so that the window has this place to return to.
        window.resize(size);
        window.move(frame.topLeft());
        if (maximized)
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    if (designed.isValid())
        window.resize(designed.expandedTo(smallest));
    PlaceOnScreen(window, available, origin == Origin::Centred);
}

void WindowPlaces::KeepInside(QWidget& window) const {
    const QScreen* screen = ScreenOf(window);
    if (!screen || window.isMaximized() || window.isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (frame == window.geometry() || available.contains(frame))
        return; // not framed yet, or inside
    const QSize margins = frame.size() - window.size();
    // The minimum size is applied last and wins, so the window may still be larger than the area.
    const QSize fitted =
        window.size().boundedTo(available.size() - margins).expandedTo(window.minimumSize());
    if (fitted != window.size())
        window.resize(fitted);
    QRect place(frame.topLeft(), fitted + margins);
    // Right and bottom are pulled in first, left and top last, so a frame too large for the area
    // keeps its title bar visible. In an area 1920 wide from 0, a frame 1000 wide at x 1200 has
    // its right edge moved from 2199 to 1919 and starts at 920.
    place.moveRight(std::min(place.right(), available.right()));
    place.moveBottom(std::min(place.bottom(), available.bottom()));
    place.moveLeft(std::max(place.left(), available.left()));
    place.moveTop(std::max(place.top(), available.top()));
    window.move(place.topLeft());
}

void WindowPlaces::Remember(const QWidget& window) const {
    const QScreen* screen = window.screen();
    if (!screen || window.isMinimized())
        return;
    const bool maximized = window.isMaximized();
    // For a maximised window the normal geometry is stored, not the one filling the screen. A
    // minimised window leaves the earlier entry as it was.
    const QRect inside = maximized ? window.normalGeometry() : window.geometry();
    const auto state = state_();
    state->beginGroup(GroupOf(window, *screen));
    state->setValue(QStringLiteral("frame"), inside.marginsAdded(FrameMargins(window)));
    state->setValue(QStringLiteral("size"), inside.size());
    state->setValue(QStringLiteral("maximized"), maximized);
    state->endGroup();
}

void PlaceOnScreen(QWidget& window, const QRect& available, bool centred) {
    QSize frame = window.frameGeometry().size() - window.size();
    // No height beyond the inside means not framed yet. The least allowance is 8 wide and 38 high,
    // which leaves 1042 of a height of 1080 for the inside.
    if (frame.height() <= 0) {
        // Window managers draw wider borders and taller title bars than the style's own.
        const int border = std::max(window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
        const int title = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 30);
        frame = QSize(2 * border, title + 2 * border);
    }
    const QSize fitted =
        window.size().boundedTo(available.size() - frame).expandedTo(window.minimumSize());
    if (fitted != window.size())
        window.resize(fitted);
    // move() places the frame's top-left corner.
    QRect place(QPoint(), fitted + frame);
    if (centred)
        place.moveCenter(available.center());
    else
        place.moveTopLeft(available.topLeft());
    // Centring a frame 1000 wide in an area 800 wide from 0 would start it at -100; this brings it
    // back to 0.
    place.moveLeft(std::max(available.left(), place.left()));
    place.moveTop(std::max(available.top(), place.top()));
    window.move(place.topLeft());
}
