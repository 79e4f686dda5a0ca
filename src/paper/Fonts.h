#pragma once

#include <QFont>
#include <QString>

#include <string>

// "ＭＳ ゴシック" where Windows has it, else IPAGothic: in both a full-width character is exactly
// two half-width cells wide, so the byte-laid columns of the lists line up.
QFont JapaneseFixedFont(int pixelSize);
// "ＭＳ Ｐゴシック" where Windows has it, else IPAPGothic.
QFont JapaneseProportionalFont(int pixelSize);
// The windows' own font: Tahoma at the given pixel size.
QFont TahomaFont(int pixelSize);

// Qt's own dialogs (files, the buttons of the message boxes) in Japanese like the windows,
// whatever the system's language: Qt's Japanese translation (qt6-translations-l10n) is
// installed into the application and Japanese made the default locale. Answers whether the
// translation was found.
bool UseJapaneseForQt();

// The text of a Shift_JIS line for the screen.
QString FromSjis(const std::string& sjis);
