/*
 * Turns failures into Japanese error boxes and builds the texts those boxes need. RunHandler calls
 * a handler, catches a std::exception that leaves it, has FailureBoxText choose a sentence by the
 * exception's dynamic type, and hands title and text to an ErrorSink; the sink made by
 * MessageBoxSink shows them in a box. The text functions keep no state beyond constant tables and
 * sentences. Two more of them word the state of a data file and the counts of an import.
 */
#include "ErrorBoxes.h"

#include <QMessageBox>

#include "claim/ClaimFile.h"
#include "common/Version.h"
#include "data/DataFiles.h"
#include "data/DataPlace.h"
#include "data/DataSetup.h"
#include "data/ImportFiles.h"
#include "data/ServerSetting.h"
#include "db/DatabaseError.h"

QString ApplicationTitle() { return QStringLiteral("ソリネル"); }

QString ApplicationCaption() { return ApplicationTitle() + QString::fromLatin1(kVersion); }

QString ErrorBoxText(const QString& message) {
    // The comparison is by UTF-16 code unit: "failed" becomes "failed.", while "failed." and
    // "failed!" stay, since "!" sorts before ".". The empty test comes first because back() needs
    // a character.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A failure's reason without the statement it names: `context "statement" : reason`.
std::string WithoutStatement(const std::string& message) {
    // `open "SELECT 1" : locked` gives `locked`: the second search starts after the opening quote,
    // and the mark it looks for is 4 characters long. A message without a quote or without that
    // mark comes back whole.
    const std::size_t open = message.find('"');
    const std::size_t close = open == std::string::npos ? open : message.find("\" : ", open + 1);
    return close == std::string::npos ? message : message.substr(close + 4);
}

const QString& InUseText() {
    // The sentence begins with a particle, so it reads right only directly after a quoted file
    // name.
    static const QString text = QStringLiteral(
        "は他のプログラムが使用中のため、使えませんでした。そのプログラムの作業が終わってから、"
        "もう一度お試しください。");
    return text;
}

} // namespace

