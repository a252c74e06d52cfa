// The real program's container and QML, signed in to the demo server: a movie opened through
// openPlayer plays on screen with its title, and Escape leaves it with its progress saved.
#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "data/repositories/ContentRepository.h"
#include "data/models/Category.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/player/PlayerLauncher.h"
#include "support/DemoServerProcess.h"
#include "support/DemoSignIn.h"
#include "support/KeyboardKeys.h"
#include "support/RealAppWindow.h"
#include "support/TestFutures.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Makes the executable refer to the statically linked plugin of the QML module; without that
// reference the linker may drop it, and the module's types would be unknown to the engine.
Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

// Share of pixels in `area` brighter than a dark grey.
double litShare(const QImage &image, const QRect &area)
{
    // Clipping keeps `image.pixel` within the image. An area wholly outside it becomes an empty
    // rectangle: the loops do not run, `seen` is 0 and the share comes back as 0.
    const QRect rect = area.intersected(image.rect());
    qint64 lit = 0;
    // Looks at every second pixel of every second row, about a quarter of the area, which is
    // enough for a share and keeps repeated polling cheap.
    for (int y = rect.top(); y <= rect.bottom(); y += 2) {
        for (int x = rect.left(); x <= rect.right(); x += 2)
            lit += qGray(image.pixel(x, y)) > 48 ? 1 : 0;
    }
    // Rounds up as the loops do: a width of 5 is sampled at offsets 0, 2 and 4, so (5 + 1) / 2 = 3
    // columns. Changing the step of 2 above means changing this count too.
    const qint64 seen = qint64((rect.width() + 1) / 2) * ((rect.height() + 1) / 2);
    return seen > 0 ? double(lit) / double(seen) : 0;
}

} // namespace

// The cases share one server, home directory and running application, and Qt Test runs them in the
// order they are declared. That order matters: the first case signs in for the ones after it and
// saves the progress that the details case resumes, and the last one signs in to a different
// account. Each case is meant to end on "/home", where the next one begins.
class TestPlayerEndToEnd : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the application goes before its home directory is
    // removed and before the server it talks to.
    DemoServerProcess m_demo;
    QTemporaryDir m_home;
    RealAppWindow m_app;
    // Borrowed from `m_app`, like the window below: null until `initTestCase` has started the
    // application, and not to be deleted here.
    AppContainer *m_container = nullptr;
    QQuickWindow *m_window = nullptr;

    // Keeps a picture in the temporary directory for someone to look at. The result of the save is
    // ignored, so a full or read-only disk does not fail a case.
    void shot(const QString &name) const
    {
        m_window->grabWindow().save(QDir::temp().filePath(name));
    }

    // A null result is what the cases take as "this page is not on screen": they poll until it
    // turns non-null after opening a page, and the first case expects null again after leaving the
    // player.
    QQuickItem *currentPage(const QString &name) const { return m_app.currentPage(name); }

