/*
 * Checks that the size of a slowly arriving playlist is shown and keeps moving on the splash
 * screen and in a media sync row. A local server sends a generated playlist in small pieces while
 * a sign-in or a waiting row downloads it, and `watchText` runs the event loop and records what
 * the real QML item displays. `initTestCase` builds storage, container and engine once, in the
 * order they depend on each other, and `show` gives each screen a new window. A route has to be
 * registered before the sign-in or screen that requests it.
 */
#include "app/AppContainer.h"
#include "data/services/StorageService.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/PlaylistDownloadNotifier.h"

#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <clocale>
#include <memory>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

using Response = LocalHttpServer::Response;

namespace {

// A playlist of about `bytes` bytes: live channels and a few movies.
QByteArray bigPlaylist(qsizetype bytes)
{
    // The size is tested before each entry, so the text ends up at most one entry too long. Every
    // tenth entry is a movie: i = 10 gives a movie in "Group 10", i = 11 a live channel in "Group
    // 11".
    QByteArray text = "#EXTM3U\n";
    for (int i = 1; text.size() < bytes; ++i) {
        text += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i) + "\" group-title=\"Group " +
                QByteArray::number(i % 20) + "\",Channel number " + QByteArray::number(i) + "\n";
        text += (i % 10 ? "http://127.0.0.1:9/live/u/p/" : "http://127.0.0.1:9/movie/u/p/") + QByteArray::number(i) +
                ".ts\n";
    }
    return text;
}

// An item of the window, visible or not, by object name.
QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    return window->findChild<QQuickItem *>(name);
}

} // namespace

