#pragma once

#include <QString>
#include <QStringList>

// Every location the program can show. Top routes cover the window, above the home shell;
// branch routes live in one of the shell's seven branches, each with its own stack.
namespace Routes {

inline constexpr int kBranchCount = 7;
inline constexpr int kHomeBranch = 0;

enum class Area { Top, Branch };

struct Route {
    QString path;
    Area area = Area::Top;
    // Branch routes: the branch index; -1 for top routes.
    int branch = -1;
    // Child routes: the route they are stacked above in their branch ("/settings").
    QString parentPath;
    // Routes that carry an in-memory record: the key that record must hold.
    QString extraKey;

    bool isTop() const { return area == Area::Top; }
    bool needsExtra() const { return !extraKey.isEmpty(); }
};

// Where navigation starts; the empty location and "/" mean this too.
QString startLocation();

// The path of a location: no query or fragment, no trailing slash, "/" read as the start.
QString pathOf(const QString &location);

// The route for a location, or null when no route matches it.
const Route *match(const QString &location);

// The first location of a branch ("/home" for 0 ... "/settings" for 6); empty when out of range.
QString branchRoot(int branch);

// The sidebar labels, in branch order.
const QStringList &branchLabels();

} // namespace Routes
