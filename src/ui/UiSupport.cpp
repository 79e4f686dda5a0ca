#include "UiSupport.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

#include "common/Sjis.h"

QFont JapaneseFixedFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    font.setPixelSize(pixelSize);
    return font;
}

QString ApplicationTitle() { return QStringLiteral("ソリネル"); }

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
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
        sink(ApplicationTitle(), ErrorBoxText(QString::fromUtf8(e.what())));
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
