// GlyphProbe (import TelvoraWidgetsTest): which face Qt resolves a font to for a writing system,
// with the theme's fallbacks, and whether that face has every character of a text.
#include "core/theme/Typeface.h"

#include <QFont>
#include <QFontDatabase>
#include <QObject>
#include <QRawFont>
#include <QStringList>
#include <QCoreApplication>
#include <QtQml/qqml.h>

class GlyphProbe : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The theme's fallbacks for the family the test's texts use, as the app adds them for Inter.
    Q_INVOKABLE QStringList addThemeFallbacks(const QString &family) { return Typeface::addCjkFallbacks(family); }

    // The family Qt draws `text` with in `font` for the writing system ("ja", "ko", "zh"),
    // when that face has every character of it; empty when some character would be a box.
    Q_INVOKABLE QString drawingFamily(const QFont &font, const QString &text, const QString &script) const
    {
        const QFontDatabase::WritingSystem system = script == u"ja"   ? QFontDatabase::Japanese
                                                    : script == u"ko" ? QFontDatabase::Korean
                                                                      : QFontDatabase::SimplifiedChinese;
        const QRawFont face = QRawFont::fromFont(font, system);
        // No face at all gives Qt's box engine, which claims every character and has no tables.
        if (!face.isValid() || face.fontTable("cmap").isEmpty())
            return QString();
        for (const char32_t c : text.toUcs4()) {
            if (!face.supportsCharacter(c))
                return QString();
        }
        return face.familyName();
    }
};

static void registerGlyphProbe()
{
    qmlRegisterType<GlyphProbe>("TelvoraWidgetsTest", 1, 0, "GlyphProbe");
}
Q_COREAPP_STARTUP_FUNCTION(registerGlyphProbe)

#include "glyph_probe.moc"
