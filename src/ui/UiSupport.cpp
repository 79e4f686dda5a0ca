#include "UiSupport.h"

#include <QMessageBox>
#include <QMouseEvent>

#include "common/Sjis.h"
#include "db/SQLiteException.h"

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

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