// The tests run from top to bottom and the first match decides. dynamic_cast also matches derived
// types, so a type that derives from another one in the chain must be tested before its base, or
// the base's sentence is shown.
QString FailureBoxText(const std::exception& failure) {
    QString text;
    if (const auto* k = dynamic_cast<const NotMedicalClaimFile*>(&failure)) {
        const QString kind = Q(k->kind().japanese);
        // One arg call takes the three strings together, so a "%2" inside the path stays as it is
        // instead of being filled in, and both %2 marks get the kind.
        text = QStringLiteral("「%1」は%2のレセプトファイルです（%3）。このプログラムが確認するのは"
                              "医科のレセプトだけで、%2のレセプトは確認しません。何もしていません")
                   .arg(Q(k->path()), kind, Q(k->kind().evidenceJa));
    } else if (const auto* c = dynamic_cast<const ClaimFileError*>(&failure)) {
        text = QStringLiteral("レセプトファイル「%1」を読めません（%2）")
                   .arg(Q(c->path()), Q(c->reason()));
    } else if (const auto* n = dynamic_cast<const NoPatientsError*>(&failure)) {
        text = QStringLiteral("このファイルには患者のレセプト（RE レコード）がひとつもありません。"
                              "レセプトファイルではないようです。\n") +
               Q(n->path());
    } else if (const auto* u = dynamic_cast<const DataFileUnusable*>(&failure)) {
        text = QStringLiteral("データファイル「%1」は使えません。起動時に開けなかったか、この"
                              "プログラムのデータファイルではありません。メニュー「データ」の"
                              "「マスターの取り込み…」で用意してください")
                   .arg(Q(u->path()));
    } else if (const auto* folder = dynamic_cast<const DataFolderError*>(&failure)) {
        text = QStringLiteral("データの場所のファイルが使えないため、何もしていません。");
        for (const std::string& name : folder->problems().missing)
            text += "\n" + QStringLiteral("「%1」がありません。").arg(Q(name));
        // An empty reason stands for a missing table: file "a.db" and table "t" give "a.db: the
        // table t is missing". A file in use gets the Japanese sentence instead, whatever its
        // reason.
        for (const DataFileProblem& p : folder->problems().unusable)
            text += "\n" + (p.inUse ? QStringLiteral("「%1」").arg(Q(p.file)) + InUseText()
                                    : Q(p.file + ": " +
                                        (p.reason.empty() ? "the table " + p.table + " is missing"
                                                          : p.reason)));
    } else if (dynamic_cast<const ImportError*>(&failure)) {
        // The command line's words follow: they name the file, the line and the reason.
        text =
            QStringLiteral("取り込めませんでした。このファイルからは何も書き込んでいません。\n") +
            Q(failure.what());
    } else if (dynamic_cast<const ServerSettingError*>(&failure)) {
        text = QStringLiteral("学習データのサーバーの設定が正しくありません。"
                              "システムの担当者に連絡してください。\n") +
               Q(failure.what());
    } else if (const auto* s = dynamic_cast<const ServerNotSetUp*>(&failure)) {
        text = (s->ColumnsMissing()
                    ? QStringLiteral("学習データのサーバーの表が、このバージョンのプログラムに"
                                     "合わせて更新されていません。")
                    : QStringLiteral("学習データのサーバーに、このプログラムの表がありません。")) +
               QStringLiteral("システムの担当者に「sorinel-cli server init」を頼んでください。\n") +
               Q(failure.what());
    } else if (const auto* db = dynamic_cast<const DatabaseError*>(&failure)) {
        // The server's failures in the clerk's words, and the server's reason without the
        // statement: SQL means nothing to her (the command line keeps it for the IT person).
        const bool server = db->file().rfind("postgresql://", 0) == 0;
        // The order decides the wording. Cancelling and an unreachable server are tested before
        // the kind of place; InUse is then worded as another terminal for a server and as another
        // program for a local file. The empty name is tested before the last sentence, which needs
        // a name to show.
        if (db->Cancelled())
            text = QStringLiteral("学習データのサーバー「%1」の応答を待つのを中止しました。"
                                  "入力した内容はそのまま残っています。\n")
                       .arg(Q(db->file()));
        else if (db->ServerUnreachable())
            text = QStringLiteral("学習データのサーバー「%1」に接続できませんでした。ネットワークと"
                                  "サーバーを確かめてから、もう一度お試しください。"
                                  "入力した内容はそのまま残っています。\n")
                       .arg(Q(db->file()));
        else if (server && db->InUse())
            text = QStringLiteral("学習データのサーバー「%1」は、ほかの端末が書き込み中のため使え"
                                  "ませんでした。しばらくしてから、もう一度お試しください。\n")
                       .arg(Q(db->file()));
        else if (server)
            text = QStringLiteral("学習データのサーバー「%1」での操作に失敗しました。\n")
                       .arg(Q(db->file()));
        else if (db->InUse())
            text = QStringLiteral("データファイル「%1」").arg(Q(db->file())) + InUseText() + "\n";
        else if (db->file().empty())
            text = QStringLiteral("データベースの操作に失敗しました。\n");
        else
            text =
                QStringLiteral("データファイル「%1」の操作に失敗しました。\n").arg(Q(db->file()));
        // The sentences above end with a line break, so the detail starts on its own line. For a
        // local file it is kept whole, statement included.
        text += Q(server ? WithoutStatement(db->what()) : std::string(db->what()));
    } else {
        text = Q(failure.what());
    }
    // Where a detail follows the sentence, the detail's last character decides whether "." is
    // added.
    return ErrorBoxText(text);
}

QString DataFileProblemText(const std::filesystem::path& dir, const DataFileProblem& problem) {
    if (problem.inUse)
        return QStringLiteral("データファイル「%1」").arg(Q((dir / problem.file).string())) +
               InUseText();
    return Q(DescribeProblem(dir, problem));
}

QString JapaneseCounts(const ImportCounts& n) {
    static const std::pair<const char*, const char*> names[] = {
        {"iyakuhin", "医薬品"},       {"sinryoukoui", "診療行為"}, {"syoubyoumei", "傷病名"},
        {"tokuteikizai", "特定器材"}, {"syuusyokugo", "修飾語"},   {"spine", "効能効果"},
    };
    QString what = Q(n.table);
    // A table that is not in the list keeps its bare name; one that is reads like
    // "傷病名（syoubyoumei）".
    for (const auto& [table, japanese] : names)
        if (n.table == table)
            what = QString::fromUtf8(japanese) + "（" + what + "）";
    // Each arg call fills the lowest mark still open, so the calls must stay in the order of %1 to
    // %6.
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

ErrorSink MessageBoxSink(QWidget* parent) {
    // The lambda holds the bare pointer, so the parent must outlive the sink. The call returns
    // once the box is closed.
    return [parent](const QString& title, const QString& text) {
        QMessageBox::critical(parent, title, text);
    };
}

// Catching by reference keeps the dynamic type that FailureBoxText tests. Something thrown that is
// not a std::exception passes through to the caller.
void RunHandler(const ErrorSink& sink, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        sink(ApplicationTitle(), FailureBoxText(e));
    }
}

bool AskDefaultingToNo(QWidget* parent, const QString& question) {
    // The second No makes it the default button; an answer other than Yes counts as no.
    return QMessageBox::question(parent, ApplicationTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}
