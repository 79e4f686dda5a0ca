/*
 * Builds fonts by pixel size, switches Qt's own texts to Japanese, and turns Shift_JIS text into a
 * QString by way of UTF-8.
 */
#include "Fonts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/Sjis.h"

QFont JapaneseFixedFont(int pixelSize) {
    QFont font;
    // Qt takes the first family the system has, so the order of the list is the preference.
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

bool UseJapaneseForQt() {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    static QTranslator translator; // lives as long as the application
    // A repeated call finds the translator loaded and returns here, so it is not installed a
    // second time.
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }
