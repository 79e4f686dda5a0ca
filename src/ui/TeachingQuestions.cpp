/*
 * Composes the Japanese text of two confirmation questions and returns it; showing the box and
 * acting on the answer is left to the caller.
 */
#include "TeachingQuestions.h"

#include "check/MonthItems.h"
#include "paper/Fonts.h"

QString WideExemptionQuestion(const QString& opening, ItemKind kind, const QString& itemName,
                              int patients) {
    // The arg calls bind to the literal alone, before the +, so a percent sign in the opening is
    // never taken for a placeholder.
    return (opening.isEmpty() ? QString() : opening + QStringLiteral("\n\n")) +
           QStringLiteral("%1「%2」を「学習不要」（病名のいらない項目）として登録すると、開いている"
                          "レセプトファイルで「%2」のある%3人の患者は、この項目の病名を確認"
                          "されなくなります（これからの患者も同じです）。\n\n登録しますか？")
               .arg(FromSjis(KindWord(kind)), itemName)
               .arg(patients);
}

QString UncodedLinkQuestion(const QString& itemName) {
    return QStringLiteral("「%1」を「例外コード」に結び付けると、コードのない病名（例外コード）は"
                          "すべて「%1」の病名になります。書かれた病名が何であっても、例外コードの"
                          "病名があるレセプトでは、どれも「%1」が病名もれになりません。\n\n"
                          "結び付けますか？")
        .arg(itemName);
}
