// Entry point of every Qt Quick Test executable: the app's QML module is linked in statically,
// and a state container over a fresh store in a temporary folder and a keyring collection of
// its own serves the state singletons and watch elements, as in the program. `TestPanel`
// (import TelvoraTest) is a local IPTV service the tests sign in to; `DemoServer` starts the demo
// server, with real media, for the tests that ask for it. The focus watcher fails the running
// test case whenever focus settles on a hidden, disabled or covered item.
#include "app/AppContainer.h"
#include "data/services/StorageService.h"
#include "support/FocusWatcher.h"
#include "support/QmlDemoServer.h"
#include "support/QmlTestPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <QUrl>

#include <clocale>
#include <memory>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

// The TestCase that is running now, in any window.
QObject *runningTestCase()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick)
            continue;
        QList<QQuickItem *> pending{quick->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (item->property("running").toBool() && !item->property("completed").toBool() &&
                item->property("qtest_results").value<QObject *>())
                return item;
            pending.append(item->childItems());
        }
    }
    return nullptr;
}

// Fails the running test function with the watcher's message.
void failRunningTest(const QString &message)
{
    QObject *testCase = runningTestCase();
    QObject *results = testCase ? testCase->property("qtest_results").value<QObject *>() : nullptr;
    if (!results || !QMetaObject::invokeMethod(results, "fail", Q_ARG(QString, message), Q_ARG(QUrl, QUrl()),
                                               Q_ARG(int, 0)))
        qFatal("%s (and no running test case to fail)", qPrintable(message));
}

// `FocusCheck` (import TelvoraTest): the watcher's answer for a test that asks at a point of its
// own, after letting events settle.
class FocusCheck : public QObject {
    Q_OBJECT

public:
    // Empty when focus rests on a shown, reachable item of the window that holds `anyItem`.
    Q_INVOKABLE QString settledProblem(QQuickItem *anyItem) const
    {
        return anyItem ? FocusWatcher::settledProblem(anyItem->window()) : QStringLiteral("no item");
    }
    Q_INVOKABLE QString describe(QQuickItem *item) const { return FocusWatcher::describe(item); }
};

} // namespace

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
        m_focus = std::make_unique<FocusWatcher>(failRunningTest);
        m_focus->watchAllWindows();
        m_focusCheck = std::make_unique<FocusCheck>();
        qmlRegisterSingletonInstance("TelvoraTest", 1, 0, "FocusCheck", m_focusCheck.get());
    }

    // The module's QML files are resources under qrc:/Telvora.
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }

    void cleanupTestCase()
    {
        m_focusCheck.reset();
        m_focus.reset();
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
    std::unique_ptr<FocusWatcher> m_focus;
    std::unique_ptr<FocusCheck> m_focusCheck;
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, TELVORA_QML_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
}

#include "qml_test_main.moc"
