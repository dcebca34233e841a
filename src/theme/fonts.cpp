/*
 * Picks the application's font family once and remembers it in one static FontState.
 * registerFonts() loads the bundled faces, chooses a family and sets the default font. The other
 * two functions call it before they answer, so it does not matter which of the three runs first.
 */
#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {

const QString kBundledFamily = QStringLiteral("Cairo");
const QString kFallbackFamily = QStringLiteral("Noto Sans Arabic");

struct FontState {
    bool registered = false;
    bool bundled = false;
    QString family;
};

FontState &state()
{
    static FontState s;
    return s;
}

} // namespace

QString registerFonts()
{
    FontState &s = state();
    if (s.registered)
        return s.family;
    // Set before the loading starts, so a failed load is not tried again.
    s.registered = true;

    static const char *const kFaces[] = {
        ":/Zavora/assets/fonts/Cairo_300Light.ttf",
        ":/Zavora/assets/fonts/Cairo_400Regular.ttf",
        ":/Zavora/assets/fonts/Cairo_700Bold.ttf",
        ":/Zavora/assets/fonts/Cairo_900Black.ttf",
    };
    for (const char *face : kFaces) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        // addApplicationFont() answers -1 on failure; one loaded face of the four is enough.
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kBundledFamily))
            s.bundled = true;
    }

    // hasFamily() also accepts a Cairo installed on the system; the family is then Cairo while
    // bundled stays false.
    if (s.bundled || QFontDatabase::hasFamily(kBundledFamily))
        s.family = kBundledFamily;
    else if (QFontDatabase::hasFamily(kFallbackFamily))
        s.family = kFallbackFamily;
    else
        s.family = QGuiApplication::font().family();

    // The fallback stays in the list so a glyph missing from Cairo is still drawn by an
    // Arabic-aware face rather than whatever fontconfig picks.
    QFont font = QGuiApplication::font();
    QStringList families{s.family};
    if (s.family != kFallbackFamily)
        families << kFallbackFamily;
    font.setFamilies(families);
    QGuiApplication::setFont(font);
    return s.family;
}

QString appFontFamily()
{
    return registerFonts();
}

bool AppFonts::bundled() const
{
    registerFonts();
    return state().bundled;
}
