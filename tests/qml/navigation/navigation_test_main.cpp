// Qt Quick Test entry point for the navigation tests: as the shared QML test entry point (a
// real state container over a fresh store), plus a fake Xtream Codes panel on a local server
// that the tests sign in to, exposed to QML as `TestPanel`.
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

// Keeps the statically linked QML module in the program, so that its import resolves.
Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

// Accepts user / pass. One live channel, no movies and twelve series; list replies can be
// slowed down and the series list made to fail.
class TestPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(int listDelayMs MEMBER m_listDelayMs NOTIFY changed)
    Q_PROPERTY(bool failSeries MEMBER m_failSeries NOTIFY changed)

public:
    // A panel without a port would make every sign-in fail for the wrong reason, so the program
    // aborts at once with the server's own error text.
    TestPanel()
    {
        if (!m_server.listen())
            qFatal("the test panel cannot listen: %s", qPrintable(m_server.errorString()));
        m_server.route("/player_api.php", [this](const LocalHttpServer::Request &request) { return answer(request); });
    }

    QString url() const { return m_server.baseUrl(); }

    // Compares the whole action name and ignores the credentials, so refused requests count too.
    // Tests can use it to tell a fresh load from a reused list: one more get_series request raises
    // the count for that action by one.
    Q_INVOKABLE int requestsFor(const QString &action) const
    {
        int n = 0;
        for (const auto &request : m_server.requests()) {
            const QUrlQuery query(QString::fromUtf8(request.query()));
            n += query.queryItemValue(QStringLiteral("action")) == action ? 1 : 0;
        }
        return n;
    }

Q_SIGNALS:
    void changed();

private:
    // Works in stages: credentials, then the account reply for a request without an action, then
    // one branch for each known action. The flags are read as each request arrives, so a change
    // made from QML applies to the next one.
    LocalHttpServer::Response answer(const LocalHttpServer::Request &request) const
    {
        using Response = LocalHttpServer::Response;
        const QUrlQuery query(QString::fromUtf8(request.query()));
        // A refusal is an ordinary JSON reply with auth 0, not an HTTP error, and is never slowed
        // down.
        if (query.queryItemValue(QStringLiteral("username")) != QLatin1String("user") ||
            query.queryItemValue(QStringLiteral("password")) != QLatin1String("pass"))
            return Response::json("{\"user_info\":{\"auth\":0}}");
        const QString action = query.queryItemValue(QStringLiteral("action"));
        // Only replies passed through this helper are delayed. The account reply is not, so a test
        // can sign in quickly and then meet lists that are still loading.
        auto list = [this](Response response) {
            return m_listDelayMs > 0 ? Response::delayed(std::move(response), m_listDelayMs) : response;
        };
        if (action.isEmpty())
            return Response::json("{\"user_info\":{\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1893456000\"},\"server_info\":{}}");
        // The category ids tie the lists together: "5" is the category of the one live channel,
        // and "7" that of all the series.
        if (action == QLatin1String("get_live_categories"))
            return list(Response::json("[{\"category_id\":\"5\",\"category_name\":\"News\"}]"));
        if (action == QLatin1String("get_vod_categories") || action == QLatin1String("get_series_categories"))
            return list(Response::json("[{\"category_id\":\"7\",\"category_name\":\"Drama\"}]"));
        if (action == QLatin1String("get_live_streams"))
            return list(Response::json("[{\"stream_id\":1,\"name\":\"News One\",\"category_id\":\"5\"}]"));
        // Movies have a category but no entries, which gives the tests an empty section beside
        // filled ones.
        if (action == QLatin1String("get_vod_streams"))
            return list(Response::json("[]"));
        if (action == QLatin1String("get_series")) {
            // The failure skips the list delay and answers at once. The series categories still
            // load, so only the list itself fails, and clearing the flag lets a retry succeed.
            if (m_failSeries)
                return Response::withStatus(500, "down");
            QByteArray items = "[";
            // The comma goes before every item but the first, which keeps the array valid JSON.
            // For i = 2 the piece is ,{"series_id":"2","name":"Series 2","category_id":"7"}.
            for (int i = 1; i <= 12; ++i)
                items += (i > 1 ? "," : "") + QByteArray("{\"series_id\":\"") + QByteArray::number(i) +
                         "\",\"name\":\"Series " + QByteArray::number(i) + "\",\"category_id\":\"7\"}";
            return list(Response::json(items + "]"));
        }
        // An action not handled above gets an empty list, so an extra request by the program does
        // not turn into an error.
        return Response::json("[]");
    }

    LocalHttpServer m_server;
    // By default replies are immediate and the series load; a test that changes either value has
    // to put it back, since one panel serves the whole run.
    int m_listDelayMs = 0;
    bool m_failSeries = false;
};

// The slots are found by name, so renaming one would silently drop its step.
class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Builds things in order of dependence: the folder, the store inside it, then the container
    // over the opened store. The panel is ready before any engine asks for it.
    void applicationAvailable()
    {
        std::setlocale(LC_NUMERIC, "C");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_panel = std::make_unique<TestPanel>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = std::make_unique<StorageService>(m_dir->path());
        m_storage->init();
        AppContainer::Options options;
        // The name differs for each run, so saved sign-ins cannot leak from one run into another.
        options.keyringService = QStringLiteral("TelvoraNavigationTest-%1-%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate());
        m_container = std::make_unique<AppContainer>(m_storage.get(), false, options);
        m_container->registerWithQml();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Must be set before the test file loads, because its bindings look up `TestPanel` by this
        // name. Ownership stays with `m_panel`.
        engine->rootContext()->setContextProperty(QStringLiteral("TestPanel"), m_panel.get());
    }

    void cleanupTestCase()
    {
        // Runs against the order of construction, so that nothing outlives what it points to:
        // container, store, folder, then panel.
        m_container.reset();
        m_storage.reset();
        m_dir.reset();
        m_panel.reset();
    }

private:
    std::unique_ptr<TestPanel> m_panel;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    // `setup` lives on the stack of main and so outlasts the whole test run.
    return quick_test_main_with_setup(argc, argv, "tst_navigation_qml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "navigation_test_main.moc"
