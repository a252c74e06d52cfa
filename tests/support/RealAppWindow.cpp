/*
 * Brings the application up in this process in a fixed order: store, container, style and image
 * factory, engine, window, focus watcher. start() returns at the first stage that fails and leaves
 * what it has built to the destructor, which takes it down with the store last. The lookups begin
 * at the window start() found and give null while there is none.
 */
#include "support/RealAppWindow.h"

#include "app/AppContainer.h"
#include "core/network/ImageNetworkFactory.h"
#include "core/theme/Typeface.h"
#include "data/services/StorageService.h"
#include "support/FocusWatcher.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTest>

#include <clocale>

// Defined here because the unique_ptr members need the complete classes, which the header only
// declares.
RealAppWindow::RealAppWindow() = default;

RealAppWindow::~RealAppWindow()
{
    // The QML goes before the state it shows.
    m_focus.reset();
    m_engine.reset();
    m_images.reset();
    m_container.reset();
    m_storage.reset();
}

bool RealAppWindow::start(const QString &homeFolder, const QString &keyringPrefix, QString *error, bool exactKeyring)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *error = QStringLiteral("no X server (DISPLAY is not set)");
        return false;
    }
    // Qt takes the graphics API only before the first QQuickWindow exists; the check after the
    // window is exposed confirms which one it really got.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // libmpv needs C number formatting.
    std::setlocale(LC_NUMERIC, "C");
    m_storage = std::make_unique<StorageService>(homeFolder);
    m_storage->init();
    AppContainer::Options options;
    options.guideCacheFolder = homeFolder + QStringLiteral("/guides");
    options.catalogueCacheFolder = homeFolder + QStringLiteral("/catalogues");
    // Prefix "T" in process 812 with random number 99 gives "T-812-99".
    options.keyringService = exactKeyring ? keyringPrefix
                                          : QStringLiteral("%1-%2-%3")
                                                .arg(keyringPrefix)
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(QRandomGenerator::global()->generate());
    m_container = std::make_unique<AppContainer>(m_storage.get(), false, options);

    Typeface::install();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    m_images = std::make_unique<ImageNetworkFactory>(homeFolder + QStringLiteral("/images"));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The engine does not own the factory, so the factory has to outlive it; it is also set before
    // load(), so that the first images already go through it.
    m_engine->setNetworkAccessManagerFactory(m_images.get());
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_container->registerWithQml();
    m_engine->load(QUrl(QStringLiteral("qrc:/Telvora/app/TelvoraApp.qml")));
    if (m_engine->rootObjects().isEmpty()) {
        *error = QStringLiteral("TelvoraApp.qml did not load");
        return false;
    }
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    // A root object that is not a window casts to null and is reported like a window that stayed
    // hidden for 20 seconds.
    if (!m_window || !QTest::qWaitForWindowExposed(m_window, 20000)) {
        *error = QStringLiteral("the window did not show");
        return false;
    }
    if (m_window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        *error = QStringLiteral("the window does not draw with OpenGL");
        return false;
    }
    m_focus = std::make_unique<FocusWatcher>([](const QString &message) {
        // Outside a test function, as in a benchmark's own main, there is no test to fail, so the
        // message becomes a warning.
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        else
            qWarning("%s", qPrintable(message));
    });
    m_focus->watch(m_window);
    return true;
}

QQuickItem *RealAppWindow::currentPage(const QString &objectName) const
{
    auto *navigator = m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("appNavigator")) : nullptr;
    auto *page = navigator ? navigator->property("currentPage").value<QQuickItem *>() : nullptr;
    return page && page->objectName() == objectName ? page : nullptr;
}

QQuickItem *RealAppWindow::findVisibleItem(const QString &objectName) const
{
    // Searches breadth first, so the match nearest the root wins. A hidden item is dropped with
    // its whole subtree, and without a window the single null entry is skipped.
    QList<QQuickItem *> pending{m_window ? m_window->contentItem() : nullptr};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (item->objectName() == objectName)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

QString RealAppWindow::settledFocusProblem() const
{
    return FocusWatcher::settledProblem(m_window);
}
