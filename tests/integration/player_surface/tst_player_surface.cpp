/*
 * Plays a generated red clip through a real MpvEngine into a QML VideoSurface, then judges the
 * result by pixels grabbed from the window and by the calls a fake screen saver receives over
 * D-Bus. initTestCase builds the clip, the bus service, the window and the engine once, and the
 * tests share them. Qt Test runs the slots in the order they are declared, and that order matters:
 * the wake lock test needs the playback begun in initTestCase, the hiding test leaves it paused,
 * and the last one destroys the window and the engine.
 */
#include "player/MpvEngine.h"
#include "player/MpvVideoItem.h"
#include "player/ScreenWakeLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <clocale>
#include <memory>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

bool isRed(QRgb pixel)
{
    // Wide margins, because the colour passes through yuv420p and lossy compression. A blended
    // edge pixel such as (120, 0, 0) counts as neither red nor black.
    return qRed(pixel) > 150 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 30 && qGreen(pixel) < 30 && qBlue(pixel) < 30;
}

} // namespace

// A stand-in screen saver on the session bus, so that the inhibition can be seen.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<uint> inhibited;
    QList<uint> released;

public Q_SLOTS:
    uint Inhibit(const QString &, const QString &)
    {
        // Listed before it is returned, so the test knows a cookie no later than its holder does.
        // The first one is 41.
        inhibited << ++m_next;
        return m_next;
    }
    void UnInhibit(uint cookie) { released << cookie; }

private:
    uint m_next = 40;
};

class TestPlayerSurface : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_media;
    QString m_red; // 4:3, solid red, 30 s
    QQmlEngine m_qml;
    // Left to the destructor, these would go in reverse order with the engine first, so
    // cleanupTestCase resets them by hand.
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_surface;
    std::unique_ptr<MpvEngine> m_engine;
    FakeScreenSaver m_screenSaver;
    // Stays false when another screen saver already owns the name; the wake lock tests then skip.
    bool m_haveBus = false;

    MpvVideoItem *video() const { return m_surface->findChild<MpvVideoItem *>(); }

    QImage grab() { return m_window->grabWindow(); }

