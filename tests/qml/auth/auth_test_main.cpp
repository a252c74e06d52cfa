// Qt Quick Test entry point for the login screen: a real state container over a fresh store and
// a keyring collection of its own, plus `AuthPanel`, a local server with a fake Xtream Codes
// panel (user / pass) and a small playlist, that the tests sign in to.
#include "support/LocalHttpServer.h"
#include "app/AppContainer.h"
#include "data/services/StorageService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <clocale>
#include <memory>

// Refers to the statically linked QML module by symbol, so the linker keeps its plugin and the
// tests can import it.
Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

class AuthPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString playlistUrl READ playlistUrl CONSTANT)
    // Holds every panel answer back this long, so a sign-in stays under way.
    Q_PROPERTY(int delayMs MEMBER m_delayMs NOTIFY changed)

public:
    // The server must listen before the url properties are read: they are CONSTANT, so QML may
    // keep the first value it sees.
    AuthPanel()
    {
        if (!m_server.listen())
            qFatal("the test panel cannot listen: %s", qPrintable(m_server.errorString()));
        m_server.route("/player_api.php", [this](const LocalHttpServer::Request &request) { return answer(request); });
        // The playlist is a fixed reply: it needs no sign-in and `delayMs` does not slow it down.
        m_server.route("/list.m3u", LocalHttpServer::Response::withBody(
                                        "#EXTM3U\n#EXTINF:-1 group-title=\"News\",News One\nhttp://127.0.0.1:9/1.ts\n",
                                        "audio/x-mpegurl"));
    }

    QString url() const { return m_server.baseUrl(); }
    QString playlistUrl() const { return m_server.baseUrl() + QStringLiteral("/list.m3u"); }

    // Requests that reached the server so far.
    Q_INVOKABLE int requestCount() const { return int(m_server.requests().size()); }

Q_SIGNALS:
    void changed();

private:
    // Credentials are checked first, so a wrong password gets auth 0 whatever the action. With
    // user / pass and no action the reply is the account with auth 1; with any action, such as
    // get_series, it is the empty list.
    LocalHttpServer::Response answer(const LocalHttpServer::Request &request) const
    {
        using Response = LocalHttpServer::Response;
        const QUrlQuery query(QString::fromUtf8(request.query()));
        Response response = Response::json("[]");
        if (query.queryItemValue(QStringLiteral("username")) != QLatin1String("user") ||
            query.queryItemValue(QStringLiteral("password")) != QLatin1String("pass"))
            response = Response::json(R"({"user_info":{"auth":0}})");
        else if (query.queryItemValue(QStringLiteral("action")).isEmpty())
            response = Response::json(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})");
        // The delay is read for each request, so a test can change it between two sign-ins.
        // Refusals are held back as well.
        return m_delayMs > 0 ? Response::delayed(std::move(response), m_delayMs) : response;
    }

    LocalHttpServer m_server;
    int m_delayMs = 0;
};

// Qt Quick Test calls these slots by name: the first once the application object exists, the
// second for an engine before its test file loads, the last after the tests.
class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        // The application object adopts the user's locale on Unix, so this must come after it.
        // Under a comma locale, strtod would read "1.5" as 1.
        std::setlocale(LC_NUMERIC, "C");
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_panel = std::make_unique<AuthPanel>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = std::make_unique<StorageService>(m_dir->path());
        m_storage->init();
        AppContainer::Options options;
        // Process id and random number together keep parallel runs, and entries left by an earlier
        // run, out of this collection.
        options.keyringService = QStringLiteral("TelvoraLoginTest-%1-%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate());
        // The container gets a bare pointer; `m_storage` keeps ownership and has to outlive it.
        m_container = std::make_unique<AppContainer>(m_storage.get(), false, options);
        m_container->registerWithQml();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        // The context does not take ownership, so the panel must stay alive as long as QML can
        // reach it.
        engine->rootContext()->setContextProperty(QStringLiteral("AuthPanel"), m_panel.get());
    }

    // The order matters: the container goes before the store it points to, and the store before
    // the folder that holds its files.
    void cleanupTestCase()
    {
        m_container.reset();
        m_storage.reset();
        m_dir.reset();
        m_panel.reset();
    }

private:
    std::unique_ptr<AuthPanel> m_panel;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
};

int main(int argc, char **argv)
{
    // The graphics API can only be chosen before the first Quick window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "tst_login_qml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "auth_test_main.moc"
