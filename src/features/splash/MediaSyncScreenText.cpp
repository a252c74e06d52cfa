/*
 * Builds a sync row's status text; failure is tested before loading, so a row flagged as both
 * reads "Couldn't sync", and a count of -1 is shown as 0.
 */
#include "features/splash/MediaSyncScreenText.h"

#include "core/utils/Formatters.h"

QString MediaSyncScreenText::statusLine(bool failed, bool loading, int count, const QString &noun,
                                        const QString &plural)
{
    if (failed)
        return QStringLiteral("Couldn't sync");
    if (loading)
        return QStringLiteral("Syncing\u2026");
    return Formatters::pluralize(count < 0 ? 0 : count, noun, plural.isEmpty() ? QString() : plural);
}
