/*
 * Checks the time from which the guide grid can start, as GuideArchiveReachElement works it out
 * from a channel list, the kept guide and a limit in days. initTestCase() builds one app container
 * over a local server, signs in and waits until the guide has been read; later cases reuse that
 * guide. A case then fills the shared model, moves the shared clock if it needs to, and takes a
 * new element from watch(), whose fromUtc() it compares with a programme's start or with 0. The
 * order matters: context, sign-in and first read come before the other elements are watched.
 */
#include "state/catalogue/CatalogueStates.h"
#include "state/core/RecordRoles.h"
#include "state/core/StateContext.h"
#include "state/guide/GuideArchiveReach.h"
#include "state/guide/GuideStates.h"
#include "state/local/ActiveSourceNotifier.h"

#include "../state/StateFixture.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr qint64 kStart = 1765800000;
constexpr qint64 kHour = 3600;

QByteArray stamp(qint64 utc)
{
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// The same four programmes on every channel: 11 to 6 hours before the start, 6 to 1, the one on
// air from an hour before, and the next.
QByteArray guideXml()
{
    QByteArray xml = "<tv>";
    // Neighbours share an edge, so five values make four programmes and i + 1 stays within the
    // array at i = 3.
    const qint64 bounds[] = {-11, -6, -1, 1, 2};
    for (const char *id : {"a", "b", "c"}) {
        for (int i = 0; i < 4; ++i)
            xml += "<programme channel=\"" + QByteArray(id) + "\" start=\"" + stamp(kStart + bounds[i] * kHour)
                   + "\" stop=\"" + stamp(kStart + bounds[i + 1] * kHour) + "\"><title>P" + QByteArray::number(i)
                   + "</title></programme>";
    }
    return xml + "</tv>";
}

LiveChannel channel(const QString &streamId, int archiveDays)
{
    LiveChannel c;
    c.streamId = streamId;
    c.name = streamId;
    // With 0 days the archive keeps its default, which stands for a channel that has none.
    if (archiveDays > 0) {
        c.archive.mode = CatchupMode::Xtream;
        c.archive.days = archiveDays;
    }
    return c;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<LiveChannel>)

// How far back the guide grid reaches, over the real guide state of a fake panel whose guide was
// read at the start and a clock moved on afterwards (so that the kept past is older than the
// reader's 12 hours).
class TestGuideArchiveReach : public QObject {
    Q_OBJECT

    std::unique_ptr<StateFixture> f;
    // Holds plain pointers into the container of f, so f must outlive its use as the current
    // context.
    StateContext context;
    qint64 clock = kStart;
    LiveChannelListModel model;

    std::unique_ptr<GuideArchiveReachElement> watch(int maxDays)
    {
        // The QML engine's order for an element made in a document: classBegin(), then the
        // properties, then componentComplete(). Done by hand here, since no engine makes the
        // element.
        auto element = std::make_unique<GuideArchiveReachElement>();
        element->classBegin();
        element->setChannels(&model);
        element->setMaxDays(maxDays);
        element->componentComplete();
        return element;
    }

private Q_SLOTS:
    void initTestCase()
    {
        f = std::make_unique<StateFixture>();
        f->liveStreams = R"([{"stream_id":1,"name":"One","category_id":"5","epg_channel_id":"a"},
                             {"stream_id":2,"name":"Two","category_id":"5","epg_channel_id":"b"},
                             {"stream_id":3,"name":"Three","category_id":"5","epg_channel_id":"c"}])";
        f->server.route("/xmltv.php", [](const LocalHttpServer::Request &) {
            return LocalHttpServer::Response::withBody(guideXml(), "application/xml");
        });
        f->options.guideCacheFolder = f->dir->path() + QStringLiteral("/guides");
        // Reads the member at each call, so a case moves the guide's time by assigning clock.
        f->options.guideClock = [this] { return clock; };
        f->container = std::make_unique<AppContainer>(f->storage.get(), false, f->options);
        context.activeSource = &f->container->activeSource();
        context.catalogue = &f->container->catalogue();
        context.guide = &f->container->guide();
        StateContext::setCurrent(&context);
        QTRY_VERIFY_WITH_TIMEOUT(!f->container->activeSource().loading(), 10000);
        QVERIFY(f->signInXtream());
        // Read once, at the start: every programme is kept.
        model.setItems(std::make_shared<const std::vector<LiveChannel>>(std::vector{channel("1", 1)}));
        auto first = watch(7);
        QTRY_COMPARE_WITH_TIMEOUT(first->fromUtc(), kStart - 11 * kHour, 15000);
    }

    void cleanupTestCase()
    {
        // Before f goes, because context points at objects its container owns.
        StateContext::setCurrent(nullptr);
        f.reset();
    }

    void reachesTheEarliestProgrammeAnArchiveHolds_data()
    {
        QTest::addColumn<std::vector<LiveChannel>>("channels");
        QTest::addColumn<qint64>("hoursLater");
        QTest::addColumn<int>("maxDays");
        QTest::addColumn<qint64>("from");

        QTest::newRow("no channel keeps an archive") << std::vector{channel("3", 0)} << qint64(0) << 7 << qint64(0);
        QTest::newRow("the guide's whole past") << std::vector{channel("1", 1)} << qint64(0) << 7
                                                << kStart - 11 * kHour;
        QTest::newRow("a channel without one adds nothing")
            << std::vector{channel("3", 0), channel("1", 1)} << qint64(0) << 7 << kStart - 11 * kHour;
        // A day back from 20 hours later is 4 hours before the start: the programme started 6
        // hours before is out of reach, the one from an hour before is not.
        QTest::newRow("an archive shorter than the guide's past")
            << std::vector{channel("1", 1)} << qint64(20) << 7 << kStart - kHour;
        // The window is 10 days cut to the grid's 7, which still passes the first programme, so
        // one long archive is enough to bring all of the past back.
        QTest::newRow("the longest archive of the list")
            << std::vector{channel("1", 1), channel("2", 10)} << qint64(20) << 7 << kStart - 11 * kHour;
        // One day back from 20 hours later is again 4 hours before the start; the limit, not the
        // 10-day archive, decides.
        QTest::newRow("no further than the grid's days")
            << std::vector{channel("2", 10)} << qint64(20) << 1 << kStart - kHour;
        // 30 hours later minus a day is 6 hours after the start, past the last programme's
        // beginning at 1 hour after it, so there is no time to give: 0.
        QTest::newRow("nothing started within reach") << std::vector{channel("1", 1)} << qint64(30) << 7 << qint64(0);
        QTest::newRow("a channel the guide does not know")
            << std::vector{channel("9", 3)} << qint64(0) << 7 << qint64(0);
    }

    void reachesTheEarliestProgrammeAnArchiveHolds()
    {
        QFETCH(std::vector<LiveChannel>, channels);
        QFETCH(qint64, hoursLater);
        QFETCH(int, maxDays);
        QFETCH(qint64, from);
        clock = kStart + hoursLater * kHour;
        model.setItems(std::make_shared<const std::vector<LiveChannel>>(channels));
        auto element = watch(maxDays);
        // 0 is a real answer here, so the wait is for hasValue() and not for a time.
        QTRY_VERIFY_WITH_TIMEOUT(element->hasValue(), 10000);
        QCOMPARE(element->fromUtc(), from);
        clock = kStart;
    }

    // A list fetched again replaces the model whole: the reach follows it.
    void followsTheListItWatches()
    {
        model.setItems(std::make_shared<const std::vector<LiveChannel>>(std::vector{channel("3", 0)}));
        auto element = watch(7);
        QTRY_VERIFY_WITH_TIMEOUT(element->hasValue(), 10000);
        QCOMPARE(element->fromUtc(), 0);
        QSignalSpy changed(element.get(), &GuideArchiveReachElement::valueChanged);
        model.setItems(std::make_shared<const std::vector<LiveChannel>>(std::vector{channel("3", 0), channel("2", 2)}));
        // Compared without waiting: the element has to follow setItems() before that call returns.
        // Two days of archive reach past the first programme, hence its start.
        QCOMPARE(element->fromUtc(), kStart - 11 * kHour);
        QVERIFY(!changed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGuideArchiveReach)
#include "tst_guide_archive_reach.moc"