private Q_SLOTS:
    // Qt Test runs this once before the cases, and a failed check here skips all of them. The
    // server and its media come first, so that the application never starts against a server that
    // cannot answer yet.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));
        QVERIFY(m_home.isValid());
        QVERIFY2(m_app.start(m_home.path(), QStringLiteral("TelvoraPlayerE2E"), &error), qPrintable(error));
        m_container = &m_app.container();
        m_window = m_app.window();
    }

    void movieOpensThroughOpenPlayerAndShowsOnScreen()
    {
        Router &router = m_container->router();
        QString error;
        // The later panel cases do not sign in again; they use the account that this call leaves
        // active.
        QVERIFY2(signInToDemoPanel(*m_container, m_demo, &error), qPrintable(error));
        ActiveSourceNotifier &active = m_container->activeSource();

        const auto movies = outcome(m_container->contentRepository().getVodItems(*active.current()));
        // Both halves are needed: the first catches a request that failed, the second an empty
        // list, on which `front()` would be undefined.
        QVERIFY(movies && !movies->empty());
        // A reference into `movies`, which has to stay alive as long as `movie` is used; the title
        // check below still reads it.
        const VodItem &movie = movies->front();
        PlayerRequest request;
        request.kind = ContentKind::Vod;
        request.title = movie.name;
        request.streamUrl = ContentRepository::vodStreamUrl(*active.current(), movie);
        request.imageUrl = movie.posterUrl;
        // The player saves progress under this key and the lookup at the end of the case uses the
        // same one. It is made from the stream id, so the details page of the same movie can find
        // the progress as well.
        request.progressKey = ContinueWatchingItem::movieKey(movie.streamId);
        request.containerExtension = movie.containerExtension;
        openPlayer(router, request);
        QCOMPARE(router.path(), QStringLiteral("/player/vod"));

        QQuickItem *screen = nullptr;
        // The assignment is part of the polled expression, so `screen` is fetched anew on each try
        // and holds the page once the check passes.
        QTRY_VERIFY_WITH_TIMEOUT((screen = currentPage(QStringLiteral("playerScreen"))), 10000);
        QObject *session = screen->property("session").value<QObject *>();
        QVERIFY(session);
        // Asks for a position well past the start and not just above zero, because the case later
        // expects at least one whole second of saved progress.
        QTRY_VERIFY_WITH_TIMEOUT(session->property("playing").toBool() && session->property("position").toLongLong() > 1500000,
                                 30000);
        QVERIFY(!session->property("hasError").toBool());

        auto *title = screen->findChild<QQuickItem *>(QStringLiteral("playerTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), movie.name);
        QVERIFY(title->isVisible());

        // The frame on screen: a picture, not black, and the title's line lit.
        QImage shot;
        // The comma expression grabs a new frame on each try and then measures it, and the last
        // frame stays in `shot` for the title check. The area is the middle half of the picture:
        // at a height of 720 it covers rows 180 to 539, so lit controls near the top or bottom
        // edge cannot pass for video.
        QTRY_VERIFY_WITH_TIMEOUT((shot = m_window->grabWindow(),
                                  litShare(shot, QRect(QPoint(0, shot.height() / 4), QSize(shot.width(), shot.height() / 2))) > 0.2),
                                 15000);
        // Uses the width of the text and not of the item, which may be much wider; the empty rest
        // would thin out the share of lit pixels. Scene coordinates serve directly as image
        // pixels, which holds at a device pixel ratio of 1.
        const QRectF titleArea = title->mapRectToScene(QRectF(0, 0, title->property("contentWidth").toReal(), title->height()));
        // The limit is low because letters cover only a small part of their line, even when they
        // are drawn in full.
        QVERIFY2(litShare(shot, titleArea.toAlignedRect()) > 0.02, "the title is not drawn");
        shot.save(QDir::temp().filePath(QStringLiteral("telvora-player-e2e.png")));

        // Escape leaves the player for the screen that opened it, saving the progress.
        QTest::keyClick(m_window, Qt::Key_Escape);
        // Leaving is not finished when the key click returns, so the path is polled. The progress
        // is read only after that.
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
        const auto saved = m_container->continueWatching().progressFor(request.progressKey);
        QVERIFY(saved);
        QVERIFY(saved->positionSeconds >= 1);
        // Tied to the demo server's media: the first movie in its list has to last 180 seconds.
        QCOMPARE(saved->durationSeconds, 180);
        QVERIFY(!currentPage(QStringLiteral("playerScreen")));
    }

    // Opens a movie id that the demo server is not expected to have, and checks what the viewer is
    // left with: a message, no busy sign, and focus on a button that works.
    void aDeadStreamShowsTheErrorViewWithRetryFocused()
    {
        Router &router = m_container->router();
        // The generous limit leaves time for the application to settle on its home page before
        // this case opens anything.
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 120000);
        PlayerRequest request;
        request.kind = ContentKind::Vod;
        request.title = QStringLiteral("Missing");
        // The address carries the account's real password, which is what gives the check on the
        // message text below its point: an error that quoted the address would show the password
        // on screen.
        request.streamUrl = m_demo.url() + QStringLiteral("/movie/") + m_demo.username() + QLatin1Char('/')
                            + m_demo.password() + QStringLiteral("/987654321.mkv");
        // Made from the same missing id as the address, so the lookup at the end cannot find
        // progress that another case saved.
        request.progressKey = ContinueWatchingItem::movieKey(QStringLiteral("987654321"));
        openPlayer(router, request);

        QQuickItem *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = currentPage(QStringLiteral("playerScreen"))), 10000);
        // These are looked up before the error appears and checked for null at once, so the screen
        // has to create them together with itself and only show or hide them later.
        auto *errorView = screen->findChild<QQuickItem *>(QStringLiteral("playerErrorView"));
        auto *message = screen->findChild<QQuickItem *>(QStringLiteral("errorMessage"));
        auto *retry = screen->findChild<QQuickItem *>(QStringLiteral("errorRetryButton"));
        auto *busy = screen->findChild<QQuickItem *>(QStringLiteral("playerBusy"));
        QVERIFY(errorView && message && retry && busy);
        QTRY_VERIFY_WITH_TIMEOUT(errorView->isVisible(), 40000);
        const QString text = message->property("text").toString();
        QVERIFY(!text.trimmed().isEmpty());
        QVERIFY2(!text.contains(m_demo.password()), qPrintable(text));
        QVERIFY(!busy->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(retry->hasActiveFocus(), 5000);
        // `settledFocusProblem` describes what is wrong with the focus, and an empty string means
        // nothing is. Comparing it, instead of testing for empty, puts the description into the
        // failure output.
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QTest::qWait(800); // the push transition ends before the picture is kept for a look
        m_window->grabWindow().save(QDir::temp().filePath(QStringLiteral("telvora-player-error.png")));

        // "Back", reached from "Retry" by key, leaves the player; nothing played, nothing saved.
        auto *back = screen->findChild<QQuickItem *>(QStringLiteral("errorBackButton"));
        QVERIFY(back);
        // `keyClick` hands the event straight to the window, so this case does not need the window
        // to be active. The cases that use `pressKey` do.
        QTest::keyClick(m_window, Qt::Key_Left);
        QTRY_VERIFY(back->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
        QVERIFY(!m_container->continueWatching().progressFor(request.progressKey));
    }

    // The keyboard alone, through the X server: a movie's details, Enter plays it (resuming the
    // progress the first case saved), the controls show and hide, the track selector opens and
    // closes, and Back leads to the details with focus on its "Resume" button.
    void movieFromItsDetailsByKeyboardOnly()
    {
        Router &router = m_container->router();
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 120000);
        const ActiveSource &source = *m_container->activeSource().current();
        const auto movies = outcome(m_container->contentRepository().getVodItems(source));
        QVERIFY(movies && !movies->empty());
        // The same first entry that the first case played. If the list came back in another order,
        // no progress would be found and the button would not say "Resume".
        const VodItem &movie = movies->front();
        // The details page receives its data as route arguments. A movie without a poster passes
        // an empty string, since the optional itself is not put into the map.
        router.push(QStringLiteral("/vod-details"),
                    QVariantMap{{QStringLiteral("streamId"), movie.streamId}, {QStringLiteral("name"), movie.name},
                                {QStringLiteral("posterUrl"), movie.posterUrl.value_or(QString())},
                                {QStringLiteral("categoryId"), movie.categoryId},
                                {QStringLiteral("containerExtension"), movie.containerExtension},
                                {QStringLiteral("rating"), 0}});
        QQuickItem *details = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((details = currentPage(QStringLiteral("vodDetailsScreen"))), 10000);
        // The pointer is used again after the player has closed, so the case also relies on the
        // details page staying alive underneath the player.
        auto *play = details->property("playButton").value<QQuickItem *>();
        QVERIFY(play);
        // Keys sent through the X server go to the window that has the input focus there, so the
        // window has to be active before the first `pressKey`.
        m_window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActive(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(play->hasActiveFocus(), 10000);
        // The label depends on the saved progress and may change after the page is shown, so it is
        // polled. Pressing Enter earlier could start the movie without the resume dialog.
        QTRY_VERIFY_WITH_TIMEOUT(play->property("text").toString().startsWith(QStringLiteral("Resume")), 10000);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        QVERIFY(pressKey("Return"));
        auto *resume = details->property("resumeDialog").value<QObject *>();
        QVERIFY(resume);
        // Waits until the dialog is fully open before the second Enter, which is meant for the
        // dialog's focused choice and not for the button behind it.
        QTRY_VERIFY_WITH_TIMEOUT(resume->property("opened").toBool(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QVERIFY(pressKey("Return"));
        QQuickItem *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = currentPage(QStringLiteral("playerScreen"))), 10000);
        QCOMPARE(router.path(), QStringLiteral("/player/vod"));
        QObject *session = screen->property("session").value<QObject *>();
        auto *playPause = screen->findChild<QQuickItem *>(QStringLiteral("playerPlayPauseButton"));
        auto *tracks = screen->findChild<QQuickItem *>(QStringLiteral("playerTracksButton"));
        QVERIFY(session && playPause && tracks);
        // The three conditions belong together: `playing` without `buffering` means that the
        // stream is not held up, and the position shows that it has a place in the movie.
        QTRY_VERIFY_WITH_TIMEOUT(session->property("playing").toBool() && !session->property("buffering").toBool()
                                     && session->property("position").toLongLong() > 0,
                                 40000);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        // The controls hide by themselves; Enter brings them back on play/pause.
        QTRY_VERIFY_WITH_TIMEOUT(!session->property("controlsVisible").toBool(), 20000);
        // Focus has to rest on a usable item even while the controls are hidden, because the Enter
        // that brings them back needs something to receive it.
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QVERIFY(pressKey("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(session->property("controlsVisible").toBool(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(playPause->hasActiveFocus(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        // Up to the top bar, along it to the tracks button: the selector opens and Escape closes it.
        QVERIFY(pressKey("Up"));
        // Each step compares the scene positions of the target and the focused item: with the
        // tracks button at x = 900 and focus at x = 700 it presses Right. The order of the buttons
        // may therefore change freely. Six presses are the limit, so a focus that never arrives
        // fails the check below instead of looping forever.
        for (int i = 0; i < 6 && !tracks->hasActiveFocus(); ++i)
            QVERIFY(pressKey(tracks->mapToScene(QPointF(0, 0)).x() > m_window->activeFocusItem()->mapToScene(QPointF(0, 0)).x()
                             ? "Right" : "Left"));
        QVERIFY(tracks->hasActiveFocus());
        QVERIFY(pressKey("Return"));
        QQuickItem *selector = nullptr;
        // Searched from the window and not from the page, and again on each try, since the
        // selector may not exist before the button is pressed.
        QTRY_VERIFY_WITH_TIMEOUT((selector = m_window->findChild<QQuickItem *>(QStringLiteral("trackSelector")))
                                     && selector->isVisible() && selector->hasActiveFocus(),
                                 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QVERIFY(pressKey("Escape"));
        // The first Escape may close only the selector and must return focus to the button that
        // opened it; the next one leaves the player.
        QTRY_VERIFY_WITH_TIMEOUT(tracks->hasActiveFocus(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        // Back to the details, on "Resume"; Back again to the screen that opened them.
        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/vod-details"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(play->hasActiveFocus(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QVERIFY(play->property("text").toString().startsWith(QStringLiteral("Resume")));
        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
    }

    // An episode by keyboard alone: Enter on its tile plays it, the controls hide and come back,
    // and Back leads to the series with focus on that tile.
    void episodeFromItsSeriesByKeyboardOnly()
    {
        Router &router = m_container->router();
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 120000);
        const ActiveSource &source = *m_container->activeSource().current();
        const auto series = outcome(m_container->contentRepository().getSeries(source));
        QVERIFY(series && !series->empty());
        const SeriesItem &show = series->front();
        // As with the movie, the page is fed through route arguments, and a missing cover becomes
        // an empty string.
        router.push(QStringLiteral("/series-details"),
                    QVariantMap{{QStringLiteral("seriesId"), show.seriesId}, {QStringLiteral("name"), show.name},
                                {QStringLiteral("coverUrl"), show.coverUrl.value_or(QString())},
                                {QStringLiteral("categoryId"), show.categoryId}, {QStringLiteral("rating"), 0}});
        QQuickItem *details = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((details = currentPage(QStringLiteral("seriesDetailsScreen"))), 10000);
        auto *episodes = details->property("episodeRepeater").value<QQuickItem *>();
        QVERIFY(episodes);
        // The repeater has no tiles until the episodes have loaded, and `itemAt(0)` would give
        // null before that.
        QTRY_VERIFY_WITH_TIMEOUT(episodes->property("count").toInt() > 0, 20000);
        m_window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActive(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QQuickItem *tile = nullptr;
        // The repeater's C++ class is not public in Qt, so its `itemAt` is called by name. The
        // call itself can fail, and it can also succeed with a null item, hence the two checks.
        QVERIFY(QMetaObject::invokeMethod(episodes, "itemAt", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, 0)));
        QVERIFY(tile);
        // Focus is placed directly instead of walking there by arrow keys. The Tab reason makes Qt
        // Quick Controls treat it as keyboard focus, as if the user had moved there with a key.
        tile->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        QVERIFY(pressKey("Return"));
        QQuickItem *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = currentPage(QStringLiteral("playerScreen"))), 10000);
        // The kind of content decides the route: episodes play under "/player/series", movies
        // under "/player/vod".
        QCOMPARE(router.path(), QStringLiteral("/player/series"));
        QObject *session = screen->property("session").value<QObject *>();
        auto *playPause = screen->findChild<QQuickItem *>(QStringLiteral("playerPlayPauseButton"));
        QVERIFY(session && playPause);
        QTRY_VERIFY_WITH_TIMEOUT(session->property("playing").toBool() && !session->property("buffering").toBool()
                                     && session->property("position").toLongLong() > 0,
                                 40000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!session->property("controlsVisible").toBool(), 20000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QVERIFY(pressKey("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(session->property("controlsVisible").toBool() && playPause->hasActiveFocus(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/series-details"), 10000);
        // Compares with the very tile focused before playing, so the series page must neither be
        // destroyed nor rebuild its tiles while the player is open.
        QTRY_VERIFY_WITH_TIMEOUT(tile->hasActiveFocus(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
    }

    // The keyboard alone, through the X server: a live channel opened with its channel list, Down
    // zaps, the track selector opens and closes, Left opens the switcher, Enter there plays
    // another channel, Escape leaves the player.
    void liveChannelByKeyboardOnly()
    {
        Router &router = m_container->router();
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 120000);
        const ActiveSource &source = *m_container->activeSource().current();
        const auto categories = outcome(m_container->contentRepository().getCategories(source, ContentKind::Live));
        QVERIFY(categories && !categories->empty());
        PlayerRequest::Channels channels;
        // Takes the first category with at least four channels and passes over short lists and
        // failed requests. The case plays channels 0, 1 and 2 of it in turn.
        for (const Category &category : *categories) {
            auto list = outcome(m_container->contentRepository().getLiveChannels(source, category.id));
            if (list && list->size() >= 4) {
                // Copies the list into shared, constant storage, because `list` ends with this
                // pass of the loop while the request and the checks below go on using the
                // channels.
                channels = std::make_shared<const std::vector<LiveChannel>>(*list);
                break;
            }
        }
        // Still null if no category was large enough; the case then fails here and not at the
        // first index.
        QVERIFY(channels);
        openPlayer(router, liveChannelRequest(source, (*channels)[0], channels));
        QCOMPARE(router.path(), QStringLiteral("/player/live"));

        QQuickItem *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = currentPage(QStringLiteral("playerScreen"))), 10000);
        QObject *session = screen->property("session").value<QObject *>();
        auto *title = screen->findChild<QQuickItem *>(QStringLiteral("playerTitle"));
        auto *playPause = screen->findChild<QQuickItem *>(QStringLiteral("playerPlayPauseButton"));
        auto *tracks = screen->findChild<QQuickItem *>(QStringLiteral("playerTracksButton"));
        QVERIFY(session && title && playPause && tracks);
        // The same test of real playback is polled after the start, after the zap and after the
        // choice in the switcher.
        const auto playingWell = [session] {
            return session->property("playing").toBool() && !session->property("buffering").toBool()
                   && session->property("position").toLongLong() > 0;
        };
        m_window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActive(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(playPause->hasActiveFocus(), 5000);
        QCOMPARE(title->property("text").toString(), (*channels)[0].name);
        QTest::qWait(400); // the overlay's fade-in ends before the picture is kept for a look
        shot(QStringLiteral("telvora-player-overlay.png"));
        // Kept only to compare identity after the zap; the object is not used through this
        // pointer.
        QObject *engine = session->property("engine").value<QObject *>();

        // Down zaps to the next channel on the same engine, and a new picture comes.
        QVERIFY(pressKey("Down"));
        QTRY_COMPARE_WITH_TIMEOUT(title->property("text").toString(), (*channels)[1].name, 5000);
        QCOMPARE(session->property("engine").value<QObject *>(), engine);
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(), 40000);
        QImage frame;
        // Checks the middle third, rows 240 to 479 at a height of 720, away from the title and the
        // buttons. The limit is lower than for the movie, as a channel's picture may be mostly
        // dark.
        QTRY_VERIFY_WITH_TIMEOUT((frame = m_window->grabWindow(),
                                  litShare(frame, QRect(QPoint(0, frame.height() / 3), QSize(frame.width(), frame.height() / 3))) > 0.05),
                                 15000);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        // Up to the top bar, along it to the tracks button, Enter opens the track selector. The
        // controls hid while the channel started: Enter brings them back first.
        if (!session->property("controlsVisible").toBool())
            QVERIFY(pressKey("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(playPause->hasActiveFocus(), 5000);
        QVERIFY(pressKey("Up"));
        // Up has to move the focus here and must not zap: the title still names channel 1.
        QCOMPARE(title->property("text").toString(), (*channels)[1].name);
        for (int i = 0; i < 6 && !tracks->hasActiveFocus(); ++i)
            QVERIFY(pressKey(tracks->mapToScene(QPointF(0, 0)).x() > m_window->activeFocusItem()->mapToScene(QPointF(0, 0)).x()
                             ? "Right" : "Left"));
        QVERIFY(tracks->hasActiveFocus());
        QVERIFY(pressKey("Return"));
        auto *selector = m_window->findChild<QQuickItem *>(QStringLiteral("trackSelector"));
        QTRY_VERIFY_WITH_TIMEOUT(selector && selector->isVisible() && selector->hasActiveFocus(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QTest::qWait(400);
        shot(QStringLiteral("telvora-player-tracks.png"));
        QVERIFY(pressKey("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(tracks->hasActiveFocus(), 5000);
        QCOMPARE(router.path(), QStringLiteral("/player/live"));

        // Left opens the switcher on the playing channel; Down and Enter play the one below it.
        QVERIFY(pressKey("Left"));
        QTRY_VERIFY_WITH_TIMEOUT(session->property("switcherOpen").toBool(), 5000);
        QQuickItem *switcher = nullptr;
        // The flag and the item are polled separately, since the switcher may be created only
        // after the flag is set.
        QTRY_VERIFY_WITH_TIMEOUT((switcher = screen->property("switcher").value<QQuickItem *>()), 5000);
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = switcher->findChild<QQuickItem *>(QStringLiteral("switcherChannelList"))), 10000);
        // Index 1 is the channel reached by the zap, so the list opens where playback is and not
        // at its top. Down and Enter then lead to index 2.
        QTRY_VERIFY_WITH_TIMEOUT(list->hasActiveFocus() && list->property("currentIndex").toInt() == 1, 10000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QTest::qWait(400);
        shot(QStringLiteral("telvora-player-switcher.png"));
        QVERIFY(pressKey("Down"));
        QVERIFY(pressKey("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!session->property("switcherOpen").toBool(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(title->property("text").toString(), (*channels)[2].name, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(), 40000);

        // Escape leaves the player for the screen that opened it.
        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
    }

    // A playlist account on the demo server's plain playlist: its protected channels (refused
    // without the referrer, user agent or cookie the playlist names for each) play, one after
    // another by keyboard, with a moving picture.
    void protectedChannelsPlayWithTheirPlaylistHeaders()
    {
        Router &router = m_container->router();
        ActiveSourceNotifier &active = m_container->activeSource();
        QVERIFY(awaitFinished(active.loginM3u(std::nullopt, m_demo.url() + QStringLiteral("/playlist/demo.m3u"),
                                              QStringLiteral("Demo playlist"))));
        // The wait above only says that the sign-in has ended, not how. Asking for a playlist
        // account also rules out that the earlier panel account is still the active one.
        QVERIFY2(active.current() && active.current()->isM3u(), qPrintable(active.error()));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 120000);
        const ActiveSource &source = *active.current();
        const auto list = outcome(m_container->contentRepository().getLiveChannels(source, QStringLiteral("Protected")));
        QVERIFY(list && list->size() == 5);
        const auto channels = std::make_shared<const std::vector<LiveChannel>>(*list);
        // The headers have to be split off into the channel's own list. Text after a "|" left in
        // the address would be requested as part of it, and the server would not see the headers.
        for (const LiveChannel &channel : *channels)
            QVERIFY2(!channel.headers.isEmpty() && !channel.directUrl->contains(QLatin1Char('|')), qPrintable(channel.name));

        // The router is rebuilt once more when the sign-in settles, which can land back on Home.
        const PlayerRequest first = liveChannelRequest(source, channels->front(), channels);
        QQuickItem *screen = nullptr;
        // This check has a side effect: while the path is outside the player it opens the first
        // channel again, so a return to Home during polling is repaired on the next try. With the
        // player already showing, it only looks up the page.
        const auto playerShown = [&] {
            if (!router.path().startsWith(QLatin1String("/player/")))
                openPlayer(router, first);
            return (screen = currentPage(QStringLiteral("playerScreen"))) != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(playerShown(), 30000);
        QObject *session = screen->property("session").value<QObject *>();
        auto *title = screen->findChild<QQuickItem *>(QStringLiteral("playerTitle"));
        QVERIFY(session && title);
        m_window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActive(), 5000);
        const QRect middle(QPoint(0, m_window->height() / 3), QSize(m_window->width(), m_window->height() / 3));
        for (size_t i = 0; i < channels->size(); ++i) {
            const LiveChannel &channel = (*channels)[i];
            // The first channel is already open, so five channels take four presses of Down.
            if (i > 0)
                QVERIFY(pressKey("Down"));
            QTRY_COMPARE_WITH_TIMEOUT(title->property("text").toString(), channel.name, 5000);
            // On failure the message names the channel and the session's error text, which tells
            // which of the required headers did not arrive.
            QTRY_VERIFY2_WITH_TIMEOUT(session->property("playing").toBool() && !session->property("buffering").toBool()
                                          && session->property("position").toLongLong() > 0,
                                      qPrintable(channel.name + QLatin1String(": ")
                                                 + session->property("errorMessage").toString()),
                                      40000);
            QVERIFY2(!session->property("hasError").toBool(), qPrintable(channel.name));
            // The demo channels show a running clock: the picture changes while it plays.
            QImage first;
            // `first` is now a frame and hides the request of the same name declared above the
            // loop.
            QTRY_VERIFY_WITH_TIMEOUT((first = m_window->grabWindow(), litShare(first, middle) > 0.05), 15000);
            QImage later;
            // Only the middle third is compared, so a control that fades or a time label near an
            // edge does not count as a moving picture.
            QTRY_VERIFY_WITH_TIMEOUT((later = m_window->grabWindow(), later.copy(middle) != first.copy(middle)), 5000);
            if (i == 0)
                shot(QStringLiteral("telvora-player-protected.png"));
        }
        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
    }
};

// The class with `Q_OBJECT` is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestPlayerEndToEnd)
#include "tst_player_e2e.moc"