private Q_SLOTS:
    void initTestCase()
    {
        // libmpv requires the C numeric locale, and QGuiApplication has already loaded the
        // environment's, so this comes after the application and before the engine.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_media.isValid());
        m_red = m_media.filePath(QStringLiteral("surface-red.mp4"));
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=red:size=320x240:rate=25:duration=30"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), m_red});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

        QDBusConnection bus = QDBusConnection::sessionBus();
        // interface() may only be used on a connected bus. The fake is registered before the
        // engine exists, so that the first request already reaches it.
        if (bus.isConnected() && !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver"))) {
            m_haveBus = bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))
                        && bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                              QDBusConnection::ExportAllSlots);
        }

        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(640, 360); // 16:9 around a 4:3 picture
        m_qml.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_qml);
        component.setData("import Telvora\nVideoSurface { width: 640; height: 360 }", QUrl());
        m_surface.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_surface, qPrintable(component.errorString()));
        m_surface->setParentItem(m_window->contentItem());
        QVERIFY(video());

        m_engine = std::make_unique<MpvEngine>(16 * 1024 * 1024, true);
        m_surface->setProperty("engine", QVariant::fromValue<PlayerEngine *>(m_engine.get()));
        m_engine->setProperty(QStringLiteral("ao"), QStringLiteral("null"));
        m_engine->open(m_red, std::nullopt, true);
        QVERIFY(!m_engine->ready()); // not before the surface has shown a frame
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Known only once the window has been exposed; it proves that the choice made in main took
        // effect.
        QCOMPARE(m_window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->ready(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() > Second(), 20000);
    }

    // Qt Test runs only slots that return void, so this one is not taken for a test.
    static qint64 Second() { return 1000000; }

    void showsThePicture()
    {
        QCOMPARE(m_engine->pictureSize(), QSize(320, 240));
        QTRY_VERIFY_WITH_TIMEOUT(isRed(grab().pixel(320, 180)), 10000);
    }

    void fitDecidesTheBars_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("bars");
        QTest::newRow("auto: letterboxed on black") << QStringLiteral("auto") << true;
        QTest::newRow("fill: covers, edges cropped") << QStringLiteral("fill") << false;
        QTest::newRow("back to auto") << QStringLiteral("auto") << true;
    }

    void fitDecidesTheBars()
    {
        QFETCH(QString, fit);
        QFETCH(bool, bars);
        // The rows share one surface, so the last row checks the way back from fill. Under fill
        // the picture is scaled to 640x480 and loses 60 rows at the top and at the bottom, which
        // puts red at x = 20 and x = 620.
        m_surface->setProperty("fit", fit);
        // The 4:3 picture is 480 wide in a 640 wide window: bars of 80 on either side.
        QTRY_VERIFY_WITH_TIMEOUT(bars ? isBlack(grab().pixel(20, 180)) && isBlack(grab().pixel(620, 180))
                                      : isRed(grab().pixel(20, 180)) && isRed(grab().pixel(620, 180)),
                                 10000);
        QVERIFY(isRed(grab().pixel(320, 180)));
        // Only 20 pixels inside the left edge of the letterboxed picture, which starts at x = 80,
        // so a bar that is too wide fails here.
        QVERIFY(isRed(grab().pixel(100, 180)));
    }

    void holdsTheWakeLockWhilePlaying()
    {
        if (!m_haveBus)
            QSKIP("no session bus to stand a screen saver on");
        QTRY_VERIFY_WITH_TIMEOUT(!m_screenSaver.inhibited.isEmpty(), 20000);
        const uint cookie = m_screenSaver.inhibited.last();
        m_engine->pause();
        QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.released.contains(cookie), 20000);
        m_engine->unpause();
        // Held again; libmpv's late echo of the pause may release and take it once more on the way.
        QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.inhibited.size() >= 2
                                     && !m_screenSaver.released.contains(m_screenSaver.inhibited.last()),
                                 20000);
    }

    void pausesWhenTheWindowIsHidden()
    {
        QTRY_VERIFY(m_engine->playing());
        m_window->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->playing(), 20000);
        // Coming back does not resume.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Runs the event loop for a while, so that a belated resume would show before the check.
        QTest::qWait(500);
        QVERIFY(!m_engine->playing());
    }

    // The player closed while its request for the lock was still under way: the cookie granted
    // afterwards is handed back all the same. Runs last: it lets the engine go first, so that
    // nothing else asks for the lock meanwhile.
    void aLockGoneBeforeItsCookieCameStillHandsItBack()
    {
        if (!m_haveBus)
            QSKIP("no session bus to stand a screen saver on");
        m_surface.reset();
        m_window.reset();
        m_engine.reset();
        // The count is taken only after every earlier cookie is back, so that the next request can
        // be told apart: with 2 before, it makes 3.
        QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.inhibited.size() == m_screenSaver.released.size(), 20000);
        const qsizetype before = m_screenSaver.inhibited.size();
        {
            ScreenWakeLock lock;
            lock.setHeld(true); // the request leaves; its answer needs the event loop
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.inhibited.size() == before + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.released.contains(m_screenSaver.inhibited.last()), 20000);
    }

    void cleanupTestCase()
    {
        // The surface and its render context go before the handle.
        m_surface.reset();
        // Empty already if the last test ran; when it was skipped for want of a bus, the objects
        // are destroyed here.
        m_window.reset();
        m_engine.reset();
        // The release travels over the session bus: it arrives once the event loop runs.
        if (m_haveBus)
            QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.inhibited.size() == m_screenSaver.released.size(), 20000);
    }
};

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The application comes before the test, whose QQmlEngine member needs it, and outlives it.
    QGuiApplication app(argc, argv);
    TestPlayerSurface test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_surface.moc"
