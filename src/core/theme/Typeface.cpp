/*
 * Registers the .otf and .ttf files of the resource folder :/fonts and makes the first family that
 * loads the application font at 14 pixels. With none, the current font stays and its family name
 * is returned.
 */
#include "core/theme/Typeface.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace Typeface {

QString install()
{
    QString family;
    const QDir fonts(QStringLiteral(":/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")})) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        // addApplicationFont gives -1 for a file it cannot load. Once a family is chosen, later
        // files are still registered, but no longer change the choice.
        if (id >= 0 && family.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
    }
    if (family.isEmpty())
        return QGuiApplication::font().family();
    QFont font(family);
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    return family;
}

} // namespace Typeface
