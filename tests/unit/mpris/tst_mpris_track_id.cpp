#include "app/mpris/MprisService.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QtTest>

// A track id that is not a valid object path would make D-Bus refuse the whole Metadata value,
// so every playback id, whatever it holds, must give one, and different ids different ones.
class TestMprisTrackId : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validAndDistinct_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("playbackId");
        QTest::addColumn<QString>("path");
        QTest::newRow("Xtream stream id") << "movie" << "200001" << "/app/telvora/Telvora/track/movie_200001";
        QTest::newRow("letters kept") << "live" << "abcXYZ09" << "/app/telvora/Telvora/track/live_abcXYZ09";
        QTest::newRow("punctuation escaped") << "episode" << "a-b.c_d" << "/app/telvora/Telvora/track/episode_a_2db_2ec_5fd";
        QTest::newRow("a whole playlist address")
            << "live" << "http://x/y?z=1" << "/app/telvora/Telvora/track/live_http_3a_2f_2fx_2fy_3fz_3d1";
        QTest::newRow("non-Latin text, byte by byte") << "movie" << QString::fromUtf8("Ж") << "/app/telvora/Telvora/track/movie__d0_96";
        QTest::newRow("empty id") << "movie" << "" << "/app/telvora/Telvora/track/movie_";
    }

    void validAndDistinct()
    {
        QFETCH(QString, kind);
        QFETCH(QString, playbackId);
        QFETCH(QString, path);
        const QDBusObjectPath id = MprisService::trackIdFor(kind, playbackId);
        QCOMPARE(id.path(), path);
        // QDBusObjectPath leaves an invalid path empty.
        QVERIFY(!id.path().isEmpty());
    }

    // "_" itself is escaped, so an escape can never be mistaken for another id's text.
    void underscoresDoNotCollide()
    {
        QVERIFY(MprisService::trackIdFor(QStringLiteral("movie"), QStringLiteral("_2d"))
                != MprisService::trackIdFor(QStringLiteral("movie"), QStringLiteral("-")));
    }
};

QTEST_GUILESS_MAIN(TestMprisTrackId)
#include "tst_mpris_track_id.moc"
