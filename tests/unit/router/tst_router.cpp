/*
 * Drives a Router by going, pushing, going back, switching branches and changing the sign-in
 * inputs, then compares its page stacks and location with literal paths. The router pulls its
 * inputs through a function, so a test writes them first and then has them read again, at once
 * with applyInputs or from the event loop with inputsMayHaveChanged. Stacks are compared in two
 * ways: pathsOf shows what is on them, and keysOf shows whether a page is still the same one or
 * was built anew at the same path. The root stack holds the shell or full-window pages, and the
 * seven branches keep stacks of their own under the shell.
 */
#include "core/router/Router.h"
#include "data/models/ActiveSource.h"
#include "state/local/ActiveSourceNotifier.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets the inputs travel in a QVariant, which addColumn and QFETCH need. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace, and ahead of its
// first use.
Q_DECLARE_METATYPE(RoutingInputs)

namespace {

// Relies on the default values of RoutingInputs meaning no source, nothing loading and no flag; a
// changed default would move every signed-out case.
RoutingInputs signedOut()
{
    return {};
}
// The three bools are given by position: isAuthed, isLoading, then the just-signed-in flag.
// Reordering the fields would still compile and silently swap their meaning here and in the tables
// below.
RoutingInputs restoring()
{
    return {false, true, false};
}
RoutingInputs signedIn(bool justSignedIn = false)
{
    return {true, false, justSignedIn};
}

// A router over inputs the test sets by hand.
struct Harness {
    // Declared before `router` because a Router reads its inputs while it is being constructed.
    // The function it is given captures `this`, so a moved Harness would leave the router reading
    // the old object.
    RoutingInputs inputs;
    std::unique_ptr<Router> router;

