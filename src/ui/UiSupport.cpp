#include "UiSupport.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "common/Sjis.h"
#include "db/SQLiteException.h"

QFont JapaneseFixedFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    font.setPixelSize(pixelSize);
    return font;
}

QFont JapaneseProportionalFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(pixelSize);
    return font;
}

QFont TahomaFont(int pixelSize) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    return font;
}

QString ApplicationTitle() { return QStringLiteral("ソリネル"); }

QString ApplicationCaption() { return QStringLiteral("ソリネル0.2.8"); }

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString FailureBoxText(const std::exception& failure) {
    return ErrorBoxText(QString::fromStdString(FailureText(failure)));
}

QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }

ErrorSink MessageBoxSink(QWidget* parent) {
    return [parent](const QString& title, const QString& text) {
        QMessageBox::critical(parent, title, text);
    };
}

void RunHandler(const ErrorSink& sink, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        sink(ApplicationTitle(), FailureBoxText(e));
    }
}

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
        : QObject(list), list_(list), handler_(std::move(handler)), keys_(std::move(keys)) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
            Queue();
            return false;
        }
        if (watched == list_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) {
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
    std::function<void()> handler_;
    std::vector<int> keys_;
};

} // namespace

QListWidget* MakeListBox(QWidget* parent, const char* name, QRect geometry, int pixels) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    list->setFont(JapaneseFixedFont(pixels));
    list->setItemDelegate(new FixedRowDelegate(pixels, list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

void CentreOnScreen(QWidget* window) {
    if (const QScreen* s = window->screen())
        window->move(s->availableGeometry().center() - window->rect().center());
}

void OnListActivated(QListWidget* list, std::function<void()> handler, std::vector<int> keys) {
    new ListActivation(list, std::move(handler), std::move(keys));
}

std::vector<int> EnterKeys() { return {Qt::Key_Return, Qt::Key_Enter}; }

void PlaceOnScreen(QWidget& window, const QRect& available, bool centred) {
    QSize frame = window.frameGeometry().size() - window.size();
    if (frame.height() <= 0) {
        const int border = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // Window managers draw taller title bars than the style's own; allow for a usual one.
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
    place.moveLeft(std::max(available.left(), place.left()));
    place.moveTop(std::max(available.top(), place.top()));
    window.move(place.topLeft());
}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
