#pragma once

#include <QString>

#include <memory>

class AppContainer;
class FocusWatcher;
class ImageNetworkFactory;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;
class StorageService;

// The real program's container and QML window (TelvoraApp.qml, OpenGL, the bundled typeface),
// with its store in a folder of the caller's and its passwords under a keyring service name of
// its own, for end-to-end tests and UI benchmarks. Needs an X server and a Secret Service. Its
// focus watcher fails the running test when focus settles on a hidden or covered item.
class RealAppWindow {
public:
    RealAppWindow();
    ~RealAppWindow();

    // `keyringPrefix` names the keyring service (a random suffix keeps runs apart, unless
    // `exactKeyring`: then it is the whole name, for runs of one saved account in several
    // processes). The store and the caches live in `homeFolder`. On failure `error` says why.
    bool start(const QString &homeFolder, const QString &keyringPrefix, QString *error, bool exactKeyring = false);

    AppContainer &container() const { return *m_container; }
    QQuickWindow *window() const { return m_window; }
    // The page the navigator shows, when it is the one named.
    QQuickItem *currentPage(const QString &objectName) const;
    // The first visible item of that name in the window's item tree (pages a stack or a loader
    // made are not the window's QObject children).
    QQuickItem *findVisibleItem(const QString &objectName) const;
    // Lets events settle, then says what is wrong with where focus rests (empty: nothing).
    QString settledFocusProblem() const;

private:
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
    std::unique_ptr<ImageNetworkFactory> m_images;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<FocusWatcher> m_focus;
    QQuickWindow *m_window = nullptr;
};