    explicit Harness(RoutingInputs start) : inputs(start)
    {
        router = std::make_unique<Router>([this] { return inputs; });
    }
    // applyInputs works at once, so any rebuild is complete when this returns and a test can
    // compare stacks on the next line.
    void set(RoutingInputs next)
    {
        inputs = next;
        router->applyInputs();
    }
};

// Flattens a stack from bottom to top. Ordinary routes show as their bare location and the other
// kinds in brackets, so an error page for "/nowhere" reads "[error:/nowhere]" and cannot pass for
// a route that was really opened.
QStringList pathsOf(const std::vector<Router::Page> &stack)
{
    QStringList paths;
    for (const auto &page : stack) {
        switch (page.kind) {
        case Router::Page::Kind::Shell:
            paths << QStringLiteral("[shell]");
            break;
        case Router::Page::Kind::Screen:
            paths << QStringLiteral("[screen:%1]").arg(page.screen);
            break;
        case Router::Page::Kind::Error:
            paths << QStringLiteral("[error:%1]").arg(page.location);
            break;
        case Router::Page::Kind::Route:
            paths << page.location;
            break;
        }
    }
    return paths;
}

// A key stays with a page for as long as the page lives, so equal key lists prove that pages were
// kept, which equal paths alone would not.
QList<quint64> keysOf(const std::vector<Router::Page> &stack)
{
    QList<quint64> keys;
    for (const auto &page : stack)
        keys << page.key;
    return keys;
}

// Holds a streamId but no seriesId, which makes it a valid record for "/vod-details" and an
// invalid one for "/series-details". Both uses occur below.
QVariantMap movie()
{
    return {{QStringLiteral("streamId"), QStringLiteral("10")}, {QStringLiteral("name"), QStringLiteral("Film")}};
}

// No test compares these fields; what counts for routing is that a source is present.
ActiveSource someSource()
{
    ActiveSource source;
    source.profile.id = QStringLiteral("p1");
    source.profile.name = QStringLiteral("Home");
    source.password = QStringLiteral("secret");
    return source;
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where a navigation lands, redirect and matching together, for every kind of input.
    void redirectTable_data()
    {
        QTest::addColumn<RoutingInputs>("inputs");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("lands");

        // "/nowhere" lands on "/login" as well: the redirect is decided before the path is
        // matched, so a signed-out user does not see an error page for an unknown path.
        for (const char *path : {"/home", "/media-sync", "/player/live", "/splash", "/settings/about", "/nowhere"})
            QTest::addRow("signed out %s", path) << signedOut() << QString::fromLatin1(path) << QStringLiteral("/login");
        // The flag counts only together with a source. On its own it does not lead to
        // "/media-sync".
        QTest::newRow("signed out, flag left on, /home") << RoutingInputs{false, false, true} << QStringLiteral("/home")
                                                         << QStringLiteral("/login");
        QTest::newRow("signed out /login stays") << signedOut() << QStringLiteral("/login") << QStringLiteral("/login");
        // The redirect looks at the path without its query, so this is already the login page and
        // the full location is left alone.
        QTest::newRow("signed out /login with query") << signedOut() << QStringLiteral("/login?from=x")
                                                      << QStringLiteral("/login?from=x");

        QTest::newRow("restoring /home") << restoring() << QStringLiteral("/home") << QStringLiteral("/splash");
        QTest::newRow("restoring /login") << restoring() << QStringLiteral("/login") << QStringLiteral("/splash");
        QTest::newRow("restoring /splash stays") << restoring() << QStringLiteral("/splash") << QStringLiteral("/splash");
        // Loading outranks being signed in: a source is still held here, yet the user waits on
        // "/splash".
        QTest::newRow("switching account /live") << RoutingInputs{true, true, false} << QStringLiteral("/live")
                                                 << QStringLiteral("/splash");

        QTest::newRow("signed in /login") << signedIn() << QStringLiteral("/login") << QStringLiteral("/home");
        QTest::newRow("signed in /splash") << signedIn() << QStringLiteral("/splash") << QStringLiteral("/home");
        // "/" stands for the start page, so it is redirected just as "/splash" is.
        QTest::newRow("signed in /") << signedIn() << QStringLiteral("/") << QStringLiteral("/home");
        QTest::newRow("just signed in /login") << signedIn(true) << QStringLiteral("/login")
                                               << QStringLiteral("/media-sync");
        QTest::newRow("just signed in /splash") << signedIn(true) << QStringLiteral("/splash")
                                                << QStringLiteral("/media-sync");
        // No flag is needed to remain here. The flag decides where "/login" and "/splash" lead and
        // does not guard the sync page.
        QTest::newRow("signed in /media-sync stays") << signedIn() << QStringLiteral("/media-sync")
                                                     << QStringLiteral("/media-sync");
        // The flag does not pull the user away from an ordinary page.
        QTest::newRow("just signed in /home stays") << signedIn(true) << QStringLiteral("/home") << QStringLiteral("/home");
        QTest::newRow("signed in child route") << signedIn() << QStringLiteral("/settings/parental")
                                               << QStringLiteral("/settings/parental");
        // With a source and nothing loading, an unknown path is not redirected. The location stays
        // as asked and the page shown is the error page.
        QTest::newRow("signed in unknown path") << signedIn() << QStringLiteral("/nowhere") << QStringLiteral("/nowhere");
    }
    void redirectTable()
    {
        QFETCH(RoutingInputs, inputs);
        QFETCH(QString, target);
        QFETCH(QString, lands);
        Harness h(inputs);
        // The router has already landed somewhere during construction; this second navigation is
        // the one under test.
        h.router->go(target);
        QCOMPARE(h.router->location(), lands);
        // builtInputs gives the inputs the current stacks were made from. A plain navigation has
        // to leave them as they were.
        QCOMPARE(h.router->builtInputs(), inputs);
    }

    // The pair read from the active source state, and where the router then starts.
    void inputsFromActiveSource_data()
    {
        using State = ActiveSourceNotifier::State;
        using Value = ActiveSourceNotifier::Value;
        // There are three cases to tell apart: a value holding a source, a value holding none, and
        // no value at all. The last is what a state has before its first load or after a failure
        // that kept nothing.
        const auto some = std::make_shared<const Value>(someSource());
        const auto none = std::make_shared<const Value>(std::nullopt);
        const auto failure = std::make_exception_ptr(std::runtime_error("keyring"));

        QTest::addColumn<std::shared_ptr<State>>("state");
        QTest::addColumn<bool>("isAuthed");
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<QString>("lands");
        auto row = [](const char *name, State s, bool authed, bool loading, const char *lands) {
            QTest::newRow(name) << std::make_shared<State>(std::move(s)) << authed << loading << QString::fromLatin1(lands);
        };
        // A state that was never loaded counts as loading, so the router waits on "/splash" and
        // does not land on "/login" before the restore has answered.
        row("never loaded", State(), false, true, "/splash");
        row("restored nothing", State::data(none), false, false, "/login");
        row("restored a source", State::data(some), true, false, "/home");
        row("error with no value", State::failure(failure), false, false, "/login");
        // Being signed in follows from the value that is kept, not from the absence of an error,
        // so a failed reload does not throw out a user whose source is still known.
        row("error keeping a source", State::failure(failure, some), true, false, "/home");
        row("error keeping none", State::failure(failure, none), false, false, "/login");
        // Both answers are true at once, and loading then decides the landing page.
        row("loading keeping a source", State::loading(some), true, true, "/splash");
    }
    void inputsFromActiveSource()
    {
        using State = ActiveSourceNotifier::State;
        QFETCH(std::shared_ptr<State>, state);
        QFETCH(bool, isAuthed);
        QFETCH(bool, isLoading);
        QFETCH(QString, lands);
        const RoutingInputs inputs = RoutingInputs::of(*state, false);
        QCOMPARE(inputs.isAuthed, isAuthed);
        QCOMPARE(inputs.isLoading, isLoading);
        // Nothing is navigated here. The location comes from the constructor, which reads the
        // inputs and redirects the start page, so a restored source starts on "/home".
        Router router([&] { return RoutingInputs::of(*state, false); });
        QCOMPARE(router.location(), lands);
    }

    void routeMatching_data()
    {
        // An empty `path` means that nothing should match. `branch` is -1 for routes that fill the
        // window, and `extraKey` names the entry a page's record must contain before it can be
        // built.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("extraKey");

        QTest::newRow("home") << "/home" << "/home" << 0 << "" << "";
        // The query and the fragment are cut off before matching, but the location itself keeps
        // them elsewhere, as the login row with a query shows.
        QTest::newRow("query and fragment") << "/live?category=5#top" << "/live" << 1 << "" << "";
        QTest::newRow("trailing slash") << "/settings/" << "/settings" << 6 << "" << "";
        QTest::newRow("settings child") << "/settings/about" << "/settings/about" << 6 << "/settings" << "";
        QTest::newRow("settings player") << "/settings/player" << "/settings/player" << 6 << "/settings" << "";
        QTest::newRow("favorites") << "/favorites" << "/favorites" << 5 << "" << "";
        // "/" and the empty location both match the splash route, so a router without a given
        // location still has a page to redirect from.
        QTest::newRow("root is the start") << "/" << "/splash" << -1 << "" << "";
        QTest::newRow("empty is the start") << "" << "/splash" << -1 << "" << "";
        QTest::newRow("movie details") << "/vod-details" << "/vod-details" << -1 << "" << "streamId";
        QTest::newRow("series details") << "/series-details" << "/series-details" << -1 << "" << "seriesId";
        QTest::newRow("player") << "/player/series" << "/player/series" << -1 << "" << "streamUrl";
        QTest::newRow("unknown") << "/nowhere" << "" << -1 << "" << "";
        QTest::newRow("case matters") << "/Home" << "" << -1 << "" << "";
        // Matching takes the whole path. A longer path below a known child, a bare "/player" and
        // the prefix lookalike "/homes" all match nothing.
        QTest::newRow("below a child") << "/settings/about/more" << "" << -1 << "" << "";
        QTest::newRow("player alone") << "/player" << "" << -1 << "" << "";
        QTest::newRow("prefix only") << "/homes" << "" << -1 << "" << "";
    }
    void routeMatching()
    {
        QFETCH(QString, location);
        QFETCH(QString, path);
        QFETCH(int, branch);
        QFETCH(QString, parent);
        QFETCH(QString, extraKey);
        const Routes::Route *route = Routes::match(location);
        if (path.isEmpty()) {
            QVERIFY(route == nullptr);
            return;
        }
        // QVERIFY leaves the test when it fails, so the lines below do not read through a null
        // route.
        QVERIFY(route != nullptr);
        QCOMPARE(route->path, path);
        QCOMPARE(route->branch, branch);
        QCOMPARE(route->isTop(), branch < 0);
        QCOMPARE(route->parentPath, parent);
        QCOMPARE(route->extraKey, extraKey);
        // A child such as "/settings/about" belongs to branch 6 too, but its parent is the root of
        // that branch, so the root is checked only for routes without a parent.
        if (branch >= 0 && parent.isEmpty())
            QCOMPARE(Routes::branchRoot(branch), path);
    }

    void goBuildsTheBranchStackOfALocation()
    {
        Harness h(signedIn());
        QVERIFY(h.router->shellShown());
        QCOMPARE(pathsOf(h.router->rootStack()), QStringList{QStringLiteral("[shell]")});

        // One go builds both levels: the child's parent "/settings" is put under it, so there is a
        // page to return to although the user never visited it.
        h.router->go(QStringLiteral("/settings/about"));
        QCOMPARE(h.router->currentBranch(), 6);
        QCOMPARE(pathsOf(h.router->branchStack(6)), (QStringList{"/settings", "/settings/about"}));
        // Home keeps its stack while another branch is shown.
        QCOMPARE(pathsOf(h.router->branchStack(0)), QStringList{"/home"});

        // Going to a location on the same branch keeps the pages they share.
        const quint64 hub = h.router->branchStack(6).front().key;
        // The shared "/settings" page keeps its key while the child above it is replaced, so
        // whatever state a view ties to that key can survive.
        h.router->go(QStringLiteral("/settings/backup"));
        QCOMPARE(pathsOf(h.router->branchStack(6)), (QStringList{"/settings", "/settings/backup"}));
        QCOMPARE(h.router->branchStack(6).front().key, hub);

        h.router->go(QStringLiteral("/settings"));
        QCOMPARE(pathsOf(h.router->branchStack(6)), QStringList{"/settings"});
        QCOMPARE(h.router->branchStack(6).front().key, hub);
        // pop does not remove the first page of a branch and reports false. back goes further:
        // from the same place it would select Home.
        QVERIFY(!h.router->pop());

        // A full-window route replaces the shell, and the branch stacks go with it.
        h.router->go(QStringLiteral("/media-sync"));
        QCOMPARE(pathsOf(h.router->rootStack()), QStringList{"/media-sync"});
        for (int b = 0; b < Routes::kBranchCount; ++b)
            QVERIFY(h.router->branchStack(b).empty());
    }

    void pushedTopRoutesCarryTheirRecordAndReturnToTheBranch()
    {
        Harness h(signedIn());
        h.router->go(QStringLiteral("/vod"));
        // Taken before anything is pushed, so that the comparison at the end shows the movies page
        // was kept the whole time and not rebuilt on return.
        const auto movies = keysOf(h.router->branchStack(2));

        // A push leaves the shell in the root stack and puts the page on top. A go to the same
        // location would replace the shell.
        h.router->push(QStringLiteral("/vod-details"), movie());
        QCOMPARE(pathsOf(h.router->rootStack()), (QStringList{"[shell]", "/vod-details"}));
        QCOMPARE(h.router->location(), QStringLiteral("/vod-details"));
        // The shell is still in the stack but covered; shellShown answers for the top page.
        QVERIFY(!h.router->shellShown());
        QCOMPARE(h.router->rootStack().back().extra.toMap(), movie());

        // The record has to contain "streamUrl", the entry the player routes require, or an error
        // page would be pushed instead.
        const QVariantMap request{{QStringLiteral("streamUrl"), QStringLiteral("http://h/movie/u/p/10.mp4")}};
        h.router->push(QStringLiteral("/player/vod"), request);
        QCOMPARE(pathsOf(h.router->rootStack()), (QStringList{"[shell]", "/vod-details", "/player/vod"}));

        // Each back removes one page from the root stack, the player first and then the details,
        // and the shell returns with its branch untouched.
        QVERIFY(h.router->back());
        QCOMPARE(h.router->location(), QStringLiteral("/vod-details"));
        QVERIFY(h.router->back());
        QCOMPARE(h.router->location(), QStringLiteral("/vod"));
        QVERIFY(h.router->shellShown());
        QCOMPARE(keysOf(h.router->branchStack(2)), movies);
    }

    void pagesThatCannotBeBuiltShowTheErrorPage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << "/nowhere" << QVariant() << "There is no page at /nowhere.";
        QTest::newRow("details without item") << "/vod-details" << QVariant()
                                              << "/vod-details can only be opened with the item to show.";
        // The record has to be a map. Bare text is refused even if it holds a plausible id.
        QTest::newRow("details with text") << "/series-details" << QVariant(QStringLiteral("20"))
                                           << "/series-details can only be opened with the item to show.";
        // A filled map is refused when the entry this route needs is missing: movie() has
        // "streamId", but series details look for "seriesId".
        QTest::newRow("series details with a movie") << "/series-details" << QVariant(movie())
                                                     << "/series-details can only be opened with the item to show.";
        QTest::newRow("player without stream") << "/player/live" << QVariant(QVariantMap{{"title", "News"}})
                                               << "/player/live can only be opened with the item to show.";
    }
    void pagesThatCannotBeBuiltShowTheErrorPage()
    {
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, message);

