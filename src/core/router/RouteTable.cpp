/*
 * Holds the fixed list of routes and turns location strings into entries of it. A location is
 * first cut down to its bare path by pathOf, and match then looks for the route with exactly that
 * path. Branch numbers tie the route list, branchRoot and branchLabels together, so a change to
 * the branches has to be made in all three and in kBranchCount.
 */
#include "core/router/RouteTable.h"

#include <array>
#include <vector>

namespace Routes {

namespace {

const std::vector<Route> &table()
{
    // Built on first use and constant from then on, so the pointers that match hands out stay
    // valid while the program runs.
    static const std::vector<Route> routes = [] {
        std::vector<Route> r;
        auto top = [&r](const char *path, const char *extraKey = "") {
            r.push_back(Route{QString::fromLatin1(path), Area::Top, -1, QString(), QString::fromLatin1(extraKey)});
        };
        auto branch = [&r](const char *path, int index, const char *parent = "") {
            r.push_back(Route{QString::fromLatin1(path), Area::Branch, index, QString::fromLatin1(parent), QString()});
        };
        top("/splash");
        top("/login");
        top("/media-sync");
        top("/vod-details", "streamId");
        top("/series-details", "seriesId");
        top("/player/live", "streamUrl");
        top("/player/vod", "streamUrl");
        top("/player/series", "streamUrl");
        branch("/home", 0);
        branch("/live", 1);
        branch("/vod", 2);
        branch("/series", 3);
        branch("/search", 4);
        branch("/favorites", 5);
        branch("/settings", 6);
        // Child routes share branch 6 with their parent, and the parent path lets the router put
        // "/settings" beneath them.
        for (const char *child : {"profiles", "parental", "player", "backup", "about"})
            branch(qPrintable(QStringLiteral("/settings/") + QLatin1String(child)), 6, "/settings");
        return r;
    }();
    return routes;
}

} // namespace

QString startLocation()
{
    return QStringLiteral("/splash");
}

QString pathOf(const QString &location)
{
    // For example, " /settings/player/?tab=1 " is trimmed, cut at the "?" and loses its last
    // slash, giving "/settings/player". The query goes first because the slash is not at the end
    // until then.
    QString path = location.trimmed();
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('?') || path[i] == QLatin1Char('#')) {
            path.truncate(i);
            break;
        }
    }
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path == QLatin1String("/"))
        return startLocation();
    return path;
}

const Route *match(const QString &location)
{
    const QString path = pathOf(location);
    // The comparison is exact and case-sensitive, so "/Home" matches nothing.
    for (const Route &route : table()) {
        if (route.path == path)
            return &route;
    }
    return nullptr;
}

QString branchRoot(int branch)
{
    // The position in this array is the branch index used in table().
    static const std::array<QString, kBranchCount> roots = {
        QStringLiteral("/home"),   QStringLiteral("/live"),      QStringLiteral("/vod"),     QStringLiteral("/series"),
        QStringLiteral("/search"), QStringLiteral("/favorites"), QStringLiteral("/settings"),
    };
    return branch >= 0 && branch < kBranchCount ? roots[size_t(branch)] : QString();
}

const QStringList &branchLabels()
{
    static const QStringList labels = {
        QStringLiteral("Home"),   QStringLiteral("Live TV"),   QStringLiteral("Movies"),   QStringLiteral("Series"),
        QStringLiteral("Search"), QStringLiteral("Favorites"), QStringLiteral("Settings"),
    };
    return labels;
}

} // namespace Routes
