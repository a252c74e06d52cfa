#include "core/router/Redirect.h"

namespace Routes {

std::optional<QString> redirect(const RoutingInputs &inputs, const QString &path)
{
    const QString splash = QStringLiteral("/splash");
    const QString login = QStringLiteral("/login");
    if (inputs.isLoading)
        return path == splash ? std::nullopt : std::optional<QString>(splash);
    if (inputs.isAuthed) {
        // "/media-sync" stays too: the sync screen is only ever left by itself.
        if (path == login || path == splash)
            return inputs.justSignedIn ? QStringLiteral("/media-sync") : QStringLiteral("/home");
        return std::nullopt;
    }
    return path == login ? std::nullopt : std::optional<QString>(login);
}

} // namespace Routes
