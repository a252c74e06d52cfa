#pragma once

#include "player/PlayerEngine.h"
#include "player/ScreenWakeLock.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <mutex>

class MpvEngine;
class QWindow;

// The video surface: draws an MpvEngine's picture through libmpv's OpenGL render API, e.g.
//   MpvVideoItem { anchors.fill: parent; engine: session.engine; fit: "auto" }
// Its renderer creates the render context on the render thread on the first frame; the engine
// then sends its video here and counts as ready. While the engine plays the item holds the
// screen-saver inhibition, and it pauses the engine when the window is minimised or hidden
// (not when it merely loses focus). Subtitle lines are drawn by VideoSurface.qml over it.
class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    // "auto": the whole picture, letterboxed on black; "fill": covers the item, edges cropped.
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool hardwareDecoding READ hardwareDecoding WRITE setHardwareDecoding NOTIFY hardwareDecodingChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    QString fit() const { return m_fit; }
    void setFit(const QString &fit);
    bool hardwareDecoding() const { return m_hardwareDecoding; }
    void setHardwareDecoding(bool on);

    Renderer *createRenderer() const override;

    // Lets libmpv's render-update callback, on any thread, ask this item for a new frame even
    // while the item is being destroyed.
    struct FrameRequests {
        std::mutex mutex;
        MpvVideoItem *item = nullptr;
    };
    const std::shared_ptr<FrameRequests> &frameRequests() const { return m_frameRequests; }
    MpvEngine *mpvEngine() const;

Q_SIGNALS:
    void engineChanged();
    void fitChanged();
    void hardwareDecodingChanged();

private:
    void applyFit();
    void onPlayingChanged(bool playing);
    void watchWindow(QWindow *window);
    void pauseInBackground();

    QPointer<PlayerEngine> m_engine;
    QString m_fit = QStringLiteral("auto");
    bool m_hardwareDecoding = true;
    ScreenWakeLock m_wakeLock;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    std::shared_ptr<FrameRequests> m_frameRequests = std::make_shared<FrameRequests>();
};
