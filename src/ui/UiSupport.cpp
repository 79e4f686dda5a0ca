/*
 * Shared support for the windows: fonts, error texts, menus, list boxes, line-wise output and
 * placement on the screen. Failures take one path: RunHandler catches what a handler throws,
 * FailureBoxText chooses the wording by the exception's type, and the sink it was given shows the
 * result. Helpers for a list, such as its row delegate and its event filter, are made children of
 * that list, so they go when it goes.
 */
#include "UiSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTranslator>

#include <algorithm>
#include <vector>

#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "db/DataFiles.h"
#include "db/ImportFiles.h"
#include "db/SQLiteException.h"

QFont JapaneseFixedFont(int pixelSize) {
    QFont font;
    // Qt tries the families in order, so the second serves only where the first is not installed.
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    // Pixels, not points: the size then does not change with the screen's DPI and keeps matching
    // geometry that is given in pixels.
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

bool UseJapaneseForQt() {
    // Set before the translation is looked for, so the locale is Japanese even when this function
    // answers false.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    static QTranslator translator; // lives as long as the application
    // A loaded translator is already installed, so a second call stops here rather than installing
    // it twice. After a failed load it is still empty, and the next call tries again.
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

QString ApplicationTitle() { return QStringLiteral("ソリネル"); }

QString ApplicationCaption() { return QStringLiteral("ソリネル0.2.8"); }

QString ErrorBoxText(const QString& message) {
    // Compared by character code: "）" (U+FF09) and "。" (U+3002) sort after "." and get one added,
    // while a text ending in "." or ")" stays as it is. back() needs a non-empty string, hence the
    // first test.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

// The first matching type decides the wording; anything unrecognised falls through to its bare
// what(). A new exception type that derives from one tested here must be tested before it.
QString FailureBoxText(const std::exception& failure) {
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    QString text;
    if (const auto* c = dynamic_cast<const ClaimFileError*>(&failure)) {
        text = QStringLiteral("レセプトファイル「%1」を読めません（%2）")
                   .arg(q(c->path()), q(c->reason()));
    } else if (const auto* u = dynamic_cast<const DataFileUnusable*>(&failure)) {
        text = QStringLiteral("データファイル「%1」は使えません。起動時に開けなかったか、この"
                              "プログラムのデータファイルではありません。メニュー「データ」の"
                              "「マスターの取り込み…」で用意してください")
                   .arg(q(u->path()));
    } else if (dynamic_cast<const ImportError*>(&failure)) {
        // The command line's words follow: they name the file, the line and the reason.
        text =
            QStringLiteral("取り込めませんでした。このファイルからは何も書き込んでいません。\n") +
            q(failure.what());
    } else if (const auto* db = dynamic_cast<const ESQLiteException*>(&failure)) {
        // Not every database failure belongs to a file; without a name the general sentence is
        // used. Both end in a line break, so the detail appended next starts its own line.
        text =
            db->file().empty()
                ? QStringLiteral("データベースの操作に失敗しました。\n")
                : QStringLiteral("データファイル「%1」の操作に失敗しました。\n").arg(q(db->file()));
        text += q(db->what());
    } else {
        text = q(failure.what());
    }
    return ErrorBoxText(text);
}

QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }

ErrorSink MessageBoxSink(QWidget* parent) {
    // The lambda keeps the bare parent pointer, so the sink must not be called once that widget is
    // destroyed.
    return [parent](const QString& title, const QString& text) {
        QMessageBox::critical(parent, title, text);
    };
}

// Qt does not support exceptions passing through its event loop, so slots that may throw need this
// around them. Only types derived from std::exception are caught; others go on to the caller.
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

// An event filter that turns double-clicks and chosen keys on a list into calls of the handler. It
// watches two objects because a list widget receives its key presses itself, but its mouse events
// arrive at the viewport.
class ListActivation : public QObject {
public:
    ListActivation(QListWidget* list, std::function<void()> handler, std::vector<int> keys)
        : QObject(list), list_(list), viewport_(list->viewport()), handler_(std::move(handler)),
          keys_(std::move(keys)) {
        list->installEventFilter(this);
        viewport_->installEventFilter(this);
    }

protected:
    // Events come also while the list is being destroyed: only the two events that matter are
    // looked at, by the pointers kept, before anything of the list is asked.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick && watched == viewport_) {
            Queue();
            // The event is passed on, so the list still does its own double-click handling; the
            // handler runs later, from the event loop. Since the call is queued on the list, it is
            // dropped if the list is destroyed first.
            return false;
        }
        if (event->type() == QEvent::KeyPress && watched == list_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) {
                // With no current row the handler is not called, but the key is still swallowed
                // below, so Enter in an empty list does not press a button of the dialog.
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

// The stream holds a pointer to buffer_, which is declared first and therefore is built before the
// stream and destroyed after it.
LineStream::LineStream(std::function<void(const std::string&)> onLine)
    : buffer_(std::move(onLine)), stream_(&buffer_) {}

// The buffer never sets up a put area, so every character written arrives here one at a time. "ab"
// and a line end grow line_ to "ab" and then hand it over without the line end.
LineStream::Buffer::int_type LineStream::Buffer::overflow(int_type c) {
    // An eof argument carries no character to store; any value other than eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (traits_type::to_char_type(c) == '\n') {
        onLine_(line_);
        line_.clear();
    } else {
        line_ += traits_type::to_char_type(c);
    }
    return c;
}

// The unfinished line is handed over but not cleared: "importing..." flushed and then finished
// with " done" arrives first as "importing..." and later as "importing... done". After std::endl
// the line is already empty, so nothing is sent twice.
int LineStream::Buffer::sync() {
    if (!line_.empty())
        onLine_(line_);
    return 0;
}

QString JapaneseCounts(const ImportCounts& n) {
    static const std::pair<const char*, const char*> names[] = {
        {"iyakuhin", "医薬品"},       {"sinryoukoui", "診療行為"}, {"syoubyoumei", "傷病名"},
        {"tokuteikizai", "特定器材"}, {"spine", "効能効果"},
    };
    // A table not in the list keeps its own name. The loop compares with n.table, not with this
    // text, which changes on a match.
    QString what = QString::fromStdString(n.table);
    for (const auto& [table, japanese] : names)
        if (n.table == table)
            what = QString::fromUtf8(japanese) + "（" + what + "）";
    QString text =
        QStringLiteral("%1: 取り込み前 %2 件、追加 %3、更新 %4、削除 %5、取り込み後 %6 件")
            .arg(what)
            .arg(n.before)
            .arg(n.inserted)
            .arg(n.updated)
            .arg(n.deleted)
            .arg(n.after);
    if (n.notFound > 0)
        text += QStringLiteral("（マスターになかったコード %1）").arg(n.notFound);
    return text;
}

QListWidget* MakeListBox(QWidget* parent, const char* name, QRect geometry, int pixels) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    list->setFont(JapaneseFixedFont(pixels));
    // setItemDelegate does not take ownership, so the delegate is given the list as its parent.
    list->setItemDelegate(new FixedRowDelegate(pixels, list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Buttons inside a QDialog are auto-default unless told otherwise, and Enter could then press
    // one.
    button->setAutoDefault(false);
    return button;
}

void CentreOnScreen(QWidget* window) {
    if (const QScreen* s = window->screen())
        window->move(s->availableGeometry().center() - window->rect().center());
}

// The filter object is not kept here: the list owns it. Each call adds another, so calling twice
// for one list runs handlers twice.
void OnListActivated(QListWidget* list, std::function<void()> handler, std::vector<int> keys) {
    new ListActivation(list, std::move(handler), std::move(keys));
}

std::vector<int> EnterKeys() { return {Qt::Key_Return, Qt::Key_Enter}; }

void PlaceOnScreen(QWidget& window, const QRect& available, bool centred) {
    // What the window manager adds around the window: both side borders in width, title bar and
    // borders in height. It is zero until the window has been framed, and an estimate then
    // replaces it.
    QSize frame = window.frameGeometry().size() - window.size();
    if (frame.height() <= 0) {
        const int border = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // Window managers draw taller title bars than the style's own; allow for a usual one.
        const int title = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 30);
        frame = QSize(2 * border, title + 2 * border);
    }
    // The order matters: the minimum size is applied last and wins over the free area. With
    // 1024x768 free and a frame of 2x32, a 1000x900 window becomes 1000x736; if its minimum height
    // were 800, it would stay 800 high.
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
    // A frame larger than the area would, when centred, begin above or left of it. Holding the
    // top-left corner inside keeps the title bar in reach and lets the overhang fall to the right
    // and below.
    place.moveLeft(std::max(available.left(), place.left()));
    place.moveTop(std::max(available.top(), place.top()));
    window.move(place.topLeft());
}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // Only the height is fixed; the width still follows the text, so long lines can be scrolled
    // sideways.
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the label cancels the click, as with a button. The signal goes out before
    // the base class sees the event, so a slot must not delete the label directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
