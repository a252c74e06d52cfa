// A whole session of the real program against the demo server, with an account whose user name
// and password are found nowhere else: sign in, play a channel and a movie, a stream that fails
// to open, add favorites, back up, sign out. Afterwards every file it wrote (store, settings,
// caches, image cache, temporary files) and everything it printed is searched for both. The
// password may only be in the keyring and in the owner-only backup file the user asked for; the
// user name only in the saved accounts and in that backup.
#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "data/models/Category.h"
#include "data/models/MediaRef.h"
#include "data/repositories/FavoritesRepository.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/SecureStorageService.h"
#include "data/services/StorageService.h"
#include "features/settings/BackupRestore.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/local/FavoritesNotifier.h"
#include "state/player/PlayerLauncher.h"
#include "support/DemoServerProcess.h"
#include "support/RealAppWindow.h"
#include "support/TestFutures.h"

#include "secret_scanner.h"

#include <QGuiApplication>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

const QString kUserName = QStringLiteral("scanUser7Kq");
const QString kPassword = QStringLiteral("Pw9xZrTq4LmSecret");

// Everything the process writes to standard error goes to a file for the scan, and so does every
// Qt log message (whatever handler it would otherwise reach).
struct CapturedOutput {
    QString stderrPath;
    int savedStderr = -1;
    QMutex mutex;
    QByteArray messages;
    QtMessageHandler previous = nullptr;
} g_output;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_output.mutex);
        g_output.messages += (context.category ? QByteArray(context.category) + ": " : QByteArray()) + message.toUtf8() + '\n';
    }
    if (g_output.previous)
        g_output.previous(type, context, message);
}

QString folderOf(const QString &root, const char *name)
{
    const QString path = root + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    return path;
}

} // namespace

class TestSecretsScan : public QObject {
    Q_OBJECT

public:
    explicit TestSecretsScan(QString root) : m_root(std::move(root)) {}

private:
    QString m_root;
    DemoServerProcess m_demo;

private Q_SLOTS:
    // QTest installs its own message handler when it starts: ours goes in front of it.
    void initTestCase() { g_output.previous = qInstallMessageHandler(captureMessage); }
    void cleanupTestCase() { qInstallMessageHandler(g_output.previous); }

    // The scan finds the secret however it was encoded, wherever it sits in the bytes, so that a
    // clean scan below means something.
    void scannerFindsEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("found");
        const QByteArray secret = kPassword.toUtf8();
        const QByteArray around = QByteArrayLiteral("{\"k\":\"");
        QTest::newRow("plain") << around + secret + "\"}" << true;
        QTest::newRow("in a URL") << "http://h/live/" + kUserName.toUtf8() + "/" + secret + "/1.ts" << true;
        const QByteArray everyCharacter = QUrl::toPercentEncoding(kPassword, {}, secret);
        QTest::newRow("percent-encoded") << "p=" + everyCharacter + "&" << true;
        QTest::newRow("percent-encoded, lower-case") << "p=" + everyCharacter.toLower() << true;
        QTest::newRow("UTF-16LE") << QByteArray(reinterpret_cast<const char *>(kPassword.utf16()), kPassword.size() * 2) << true;
        QString be;
        for (const QChar c : kPassword)
            be.append(QChar(char16_t((c.unicode() >> 8) | (c.unicode() << 8))));
        QTest::newRow("UTF-16BE") << QByteArray(reinterpret_cast<const char *>(be.utf16()), be.size() * 2) << true;
        QTest::newRow("hex") << "x=" + secret.toHex() << true;
        for (int offset = 0; offset < 3; ++offset) {
            QTest::addRow("base64 at offset %d", offset) << (QByteArray(offset, '!') + "user:" + secret + ":tail").toBase64() << true;
            QTest::addRow("base64url at offset %d", offset)
                << (QByteArray(offset, '?') + "~~" + secret + "??").toBase64(QByteArray::Base64UrlEncoding) << true;
        }
        QTest::newRow("other text") << QByteArrayLiteral("Pw9xZrTq4Lm_secret demo:demo") << false;
    }

    void scannerFindsEveryEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, found);
        QCOMPARE(!SecretScanner(kPassword).formIn(bytes).isEmpty(), found);
    }

    void secretsStayWhereTheyBelong()
    {
        QString error;
        // --verbose keeps the server's own output (its banner names the account) apart from ours.
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error,
                              {QStringLiteral("--username"), kUserName, QStringLiteral("--password"), kPassword,
                               QStringLiteral("--verbose")}),
                 qPrintable(error));
        QCOMPARE(m_demo.username(), kUserName);
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));

        const QString home = QDir::homePath();
        const QString documents = folderOf(home, "Documents");
        const QString backupPath = documents + QStringLiteral("/telvora-backup.json");
        QString profilesBox;
        {
            auto app = std::make_unique<RealAppWindow>();
            QVERIFY2(app->start(documents, QStringLiteral("TelvoraSecretsScan"), &error), qPrintable(error));
            AppContainer &container = app->container();
            Router &router = container.router();
            QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/login"), 30000);

            // Sign in, through the media sync into Home.
            ActiveSourceNotifier &active = container.activeSource();
            QVERIFY(awaitFinished(active.loginXtream(QStringLiteral("Scan"), kPassword, m_demo.url(), kUserName)));
            QVERIFY2(active.current(), qPrintable(active.error()));
            QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 120000);
            const ActiveSource source = *active.current();
            const QString accountId = source.profile.id;

            // A live channel plays, then a movie long enough to leave a Continue Watching entry.
            ContentRepository &content = container.contentRepository();
            const auto categories = outcome(content.getCategories(source, ContentKind::Live));
            QVERIFY(categories && !categories->empty());
            const auto channels = outcome(content.getLiveChannels(source, categories->front().id));
            QVERIFY(channels && !channels->empty());
            const LiveChannel channel = channels->front();
            openPlayer(router, liveChannelRequest(source, channel, std::make_shared<const std::vector<LiveChannel>>(*channels)));
            playsThenLeaves(*app, 0);
            if (QTest::currentTestFailed())
                return;

            const auto movies = outcome(content.getVodItems(source));
            QVERIFY(movies && !movies->empty());
            const VodItem movie = movies->front();
            PlayerRequest request;
            request.kind = ContentKind::Vod;
            request.title = movie.name;
            request.streamUrl = ContentRepository::vodStreamUrl(source, movie);
            request.imageUrl = movie.posterUrl;
            request.progressKey = ContinueWatchingItem::movieKey(movie.streamId);
            request.containerExtension = movie.containerExtension;
            QVERIFY(request.streamUrl.contains(kPassword)); // the address played carries both secrets
            openPlayer(router, request);
            playsThenLeaves(*app, 1500000);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(container.continueWatching().progressFor(request.progressKey));

            // A stream that is not there: libmpv's complaints name the address, secrets and all.
            PlayerRequest missing = request;
            missing.title = QStringLiteral("Missing");
            missing.streamUrl = request.streamUrl.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/987654321.mkv");
            missing.progressKey = ContinueWatchingItem::movieKey(QStringLiteral("987654321"));
            QVERIFY(missing.streamUrl.contains(kPassword));
            openPlayer(router, missing);
            QQuickItem *screen = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((screen = app->currentPage(QStringLiteral("playerScreen"))), 10000);
            auto *errorView = screen->findChild<QQuickItem *>(QStringLiteral("playerErrorView"));
            QVERIFY(errorView);
            QTRY_VERIFY_WITH_TIMEOUT(errorView->isVisible(), 40000);
            QTest::keyClick(app->window(), Qt::Key_Escape);
            QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);

            // Favorites: the channel and the movie, as their screens add them.
            container.favorites().toggle(MediaRefs::fromLiveChannel(channel));
            container.favorites().toggle(MediaRefs::fromVodItem(movie));
            QCOMPARE(container.favorites().count(), 2);

            // The keyring holds the password.
            const auto kept = outcome(container.secureStorageService().getPassword(accountId));
            QVERIFY(kept && kept->has_value());
            QCOMPARE(**kept, kPassword);

            // A backup, made and written the way the backup screen does it.
            BackupRestore backup;
            QQmlEngine::setContextForObject(&backup, qmlContext(app->window()));
            QSignalSpy prepared(&backup, &BackupRestore::exportPrepared);
            QSignalSpy written(&backup, &BackupRestore::exportFinished);
            backup.prepareExport();
            QTRY_COMPARE_WITH_TIMEOUT(prepared.count(), 1, 30000);
            QCOMPARE(prepared.first().first().toString(), QString());
            backup.writeExport(QUrl::fromLocalFile(backupPath));
            QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 30000);
            QVERIFY2(!written.first().at(1).toBool(), qPrintable(written.first().first().toString()));

            // Sign out, back to the sign-in screen; the program closes.
            QVERIFY(awaitFinished(active.signOut()));
            QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/login"), 30000);
            profilesBox = container.storageService().directory() + QLatin1Char('/') + StorageService::profilesBox
                          + QStringLiteral(".box");
            app.reset();
        }

        QFile backupFile(backupPath);
        QVERIFY(backupFile.exists());
        QCOMPARE(backupFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                             | QFileDevice::WriteOther),
                 QFileDevice::Permissions());

        const auto files = [](const QList<SecretScanner::Hit> &hits) {
            QStringList list;
            for (const auto &hit : hits)
                list.append(hit.file + QStringLiteral(" (") + hit.form + QLatin1Char(')'));
            list.sort();
            return list;
        };
        const auto names = [](const QList<SecretScanner::Hit> &hits) {
            QStringList list;
            for (const auto &hit : hits)
                list.append(hit.file);
            list.sort();
            return list;
        };

        // Every file of the run: home, documents, config, cache (images included) and temporary
        // files all live under this root, and so does the captured standard error.
        const SecretScanner password(kPassword);
        const SecretScanner userName(kUserName);
        const auto passwordHits = password.scanFolder(m_root);
        const auto userNameHits = userName.scanFolder(m_root);
        QVERIFY2(names(passwordHits) == QStringList{backupPath}, qPrintable(files(passwordHits).join(QLatin1Char('\n'))));
        QStringList expectedUserName{backupPath, profilesBox};
        expectedUserName.sort();
        QVERIFY2(names(userNameHits) == expectedUserName, qPrintable(files(userNameHits).join(QLatin1Char('\n'))));

        QByteArray messages;
        {
            QMutexLocker lock(&g_output.mutex);
            messages = g_output.messages;
        }
        QVERIFY(!messages.isEmpty());
        QVERIFY2(password.formIn(messages).isEmpty(), "the password is in the log messages");
        QVERIFY2(userName.formIn(messages).isEmpty(), "the user name is in the log messages");
    }

private:
    // The player opened by the caller plays past `minimumPosition`, then Escape takes it back to Home.
    static void playsThenLeaves(RealAppWindow &app, qint64 minimumPosition)
    {
        QQuickItem *screen = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((screen = app.currentPage(QStringLiteral("playerScreen"))), "no player screen", 10000);
        QObject *session = screen->property("session").value<QObject *>();
        QVERIFY(session);
        QTRY_VERIFY2_WITH_TIMEOUT(session->property("playing").toBool() && session->property("position").toLongLong() > minimumPosition,
                                  "nothing plays", 40000);
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(app.container().router().path(), QStringLiteral("/home"), 10000);
    }
};

int main(int argc, char **argv)
{
    // Everything the program writes goes under one folder: its home, the XDG folders and the
    // temporary folder, and a file standing in for its standard error.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/telvora-secrets-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QString rootPath = root.path();
    qputenv("HOME", folderOf(rootPath, "home").toUtf8());
    qputenv("XDG_CONFIG_HOME", folderOf(rootPath, "config").toUtf8());
    qputenv("XDG_CACHE_HOME", folderOf(rootPath, "cache").toUtf8());
    qputenv("XDG_DATA_HOME", folderOf(rootPath, "data").toUtf8());
    qputenv("XDG_STATE_HOME", folderOf(rootPath, "state").toUtf8());
    qputenv("TMPDIR", folderOf(rootPath, "tmp").toUtf8());
    // Our own debug messages too, the player's libmpv log among them.
    qputenv("QT_LOGGING_RULES", "telvora.*=true");

    g_output.stderrPath = rootPath + QStringLiteral("/stderr.txt");
    std::fflush(stderr);
    g_output.savedStderr = ::dup(STDERR_FILENO);
    const int capture = ::open(QFile::encodeName(g_output.stderrPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (capture >= 0) {
        ::dup2(capture, STDERR_FILENO);
        ::close(capture);
    }

    int result = 0;
    {
        QGuiApplication app(argc, argv);
        TestSecretsScan test(rootPath);
        result = QTest::qExec(&test, argc, argv);
    }

    // The captured output goes on to the real standard error, for whoever reads the test's log.
    std::fflush(stderr);
    if (g_output.savedStderr >= 0) {
        ::dup2(g_output.savedStderr, STDERR_FILENO);
        QFile captured(g_output.stderrPath);
        if (captured.open(QIODevice::ReadOnly))
            std::fwrite(captured.readAll().right(20000).constData(), 1, size_t(std::min<qint64>(captured.size(), 20000)), stderr);
    }
    return result;
}

#include "tst_secrets_scan.moc"
