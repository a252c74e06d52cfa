/*
 * Registers the font files embedded under ":/fonts" and chooses the application font from them.
 * The first family that loads becomes the font; without one, the font already in use stays. Either
 * way install() passes the chosen family to addCjkFallbacks(), which gives it substitutes from the
 * installed fonts. A QGuiApplication must exist before install() runs.
 */
#include "core/theme/Typeface.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace Typeface {

QStringList addCjkFallbacks(const QString &family)
{
    // Japanese first: Han characters without other context are most often in Japanese names.
    static const QStringList preferred = {
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK HK")};
    const QStringList installed = QFontDatabase::families();
    QStringList fallbacks;
    for (const QString &name : preferred) {
        if (installed.contains(name, Qt::CaseInsensitive) && !QFont::substitutes(family).contains(name))
            fallbacks << name;
    }
    if (!fallbacks.isEmpty())
        QFont::insertSubstitutions(family, fallbacks);
    return fallbacks;
}

QString install()
{
    QString family;
    const QDir fonts(QStringLiteral(":/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")})) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        // A negative id means the file could not be loaded. Later files are still registered after
        // a family is found, but no longer change the choice.
        if (id >= 0 && family.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
    }
    if (family.isEmpty()) {
        family = QGuiApplication::font().family();
        addCjkFallbacks(family);
        return family;
    }
    addCjkFallbacks(family);
    QFont font(family);
    // Pixels, not points, so the size does not follow the screen's DPI setting.
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    return family;
}

} // namespace Typeface