class TestPlaylistProgress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt applies the user's locale on Unix when the application object is created, so the
        // numeric part is set back here, afterwards; C functions then use "." as the decimal mark.
        std::setlocale(LC_NUMERIC, "C");
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(m_dir.isValid());
        // The container receives a plain pointer to the storage, which therefore has to be created
        // first and destroyed last.
        m_storage = std::make_unique<StorageService>(m_dir.path());
        m_storage->init();
        m_container = std::make_unique<AppContainer>(m_storage.get(), false);
        m_container->registerWithQml();
        QVERIFY2(m_server.listen(), qPrintable(m_server.errorString()));
        // Lets the account state finish loading, so that the first sign-in does not run into it.
        QTRY_VERIFY(m_container->activeSource().hasValue());
        // One engine for the run: the state singletons belong to the first engine that reads them.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase()
    {
        // Takes things down in reverse order of use: the window belongs to the engine's QML, which
        // reads state from the container, which uses the storage.
        m_window.reset();
        m_engine.reset();
        m_container.reset();
        m_storage.reset();
    }

    // Signing in to a playlist that trickles in: the splash screen (what the router shows while
    // the sign-in runs) shows the amount received, and that amount moves on.
    void splashShowsTheAmountReceived_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("pattern");
        // Matches texts such as "640 KB of 2.4 MB". Without an announced length the total is
        // unknown, so the second row accepts the amount alone.
        QTest::newRow("with a length") << true << QStringLiteral("^\\d+(\\.\\d)? (KB|MB) of 2\\.4 MB$");
        QTest::newRow("without a length") << false << QStringLiteral("^\\d+(\\.\\d)? (KB|MB)$");
    }

    void splashShowsTheAmountReceived()
    {
        QFETCH(bool, announced);
        QFETCH(QString, pattern);
        // 2,400,000 bytes in pieces of 60,000 make 40 pieces, and 40 pauses of 50 ms give the two
        // seconds in which the text can change.
        Response slow = Response::drip(bigPlaylist(2'400'000), 60'000, 50); // at least two seconds
        slow.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("audio/x-mpegurl")));
        slow.contentLength = announced;
        const QByteArray path = announced ? "/announced.m3u" : "/unannounced.m3u";
        m_server.route(path, slow);
        show(QStringLiteral("SplashScreen { anchors.fill: parent }"));
        QQuickItem *amount = findItem(m_window.get(), QStringLiteral("downloadProgress"));
        QVERIFY(amount);
        QVERIFY(!amount->isVisible());

        auto signedIn = m_container->activeSource().loginM3u(std::nullopt, m_server.baseUrl() + path,
                                                             QStringLiteral("Slow"));
        const QStringList seen = watchText(amount, [&] { return signedIn.isFinished(); });
        QVERIFY(done(signedIn));
        QVERIFY(m_container->activeSource().signedIn());

        QVERIFY2(seen.size() >= 2, qPrintable(seen.join(QLatin1String(" | "))));
        const QRegularExpression shape(pattern);
        double previous = -1;
        for (const QString &text : seen) {
            QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
            // Brings both units to bytes so that they compare across the change: "640 KB" becomes
            // 640,000 and "1.2 MB of 2.4 MB" is cut to "1.2 MB", 1,200,000. The start value of -1
            // lets a first amount of 0 pass.
            const QString first = text.section(QLatin1Char(' '), 0, 1);
            const double value = first.section(QLatin1Char(' '), 0, 0).toDouble() *
                                 (first.endsWith(QLatin1String("MB")) ? 1e6 : 1e3);
            QVERIFY2(value >= previous, qPrintable(seen.join(QLatin1String(" | "))));
            previous = value;
        }
        // Gone once the playlist is in.
        QTRY_VERIFY(!amount->isVisible());
        QCOMPARE(m_container->playlistDownload().text(), QString());
    }

    // Switching to a playlist account whose playlist is not cached yet: the media sync rows of
    // the lists that wait for it show the amount received.
    void mediaSyncRowsShowTheAmountReceived()
    {
        const Response small = Response::withBody("#EXTINF:-1,One\nhttp://h/live/1.ts\n", "audio/x-mpegurl");
        m_server.route("/later.m3u", small);
        m_server.route("/now.m3u", small);
        ActiveSourceNotifier &active = m_container->activeSource();
        // Saved while its playlist was small; signing in to another account right after leaves
        // nothing of it cached (its checked playlist was never used).
        QVERIFY(done(active.loginM3u(std::nullopt, m_server.baseUrl() + "/later.m3u", QStringLiteral("Later"))));
        // A copy, because the next sign-in replaces the current account.
        const Profile later = active.current()->profile;
        QVERIFY(done(active.loginM3u(std::nullopt, m_server.baseUrl() + "/now.m3u", QStringLiteral("Now"))));
        Response slow = Response::drip(bigPlaylist(2'400'000), 60'000, 50);
        slow.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("audio/x-mpegurl")));
        // Replaces the small playlist at the same address, so the switch back has to fetch the
        // slow one.
        m_server.route("/later.m3u", slow);

        QVERIFY(done(active.switchTo(later)));
        show(QStringLiteral("MediaSyncScreen { anchors.fill: parent }"));
        QQuickItem *liveRow = findItem(m_window.get(), QStringLiteral("liveRow"));
        QVERIFY(liveRow);
        // Searched inside the live row, since other rows may hold an item of the same name.
        QQuickItem *amount = liveRow->findChild<QQuickItem *>(QStringLiteral("progressText"));
        QVERIFY(amount);
        // If the row were not loading at all, the loop would end at once with an empty list and
        // the size check below would fail.
        const QStringList seen = watchText(amount, [&] { return liveRow->property("phase").toString() != "loading"; });
        QVERIFY2(seen.size() >= 2, qPrintable(seen.join(QLatin1String(" | "))));
        for (const QString &text : seen)
            QVERIFY2(text.endsWith(QLatin1String(" of 2.4 MB")), qPrintable(text));
        QTRY_COMPARE(liveRow->property("phase").toString(), QStringLiteral("done"));
        QVERIFY(!amount->isVisible());
    }

private:
    void show(const QString &screen)
    {
        // Destroys the previous window first, so item pointers taken from it must not be used
        // after this call.
        m_window.reset();
        QQmlComponent component(m_engine.get());
        component.setData(("import QtQuick\nimport Telvora\nWindow { width: 960; height: 720; visible: true\n" +
                           screen + "\n}\n").toUtf8(),
                          QUrl());
        // `create` hands the new object to the caller, so the window is owned here. On a QML error
        // the pointer is null and the check prints the reason.
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The distinct texts `item` shows while visible, in order, until `finished` holds.
    template <typename Finished>
    QStringList watchText(QQuickItem *item, Finished finished)
    {
        QStringList seen;
        // A download that hangs ends the watch after a minute, and the caller's own checks then
        // report the failure.
        QDeadlineTimer deadline(60000);
        while (!finished() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
            const QString text = item->property("text").toString();
            // Compares only with the last text, so an amount that went back to an earlier value is
            // recorded again and shows up in the order check.
            if (item->isVisible() && !text.isEmpty() && (seen.isEmpty() || seen.last() != text))
                seen << text;
        }
        return seen;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
    LocalHttpServer m_server;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

int main(int argc, char **argv)
{
    // Has to be set before the first window is created; the graphics API cannot be changed after
    // that.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestPlaylistProgress test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playlist_progress.moc"
