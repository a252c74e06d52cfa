#include "app/AppContainer.h"
#include "app/mpris/MprisService.h"
#include "core/network/ImageNetworkFactory.h"
#include "core/theme/Typeface.h"
#include "core/utils/DeviceFormFactor.h"
#include "data/services/StorageService.h"
#include "data/services/box/BoxCodec.h"
#include "features/player/CurrentPlayerSession.h"
#include "player/MpvRuntime.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

int main(int argc, char *argv[])
{
    // libmpv renders through OpenGL: the scene graph must use it before any window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication::setApplicationName(QStringLiteral("Telvora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Telvora"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TELVORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.telvora.Telvora"));

    // 1. The toolkit.
    QGuiApplication app(argc, argv);
    // libmpv refuses any other numeric locale; Qt has just set it from the environment.
    std::setlocale(LC_NUMERIC, "C");

    // 2. The player library.
    const QString mpvError = MpvRuntime::probe();
    if (!mpvError.isEmpty()) {
        std::fprintf(stderr, "Telvora cannot start: the libmpv player library is not usable (%s).\n",
                     qPrintable(mpvError));
        return 2;
    }

    // 3. The local store.
    StorageService storage;
    try {
        storage.init();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Telvora cannot start: the local store cannot be opened. %s\n", e.what());
        return 3;
    }

    // 4. The TV detector; 5. the state container with those two facts.
    const bool isAndroidTv = TvDetector::isAndroidTv();
    AppContainer container(&storage, isAndroidTv);

    // 6. The root.
    Typeface::install();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Artwork loads through managers that share one disk cache; it outlives the engine.
    ImageNetworkFactory imageNetwork;
    QQmlApplicationEngine engine;
    engine.setNetworkAccessManagerFactory(&imageNetwork);
    // The module is linked in: its QML lives in the resources, wherever the binary is.
    engine.addImportPath(QStringLiteral("qrc:/"));
    container.registerWithQml();
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(4); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Telvora/app/TelvoraApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 4;

    // 7. The desktop's media controls. The store's lock already keeps a second Telvora away,
    // so the bus name is ours; without a session bus there are none.
    MprisService mediaControls(container.currentPlayer());
    mediaControls.setWindow(qobject_cast<QWindow *>(engine.rootObjects().constFirst()));
    mediaControls.registerOn(QDBusConnection::sessionBus());
    return app.exec();
}
