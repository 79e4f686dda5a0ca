#pragma once

#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStyledItemDelegate>

#include <exception>
#include <functional>
#include <string>

// "ＭＳ ゴシック" where Windows has it, else IPAGothic: in both a full-width character is exactly
// two half-width cells wide, so the byte-laid columns of the lists line up.
QFont JapaneseFixedFont(int pixelSize);

// The title of every error box.
QString ApplicationTitle();

// An error box's text: the message, with "." added when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// What the error box says about a failure: a database failure's file in front of its message,
// "<file>: <message>", and ErrorBoxText's rule applied to the whole. Every error box of the
// program is composed here.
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
