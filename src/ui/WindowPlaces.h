#pragma once

#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QHideEvent;
class QShowEvent;
class QScreen;
class QSettings;
class QWidget;

// Where the windows open and what is remembered of them. A window opens inside the free area
// of its screen with its title bar on it: where the clerk last left it on that screen (its place,
// its size, maximised or not) while that still fits, else at its designed size, shrunk where the
// area is smaller, centred or at the area's top-left corner. What is remembered goes into the
// program's state file, never into the user's settings file.
class WindowPlaces {
public:
    // `state` opens the state file, a file of their own in tests.
    explicit WindowPlaces(std::function<std::unique_ptr<QSettings>()> state);

    enum class Origin { Centred, TopLeft };
    // Before the window is shown: a window manager takes a move made once the native window
    // exists, but before it is framed, as the place of the inside, and the title bar ends up
    // above the screen. `designed` is the window's size as it was laid out.
    void Place(QWidget& window, QSize designed, Origin origin) const;
    // Once the window is framed: a frame larger than allowed for that runs off the free area is
    // brought back into it, the window shrinking where it must.
    void KeepInside(QWidget& window) const;
    // When the window is hidden (closed): its frame's place and its size on its screen.
    void Remember(const QWidget& window) const;

    // The program's state file, for what another window remembers besides its place.
    std::unique_ptr<QSettings> State() const;

    // Screens are told apart by name and size, so a laptop's own screen and the one it is
    // plugged into each keep their places.
    static QString ScreenKey(const QScreen& screen);

private:
    std::function<std::unique_ptr<QSettings>()> state_;
};

// Shrinks a window whose frame would not fit in `available` (a screen's free area) so that it
// does, down to its minimum size, never growing it; then places the frame centred in that
// area or at its top-left corner. Before a window manager has framed the window, a frame as
// large as usual ones is allowed for.
void PlaceOnScreen(QWidget& window, const QRect& available, bool centred);

// A window of the program that opens where WindowPlaces says and is remembered when it closes.
// The window calls Manage at the end of its constructor, at its designed size.
template <class Window> class PlacedWindow : public Window {
public:
    using Window::Window;

    void setVisible(bool visible) override {
        if (visible && !this->isVisible() && places_)
            places_->Place(*this, designed_, origin_);
        Window::setVisible(visible);
    }

protected:
    void Manage(const WindowPlaces& places, WindowPlaces::Origin origin) {
        places_ = &places;
        origin_ = origin;
        designed_ = this->size();
    }
    void showEvent(QShowEvent* event) override {
        Window::showEvent(event);
        if (places_)
            QTimer::singleShot(0, this, [this] { places_->KeepInside(*this); });
    }
    void hideEvent(QHideEvent* event) override {
        if (places_)
            places_->Remember(*this);
        Window::hideEvent(event);
    }

private:
    const WindowPlaces* places_ = nullptr;
    WindowPlaces::Origin origin_ = WindowPlaces::Origin::Centred;
    QSize designed_;
};
