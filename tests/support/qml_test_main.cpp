// Entry point of every Qt Quick Test executable: the app's QML module is linked in statically,
// and a state container over a fresh store in a temporary folder and a keyring collection of
// its own serves the state singletons and watch elements, as in the program. `TestPanel`
// (import TelvoraTest) is a local IPTV service the tests sign in to; `DemoServer` starts the demo
// server, with real media, for the tests that ask for it.
#include "app/AppContainer.h"
#include "data/services/StorageService.h"
#include "support/QmlDemoServer.h"
#include "support/QmlTestPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <clocale>
#include <memory>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        std::setlocale(LC_NUMERIC, "C");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = std::make_unique<StorageService>(m_dir->path());
        m_storage->init();
        AppContainer::Options options;
        options.guideCacheFolder = m_dir->path() + QStringLiteral("/guides");
        options.catalogueCacheFolder = m_dir->path() + QStringLiteral("/catalogues");
        options.keyringService = QStringLiteral("TelvoraQmlTest-%1-%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate());
        m_container = std::make_unique<AppContainer>(m_storage.get(), false, options);
        m_container->registerWithQml();
        m_panel = std::make_unique<QmlTestPanel>();
        m_panel->setContinueWatching(&m_container->continueWatching());
        m_panel->setCatalogue(&m_container->catalogue());
        qmlRegisterSingletonInstance("TelvoraTest", 1, 0, "TestPanel", m_panel.get());
        m_demo = std::make_unique<QmlDemoServer>();
        qmlRegisterSingletonInstance("TelvoraTest", 1, 0, "DemoServer", m_demo.get());
    }

    // The module's QML files are resources under qrc:/Telvora.
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }

    void cleanupTestCase()
    {
        m_panel.reset();
        m_container.reset();
        m_demo.reset();
        m_storage.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
    std::unique_ptr<QmlTestPanel> m_panel;
    std::unique_ptr<QmlDemoServer> m_demo;
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, TELVORA_QML_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
}

#include "qml_test_main.moc"
