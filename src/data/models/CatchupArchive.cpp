/*
 * Turns the text of a playlist's "catchup" attribute into a CatchupMode, comparing it trimmed and
 * in lower case, so " Shift " reads as Shift.
 */
#include "data/models/CatchupArchive.h"

CatchupMode catchupModeFromAttribute(const QString &mode, bool hasArchiveDays)
{
    const QString m = mode.trimmed().toLower();
    // Only an empty mode looks at the days: an unknown word such as "foo" gives None even with
    // days.
    if (m.isEmpty())
        return hasArchiveDays ? CatchupMode::Shift : CatchupMode::None;
    if (m == QLatin1String("default"))
        return CatchupMode::Default;
    if (m == QLatin1String("append"))
        return CatchupMode::Append;
    if (m == QLatin1String("shift") || m == QLatin1String("timeshift"))
        return CatchupMode::Shift;
    if (m == QLatin1String("flussonic") || m == QLatin1String("flussonic-hls") || m == QLatin1String("flussonic-ts") ||
        m == QLatin1String("fs"))
        return CatchupMode::Flussonic;
    if (m == QLatin1String("xc"))
        return CatchupMode::Xtream;
    return CatchupMode::None;
}
