/*
 * Checks the guide state from download to display: a local server answers with a three-programme
 * guide, the container loads it after a playlist sign-in, and a now/next element shows the result.
 * The tests steer it through two members the fixture's callbacks read on each call, the clock and
 * the guide version. Programme titles carry the version, so a title tells which download it came
 * from, while the server's request log tells how many downloads took place.
 */
#include "data/repositories/ContentRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/guide/GuideElements.h"
#include "state/guide/GuideStates.h"
#include "state/core/StateContext.h"

#include "../state/StateFixture.h"

#include <QDateTime>
#include <QtTest>

namespace {

constexpr qint64 kStart = 1765800000;

QByteArray stamp(qint64 utc)
{
    // The offset is fixed text, so the time must be formatted in UTC; kStart gives a stamp ending
    // in "120000 +0000".
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

QByteArray programme(qint64 start, qint64 stop, const QByteArray &title)
{
    return "<programme channel=\"local\" start=\"" + stamp(start) + "\" stop=\"" + stamp(stop) + "\"><title>" + title
           + "</title></programme>";
}

} // namespace

// The guide state inside the real container, over the fake panel's playlist (matched by name)
// and a guide whose programmes change a second after the test's "now".
class TestGuideState : public QObject {
    Q_OBJECT

    std::unique_ptr<StateFixture> f;
    StateContext context;
    qint64 clock = kStart;
    int version = 1;

    // Counts exact path matches, so playlist requests don't add to it. Each test gets a new
    // fixture in init(), so the count includes the sign-in's own download.
    int guideRequests() const
    {
        int n = 0;
        for (const auto &r : f->server.requests())
            n += r.path() == "/guide.xml";
        return n;
    }

    // No QML engine creates the element here, so the parser-status calls are made by hand, with
    // the stream id set between them as QML would do.
    std::unique_ptr<GuideNowNextStateElement> watchLocalNews()
    {
        auto element = std::make_unique<GuideNowNextStateElement>();
        element->classBegin();
        element->setStreamId(QStringLiteral("m3u_1"));
        element->componentComplete();
        return element;
    }

private Q_SLOTS:
    void init()
    {
        clock = kStart;
        version = 1;
        f = std::make_unique<StateFixture>();
        // Captures this, not a copy of the version: a test that changes it gets new titles from
        // the next request on.
        f->server.route("/guide.xml", [this](const LocalHttpServer::Request &) {
            const QByteArray v = QByteArray::number(version);
            return LocalHttpServer::Response::withBody(
                "<tv><channel id=\"local\"><display-name>Local News</display-name></channel>"
                    + programme(kStart - 600, kStart + 1, "Early " + v) + programme(kStart + 1, kStart + 3600, "Late " + v)
                    + programme(kStart + 3600, kStart + 7200, "Night " + v) + "</tv>",
                "application/xml");
        });
        f->options.guideCacheFolder = f->dir->path() + QStringLiteral("/guides");
        // The options must be complete before the container is built from them on the next line.
        f->options.guideClock = [this] { return clock; };
        f->container = std::make_unique<AppContainer>(f->storage.get(), false, f->options);
        context = StateContext();
        context.activeSource = &f->container->activeSource();
        context.catalogue = &f->container->catalogue();
        context.guide = &f->container->guide();
        StateContext::setCurrent(&context);
        ActiveSourceNotifier &source = f->container->activeSource();
        QTRY_VERIFY_WITH_TIMEOUT(!source.loading(), 10000);
        source.requestLoginM3u(f->server.baseUrl() + QStringLiteral("/guide.xml"), f->playlistUrl(),
                               QStringLiteral("Lists"));
        QTRY_VERIFY_WITH_TIMEOUT(source.signedIn() && !source.loading(), 10000);
    }

    void cleanup()
    {
        // The context holds raw pointers into the container, so it is withdrawn before the fixture
        // that owns the container goes.
        StateContext::setCurrent(nullptr);
        f.reset();
    }

    void nowAndNextMoveOnWhenAProgrammeEnds()
    {
        auto element = watchLocalNews();
        QTRY_COMPARE_WITH_TIMEOUT(element->nowTitle(), QStringLiteral("Early 1"), 10000);
        QCOMPARE(element->nextTitle(), QStringLiteral("Late 1"));
        QCOMPARE(element->nowStop(), kStart + 1);

        // The programme ends: the element wakes at the boundary on its own.
        clock = kStart + 5;
        // At kStart + 5 "Early" (stop kStart + 1) is over and "Late" runs until kStart + 3600,
        // which moves "Night" up to next.
        QTRY_COMPARE_WITH_TIMEOUT(element->nowTitle(), QStringLiteral("Late 1"), 10000);
        QCOMPARE(element->nextTitle(), QStringLiteral("Night 1"));
        // Still one request: the change came from the guide already loaded.
        QCOMPARE(guideRequests(), 1);
    }

    void syncingTheAccountDownloadsTheGuideAgain()
    {
        auto element = watchLocalNews();
        QTRY_COMPARE_WITH_TIMEOUT(element->nowTitle(), QStringLiteral("Early 1"), 10000);
        version = 2;
        f->container->catalogue().syncActiveSourceContent();
        QTRY_COMPARE_WITH_TIMEOUT(element->nowTitle(), QStringLiteral("Early 2"), 10000);
        // One download from sign-in and one from the sync; the clock stayed at kStart, so only the
        // version in the title differs.
        QCOMPARE(guideRequests(), 2);
    }

    void anotherAccountHasItsOwnGuide()
    {
        auto element = watchLocalNews();
        QTRY_COMPARE_WITH_TIMEOUT(element->nowTitle(), QStringLiteral("Early 1"), 10000);
        // A playlist account without a guide address: nothing on its cards, and no request.
        f->container->activeSource().requestLoginM3u(QString(), f->secondPlaylistUrl(), QStringLiteral("Other"));
        QTRY_VERIFY_WITH_TIMEOUT(!element->hasNow() && !element->hasNext(), 10000);
        // The one request is the first account's.
        QCOMPARE(guideRequests(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGuideState)
#include "tst_guide_state.moc"
