#include "support/DemoServerProcess.h"
#include "support/RealAppWindow.h"

#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "data/services/xmltv/XmltvGuideReader.h"
#include "state/local/ActiveSourceNotifier.h"

#include <QBuffer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

void collect(QQuickItem *item, const QString &objectName, QList<QQuickItem *> &out)
{
    if (!item || !item->isVisible())
        return;
    if (item->objectName() == objectName)
        out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, objectName, out);
}

} // namespace

// A playlist account signed in with the demo server's guide address: its Live TV cards show the
// programme the guide has on air, and the guide grid opens on it.
class TestGuideE2e : public QObject {
    Q_OBJECT

private:
    DemoServerProcess m_demo;
    QTemporaryDir m_home;
    RealAppWindow m_app;
    QSet<QString> m_onAir; // every title the demo's guide has on air now (and a little later)

    QStringList shownTexts(const QString &objectName) const
    {
        QList<QQuickItem *> items;
        collect(m_app.window()->contentItem(), objectName, items);
        QStringList out;
        for (QQuickItem *item : items)
            out << item->property("text").toString();
        return out;
    }

    // The guide file read on its own, not through the app: the titles on air around now.
    bool readOnAirTitles(const QString &url, QString *error)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        QDeadlineTimer deadline(30000);
        while (!reply->isFinished() && !deadline.hasExpired())
            QTest::qWait(20);
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
            *error = reply->isFinished() ? reply->errorString() : QStringLiteral("the guide did not download");
            return false;
        }
        QBuffer body;
        body.setData(reply->readAll());
        body.open(QIODevice::ReadOnly);
        // The test may take a few minutes: what is on air at any moment of it counts.
        const qint64 from = QDateTime::currentSecsSinceEpoch();
        const qint64 to = from + 600;
        readXmltvProgrammes(body, [&](const XmltvProgramme &p) {
            if (p.startUtc <= to && (!p.stopUtc || *p.stopUtc > from))
                m_onAir.insert(p.title);
        });
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        // The first run on a machine makes the media: not while the screens are timed.
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));
        const QString guideUrl = m_demo.url() + QStringLiteral("/epg.xml.gz");
        QVERIFY2(readOnAirTitles(guideUrl, &error), qPrintable(error));
        QVERIFY2(!m_onAir.isEmpty(), "the demo guide has programmes on air");

        QVERIFY(m_home.isValid());
        QVERIFY2(m_app.start(m_home.path(), QStringLiteral("TelvoraGuideE2e"), &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(m_app.container().router().location(), QStringLiteral("/login"), 15000);

        const QString playlist = m_demo.url() + QStringLiteral("/get.php?username=") + m_demo.username()
                                 + QStringLiteral("&password=") + m_demo.password()
                                 + QStringLiteral("&type=m3u_plus&output=ts");
        m_app.container().activeSource().requestLoginM3u(guideUrl, playlist, QStringLiteral("Demo lists"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app.container().router().location(), QStringLiteral("/home"), 60000);
    }

    void liveCardsShowTheProgrammeOnAir()
    {
        // The router is rebuilt once more when the sign-in settles, which can land back on Home.
        Router &router = m_app.container().router();
        const auto liveShown = [&] {
            if (router.location() != QLatin1String("/live"))
                router.go(QStringLiteral("/live"));
            return m_app.findVisibleItem(QStringLiteral("liveTvScreen")) != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(liveShown(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownTexts(QStringLiteral("channelName")).isEmpty(), 30000);
        // Cards settle in view before they read the guide, and the guide downloads in the
        // background: wait for the first programme lines.
        QTRY_VERIFY_WITH_TIMEOUT(!shownTexts(QStringLiteral("nowPlaying")).isEmpty(), 60000);
        const QStringList lines = shownTexts(QStringLiteral("nowPlaying"));
        for (const QString &line : lines)
            QVERIFY2(m_onAir.contains(line), qPrintable(line + QStringLiteral(" is not on air in the guide")));
        qInfo() << "programme lines shown:" << lines;
    }

    void guideGridOpensOnWhatIsOnAir()
    {
        QQuickItem *screen = m_app.findVisibleItem(QStringLiteral("liveTvScreen"));
        QVERIFY(screen);
        QVERIFY(QMetaObject::invokeMethod(screen, "openGuide"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app.findVisibleItem(QStringLiteral("guideView")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownTexts(QStringLiteral("guideChannelName")).isEmpty(), 30000);
        QVariant focused;
        QQuickItem *view = m_app.findVisibleItem(QStringLiteral("guideView"));
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(view, "focusedProgramme", Q_RETURN_ARG(QVariant, focused))
                                     && focused.toMap().value(QStringLiteral("title")).toString().size() > 0
                                     && !focused.toMap().value(QStringLiteral("placeholder")).toBool(),
                                 30000);
        QVERIFY2(m_onAir.contains(focused.toMap().value(QStringLiteral("title")).toString()),
                 qPrintable(focused.toMap().value(QStringLiteral("title")).toString()));
        QTest::keyClick(m_app.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.findVisibleItem(QStringLiteral("guideView")), 10000);
    }
};

QTEST_MAIN(TestGuideE2e)
#include "tst_guide_e2e.moc"