        // Pushed: above the current page, and back returns to it.
        Harness h(signedIn());
        h.router->go(QStringLiteral("/series"));
        h.router->push(location, extra);
        // The error page goes on the root stack above the shell, even for a path that matches no
        // route.
        QCOMPARE(pathsOf(h.router->rootStack()), (QStringList{"[shell]", QStringLiteral("[error:%1]").arg(location)}));
        QCOMPARE(h.router->rootStack().back().message, message);
        // The failing location is reported as the current one, so the error page and the location
        // agree.
        QCOMPARE(h.router->location(), location);
        QVERIFY(h.router->back());
        QCOMPARE(h.router->location(), QStringLiteral("/series"));

        // Gone to: the error page is all there is.
        h.router->go(location, extra);
        QCOMPARE(pathsOf(h.router->rootStack()), QStringList{QStringLiteral("[error:%1]").arg(location)});
        // With the shell gone there is nothing below the error page, so back has nothing to do and
        // reports false.
        QVERIFY(!h.router->back());
    }

    void pushedScreensKeepTheLocation()
    {
        Harness h(signedIn());
        // The settings branch has not been visited yet, so switching to it creates its stack with
        // the root page alone.
        h.router->switchBranch(6);
        // A route that belongs to the current branch is pushed onto that branch's stack and the
        // shell stays visible, unlike "/vod-details", which goes on the root stack.
        h.router->push(QStringLiteral("/settings/profiles"));
        QCOMPARE(pathsOf(h.router->branchStack(6)), (QStringList{"/settings", "/settings/profiles"}));

        h.router->pushScreen(QStringLiteral("login"), QVariantMap{{QStringLiteral("mode"), QStringLiteral("add")}});
        QCOMPARE(pathsOf(h.router->branchStack(6)), (QStringList{"/settings", "/settings/profiles", "[screen:login]"}));
        // A screen has a name but no location, so the router keeps reporting the route beneath it.
        QCOMPARE(h.router->location(), QStringLiteral("/settings/profiles"));
        QCOMPARE(h.router->branchStack(6).back().extra.toMap().value(QStringLiteral("mode")).toString(),
                 QStringLiteral("add"));

        // popPage takes the key as text, in the form the QML view of a page carries it.
        const QString key = QString::number(h.router->branchStack(6).back().key);
        QVERIFY(h.router->popPage(key));
        QCOMPARE(pathsOf(h.router->branchStack(6)), (QStringList{"/settings", "/settings/profiles"}));
        // A page that is gone cannot be popped twice, nor can the first page of a stack.
        QVERIFY(!h.router->popPage(key));
        // The first page is still there, so this refusal protects the stack from becoming empty;
        // it is not a failure to find the key.
        QVERIFY(!h.router->popPage(QString::number(h.router->branchStack(6).front().key)));
    }

    // Branch selection from the sidebar and the back action of the shell.
    void branchSwitching()
    {
        Harness h(signedIn());
        h.router->go(QStringLiteral("/settings/about"));
        // Holds the keys of "/settings" and "/settings/about", to be compared after each switch.
        const auto settings = keysOf(h.router->branchStack(6));

        // Another branch is shown with its own stack, and the settings stack is kept.
        h.router->switchBranch(2);
        QCOMPARE(h.router->location(), QStringLiteral("/vod"));
        QCOMPARE(keysOf(h.router->branchStack(6)), settings);
        h.router->switchBranch(6);
        QCOMPARE(h.router->location(), QStringLiteral("/settings/about"));
        QCOMPARE(keysOf(h.router->branchStack(6)), settings);

        // Selecting the current branch returns it to its first location, the same page.
        h.router->switchBranch(6);
        // Only the second selection in a row shortens the stack. The first one merely came back to
        // the branch and left "/settings/about" on top.
        QCOMPARE(h.router->location(), QStringLiteral("/settings"));
        QCOMPARE(keysOf(h.router->branchStack(6)), QList<quint64>{settings.front()});

        // Selecting a branch closes whatever was pushed above the shell.
        h.router->push(QStringLiteral("/vod-details"), movie());
        // Selecting from the sidebar must end on the chosen branch, so the details page above the
        // shell is dropped and not left covering it.
        h.router->switchBranch(1);
        QCOMPARE(pathsOf(h.router->rootStack()), QStringList{"[shell]"});
        QCOMPARE(h.router->location(), QStringLiteral("/live"));

        // Out of range changes nothing.
        h.router->switchBranch(7);
        h.router->switchBranch(-1);
        QCOMPARE(h.router->location(), QStringLiteral("/live"));
    }

    void backOnTheShell_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after");
        // back tries three things in order: close a page above the first, otherwise select Home
        // from another branch, otherwise report false. "/settings/about" therefore takes one back
        // to reach "/settings" and would take a second to reach "/home".
        QTest::newRow("movies selects home") << "/vod" << true << "/home";
        QTest::newRow("settings selects home") << "/settings" << true << "/home";
        QTest::newRow("settings page pops first") << "/settings/about" << true << "/settings";
        // A false result leaves the press to the caller; the location must not have moved.
        QTest::newRow("home is not intercepted") << "/home" << false << "/home";
        QTest::newRow("login alone") << "/login" << false << "/login";
    }
    void backOnTheShell()
    {
        QFETCH(QString, start);
        QFETCH(bool, handled);
        QFETCH(QString, after);
        // "/login" can be held only without a source, because a signed-in router redirects it to
        // "/home".
        Harness h(start == QLatin1String("/login") ? signedOut() : signedIn());
        h.router->go(start);
        // Confirms the starting point first, so that a redirect on the way in cannot make the back
        // result look right by accident.
        QCOMPARE(h.router->location(), start);
        QCOMPARE(h.router->back(), handled);
        QCOMPARE(h.router->location(), after);
    }

    void rebuildDiscardsEveryStack()
    {
        Harness h(signedIn());
        // Leaves something in every place a rebuild must empty: two pages in the settings branch,
        // another branch selected, and a page above the shell.
        h.router->go(QStringLiteral("/settings/about"));
        h.router->switchBranch(2);
        h.router->push(QStringLiteral("/vod-details"), movie());
        const int generation = h.router->generation();
        const quint64 oldTop = h.router->rootStack().back().key;
        // Created after the setup, so it counts only the rebuilds caused by the input changes
        // below.
        QSignalSpy rebuilt(h.router.get(), &Router::rebuilt);

        // The same inputs again: nothing is rebuilt, the user stays.
        h.set(signedIn());
        QCOMPARE(rebuilt.count(), 0);
        QCOMPARE(h.router->location(), QStringLiteral("/vod-details"));

        // An account switch: loading, then the new source with the flag.
        h.set({true, true, false});
        // The old stacks go as soon as loading starts, so no page of the previous account is left
        // behind "/splash".
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(pathsOf(h.router->rootStack()), QStringList{"/splash"});
        for (int b = 0; b < Routes::kBranchCount; ++b)
            QVERIFY(h.router->branchStack(b).empty());

        h.set(signedIn(true));
        QCOMPARE(h.router->location(), QStringLiteral("/media-sync"));

        // The sync screen clears the flag: a new router at "/home" with fresh stacks.
        h.set(signedIn(false));
        // Three changes made three rebuilds: loading began, the new source arrived with the flag,
        // and the flag was cleared. A rebuild begins at the start page again. Keeping the location
        // would have left the user on "/media-sync", which a signed-in user may stay on.
        QCOMPARE(rebuilt.count(), 3);
        QCOMPARE(h.router->generation(), generation + 3);
        QCOMPARE(h.router->location(), QStringLiteral("/home"));
        QCOMPARE(pathsOf(h.router->rootStack()), QStringList{"[shell]"});
        QCOMPARE(pathsOf(h.router->branchStack(0)), QStringList{"/home"});
        // Before the switch this branch held "/settings/about". Now it is empty until someone
        // visits it, so nothing is restored from the old stacks.
        QVERIFY(h.router->branchStack(6).empty());
        // Keys go on rising across a rebuild and do not start over, so a view that tracks pages by
        // key cannot take a new page for an old one.
        QVERIFY(h.router->rootStack().back().key > oldTop);

        h.set(signedOut());
        QCOMPARE(pathsOf(h.router->rootStack()), QStringList{"/login"});
    }

    // Changes made within one event (a source set, then the flag raised) make one rebuild, from
    // the inputs as they are when it runs; a change undone within the event makes none.
    void inputChangesWithinOneEventMakeOneRebuild()
    {
        Harness h(signedOut());
        QStringList seen;
        // Records every location announced on the way, which would reveal a page shown for a
        // moment that the final location hides.
        connect(h.router.get(), &Router::navigated, this, [&] { seen << h.router->location(); });
        QSignalSpy rebuilt(h.router.get(), &Router::rebuilt);

        h.inputs = restoring();
        // Only announces a possible change. The inputs are read later, when control returns to the
        // event loop, so the three writes here count as one change from signed out to signed in
        // with the flag.
        h.router->inputsMayHaveChanged();
        h.inputs = signedIn();
        h.router->inputsMayHaveChanged();
        h.inputs = signedIn(true);
        h.router->inputsMayHaveChanged();
        // Still 0 because the event loop has not run since the first announcement.
        QCOMPARE(rebuilt.count(), 0);
        QTRY_COMPARE(rebuilt.count(), 1);
        QCOMPARE(h.router->location(), QStringLiteral("/media-sync"));
        // Acting on the middle state, signed in without the flag, would have opened "/home" before
        // "/media-sync".
        QVERIFY2(!seen.contains(QStringLiteral("/home")), qPrintable(seen.join(QLatin1Char(' '))));

        // The inputs differ from the built ones after this line but equal them again before the
        // event loop runs, so the comparison made then finds nothing to do.
        h.inputs = restoring();
        h.router->inputsMayHaveChanged();
        h.inputs = signedIn(true);
        h.router->inputsMayHaveChanged();
        // There is no change to wait for, so the loop is run by hand. The second pass also
        // delivers anything the first one queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(h.router->location(), QStringLiteral("/media-sync"));
    }

    // The flows of an evening, each a list of inputs in turn and where the user lands.
    void flows_data()
    {
        // `lands` has one entry for each step. The first is where the router starts, the others
        // where each change of inputs leaves it.
        QTest::addColumn<QList<RoutingInputs>>("steps");
        QTest::addColumn<QStringList>("lands");
        QTest::newRow("start with a saved sign-in") << QList<RoutingInputs>{restoring(), signedIn()}
                                                    << QStringList{"/splash", "/home"};
        QTest::newRow("start without one") << QList<RoutingInputs>{restoring(), signedOut()}
                                           << QStringList{"/splash", "/login"};
        // Signing in goes through all three inputs: loading shows "/splash", the source with the
        // flag shows "/media-sync", and clearing the flag leads to "/home".
        QTest::newRow("sign in and sync")
            << QList<RoutingInputs>{signedOut(), restoring(), signedIn(true), signedIn(false)}
            << QStringList{"/login", "/splash", "/media-sync", "/home"};
        // The failure clears loading without leaving a source, so the user comes back to "/login"
        // and not to an error page.
        QTest::newRow("failed sign in keeps the login")
            << QList<RoutingInputs>{signedOut(), restoring(), signedOut()} << QStringList{"/login", "/splash", "/login"};
        QTest::newRow("switch account") << QList<RoutingInputs>{signedIn(), {true, true, false}, signedIn(true)}
                                        << QStringList{"/home", "/splash", "/media-sync"};
        QTest::newRow("sign out") << QList<RoutingInputs>{signedIn(), signedOut()} << QStringList{"/home", "/login"};
    }
    void flows()
    {
        QFETCH(QList<RoutingInputs>, steps);
        QFETCH(QStringList, lands);
        Harness h(steps.front());
        QStringList seen{h.router->location()};
        // Asks for a deep page after the first landing is recorded. None of the later landings may
        // be "/settings/player": a rebuild neither keeps the page nor remembers a location that
        // was redirected away, as when it is asked for during a restore.
        h.router->go(QStringLiteral("/settings/player"));
        for (qsizetype i = 1; i < steps.size(); ++i) {
            h.set(steps[i]);
            seen << h.router->location();
        }
        QCOMPARE(seen, lands);
    }

    // At most five redirects follow one another; a sixth shows the error page.
    void redirectLimit_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("lands");
        // 4 and 5 lie just inside the limit and 6 just outside; 0 covers a location that is not
        // redirected at all.
        for (int hops : {0, 1, 4, 5})
            QTest::addRow("%d redirects", hops) << hops << true;
        for (int hops : {6, 9})
            QTest::addRow("%d redirects", hops) << hops << false;
    }
    void redirectLimit()
    {
        QFETCH(int, hops);
        QFETCH(bool, lands);
        Harness h(signedIn());
        // "/hop/N" goes on to "/hop/N+1" until the last, which goes to "/live".
        h.router->setRedirectRule([hops](const RoutingInputs &, const QString &path) -> std::optional<QString> {
            if (!path.startsWith(QLatin1String("/hop/")))
                return std::nullopt;
            // Skips the five characters of "/hop/" to read the number.
            const int n = path.mid(5).toInt();
            return n + 1 < hops ? QStringLiteral("/hop/%1").arg(n + 1) : QStringLiteral("/live");
        });
        const QString start = hops == 0 ? QStringLiteral("/live") : QStringLiteral("/hop/0");
        h.router->go(start);
        if (lands) {
            QCOMPARE(h.router->location(), QStringLiteral("/live"));
            QVERIFY(h.router->shellShown());
        } else {
            // The page and the message name the location first asked for, not the hop at which the
            // router gave up.
            QCOMPARE(pathsOf(h.router->rootStack()), QStringList{QStringLiteral("[error:%1]").arg(start)});
            QCOMPARE(h.router->rootStack().back().message, QStringLiteral("Too many redirects while opening /hop/0."));
        }
    }

    void aRedirectLoopEndsOnTheErrorPage()
    {
        Harness h(signedIn());
        // The two branch roots point at each other, so no number of steps would settle. The
        // redirect limit is what ends the navigation.
        h.router->setRedirectRule([](const RoutingInputs &, const QString &path) -> std::optional<QString> {
            if (path == QLatin1String("/vod"))
                return QStringLiteral("/series");
            if (path == QLatin1String("/series"))
                return QStringLiteral("/vod");
            return std::nullopt;
        });
        // Selecting a branch passes through the redirect rule just as go does; otherwise this
        // would simply show the movies.
        h.router->switchBranch(2);
        // The error page replaces the shell, so no half-built stack is left under it.
        QCOMPARE(h.router->rootStack().size(), size_t(1));
        QCOMPARE(h.router->rootStack().front().kind, Router::Page::Kind::Error);
    }

    // What QML reads mirrors the stacks, with keys that stay while a page stays.
    void qmlViewOfTheStacks()
    {
        Harness h(signedIn());
        h.router->go(QStringLiteral("/settings/about"));
        h.router->push(QStringLiteral("/series-details"), QVariantMap{{QStringLiteral("seriesId"), QStringLiteral("20")}});
        // Runs from bottom to top like rootStack, with the shell as the first page. The pages
        // inside the shell are not listed here but in branches().
        const QVariantList pages = h.router->pages();
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0].toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("shell"));
        const QVariantMap details = pages[1].toMap();
        QCOMPARE(details.value(QStringLiteral("kind")).toString(), QStringLiteral("route"));
        QCOMPARE(details.value(QStringLiteral("path")).toString(), QStringLiteral("/series-details"));
        QCOMPARE(details.value(QStringLiteral("extra")).toMap().value(QStringLiteral("seriesId")).toString(),
                 QStringLiteral("20"));
        // The key crosses to QML as text, and that same text can be handed back to popPage.
        QCOMPARE(details.value(QStringLiteral("key")).toString(), QString::number(h.router->rootStack()[1].key));
        const QVariantList branches = h.router->branches();
        // Every branch has an entry, including those not visited yet, so the index into this list
        // is the branch number.
        QCOMPARE(branches.size(), Routes::kBranchCount);
        const QVariantList settings = branches[6].toList();
        QCOMPARE(settings.size(), 2);
        QCOMPARE(settings[1].toMap().value(QStringLiteral("location")).toString(), QStringLiteral("/settings/about"));
        // The labels are in branch order. This fixes the numbers used throughout these tests: 0 is
        // Home, 1 Live TV, 2 Movies and 6 Settings.
        QCOMPARE(h.router->branchLabels(), (QStringList{"Home", "Live TV", "Movies", "Series", "Search", "Favorites",
                                                        "Settings"}));
    }
};

// Deferred rebuilds need a running event loop, which QCoreApplication gives here without a GUI.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
