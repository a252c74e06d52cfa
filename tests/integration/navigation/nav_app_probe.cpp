// The program's start-up (store, container, image cache, root QML) with a report on stdout:
//   SHOWN            the window is on screen
//   ROUTE <location> the router's location, on every change
//   PAGE <name>      the full-window page on top (object name, else QML type)
//   FOCUS <what>     the focused element: the label of its field, else its name
//   FOCUS_FAULT <m>  focus settled on a hidden, disabled or covered item (the focus watcher)
// Argument: the keyring service name to keep the test's secrets apart.
#include "app/AppContainer.h"
#include "core/network/ImageNetworkFactory.h"
#include "core/router/Router.h"
#include "core/theme/Typeface.h"
#include "data/services/StorageService.h"
#include "support/FocusWatcher.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>

// Boots the real application and turns its state into lines that another process can follow. Route
// changes come from the router's signal and focus faults from the FocusWatcher callback, while
// exposure, page and focus are sampled by a timer. All of them write through one flushing helper,
// and route, page and focus are remembered so that a line appears only on change. Start-up
// failures leave with exit codes 3, 4 or 5 before the event loop starts.
Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

QString nameOf(const QObject *object)
{
    if (!object)
        return QStringLiteral("none");
    if (!object->objectName().isEmpty())
        return object->objectName();
    QString type = QString::fromLatin1(object->metaObject()->className());
    // QML types carry a generated suffix: HomePage_QMLTYPE_12 is reported as HomePage, so the name
    // does not vary with the number.
    const qsizetype cut = type.indexOf(QLatin1String("_QML"));
    return cut > 0 ? type.left(cut) : type;
}

QString describeFocus(QQuickItem *item)
{
    // Climbs from the focused item to the nearest ancestor with a label, because focus often sits
    // on an inner text input while the label belongs to the field around it.
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        const QVariant label = i->property("label");
        // A missing property gives an invalid QVariant, and a label may also be an object; the
        // type check passes over both.
        if (label.metaType().id() == QMetaType::QString && !label.toString().isEmpty())
            return label.toString();
    }
    if (item) {
        const QVariant text = item->property("text");
        if (text.metaType().id() == QMetaType::QString && !text.toString().isEmpty())
            return nameOf(item) + QLatin1Char(':') + text.toString();
    }
    return nameOf(item);
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before the first QQuickWindow is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication::setApplicationName(QStringLiteral("Telvora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Telvora"));
    QGuiApplication app(argc, argv);
    // Comes after QGuiApplication, which takes the locale from the environment. libmpv needs the C
    // numeric locale, with a point as the decimal sign.
    std::setlocale(LC_NUMERIC, "C");

    StorageService storage;
    try {
        storage.init();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "probe: the local store cannot be opened: %s\n", e.what());
        return 3;
    }
    AppContainer::Options options;
    if (argc > 1)
        options.keyringService = QString::fromLocal8Bit(argv[1]);
    AppContainer container(&storage, false, options);

    Typeface::install();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Declared before the engine and so destroyed after it, as the engine keeps a plain pointer to
    // the factory.
    ImageNetworkFactory images;
    QQmlApplicationEngine engine;
    engine.setNetworkAccessManagerFactory(&images);
    engine.addImportPath(QStringLiteral("qrc:/"));
    container.registerWithQml();
    engine.load(QUrl(QStringLiteral("qrc:/Telvora/app/TelvoraApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 4;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 5;

    QTextStream out(stdout);
    // Qt::endl flushes, so a reader on a pipe gets each line at once.
    auto say = [&out](const QString &line) { out << line << Qt::endl; };

    Router &router = container.router();
    QString route;
    auto reportRoute = [&] {
        if (router.location() != route) {
            route = router.location();
            say(QStringLiteral("ROUTE ") + route);
        }
    };
    QObject::connect(&router, &Router::navigated, &app, reportRoute);
    // Reports the starting route, for which no signal may come any more.
    reportRoute();

    bool shown = false;
    QString page;
    QString focus;
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!shown && window->isExposed()) {
            shown = true;
            say(QStringLiteral("SHOWN"));
        }
        // Looked up on every tick, since the navigator may not exist yet; until then the page is
        // reported as "none".
        auto *navigator = window->findChild<QQuickItem *>(QStringLiteral("appNavigator"));
        QObject *top = navigator ? navigator->property("currentPage").value<QObject *>() : nullptr;
        const QString nowPage = nameOf(top);
        if (nowPage != page) {
            page = nowPage;
            say(QStringLiteral("PAGE ") + page);
        }
        const QString nowFocus = describeFocus(window->activeFocusItem());
        if (nowFocus != focus) {
            focus = nowFocus;
            say(QStringLiteral("FOCUS ") + focus);
        }
    });
    poll.start();

    FocusWatcher watcher([&say](const QString &message) { say(QStringLiteral("FOCUS_FAULT ") + message); });
    watcher.watch(window);
    return app.exec();
}
