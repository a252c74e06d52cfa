/*
 * Takes the app from the sign-in screen to Home in three bounded waits: the router at /login, the
 * login call finished, the router at /home. A step that fails writes its reason to `error` and
 * ends the function, so no later step runs on an app that isn't signed in.
 */
#include "support/DemoSignIn.h"

#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "state/local/ActiveSourceNotifier.h"
#include "support/DemoServerProcess.h"
#include "support/TestFutures.h"

#include <QTest>

bool signInToDemoPanel(AppContainer &container, const DemoServerProcess &demo, QString *error)
{
    Router &router = container.router();
    if (!QTest::qWaitFor([&] { return router.path() == QLatin1String("/login"); }, 30000)) {
        *error = QStringLiteral("no sign-in screen, the router is at ") + router.path();
        return false;
    }
    ActiveSourceNotifier &active = container.activeSource();
    if (!awaitFinished(active.loginXtream(QStringLiteral("Demo"), demo.password(), demo.url(), demo.username()))) {
        *error = QStringLiteral("the sign-in did not finish");
        return false;
    }
    // Finishing only ends the attempt; whether it worked shows in the active source, which a
    // failed sign-in leaves unset.
    if (!active.current()) {
        *error = QStringLiteral("the sign-in failed: ") + active.error();
        return false;
    }
    // Through the media sync screen into the shell.
    if (!QTest::qWaitFor([&] { return router.path() == QLatin1String("/home"); }, 120000)) {
        *error = QStringLiteral("signed in, but not at Home: ") + router.path();
        return false;
    }
    return true;
}
