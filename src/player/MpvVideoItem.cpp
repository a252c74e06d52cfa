#include "player/MpvVideoItem.h"

#include "player/MpvEngine.h"
#include "player/MpvProperties.h"
#include "player/PlayerLog.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <mpv/render_gl.h>

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Lives on the render thread. It holds the engine's handle so that the render context is
// always freed (here, with the GL context current) before libmpv's core is destroyed.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~MpvRenderer() override { freeContext(); }

    void synchronize(QQuickFramebufferObject *object) override
    {
        auto *item = static_cast<MpvVideoItem *>(object);
        MpvEngine *engine = item->mpvEngine();
        const MpvCorePtr core = engine ? engine->core() : nullptr;
        if (core == m_core)
            return;
        freeContext();
        if (!core)
            return;
        // updatePaintNode runs with the scene graph's GL context current.
        if (!QOpenGLContext::currentContext()) {
            qCWarning(lcPlayer) << "no OpenGL context: the video surface needs the OpenGL scene graph";
            return;
        }
        mpv_opengl_init_params glInit{glProcAddress, nullptr};
        char api[] = MPV_RENDER_API_TYPE_OPENGL;
        int advancedControl = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
                                     {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        const int rc = mpv_render_context_create(&m_context, core->handle(), params);
        if (rc < 0) {
            qCWarning(lcPlayer) << "mpv render context:" << mpv_error_string(rc);
            m_context = nullptr;
            return;
        }
        m_core = core;
        m_frames = item->frameRequests();
        mpv_render_context_set_update_callback(m_context, onUpdate, m_frames.get());
        // The GUI thread is blocked while we synchronise, so the engine is alive; it takes the
        // news on its own thread.
        QMetaObject::invokeMethod(engine, "attachSurface", Qt::QueuedConnection,
                                  Q_ARG(bool, item->hardwareDecoding()));
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        return new QOpenGLFramebufferObject(size, format);
    }

    void render() override
    {
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context) {
            // Black until there is a picture.
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0; // Qt's framebuffer is already the right way up for libmpv
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_context, params);
    }

private:
    static void onUpdate(void *context)
    {
        // Any thread of libmpv: ask the item for a frame through its event queue.
        auto *frames = static_cast<MpvVideoItem::FrameRequests *>(context);
        std::lock_guard lock(frames->mutex);
        if (frames->item)
            QMetaObject::invokeMethod(frames->item, &QQuickItem::update, Qt::QueuedConnection);
    }

    void freeContext()
    {
        if (m_context) {
            mpv_render_context_free(m_context); // waits for a running update callback
            m_context = nullptr;
        }
        m_core.reset();
        m_frames.reset();
    }

    MpvCorePtr m_core;
    mpv_render_context *m_context = nullptr;
    std::shared_ptr<MpvVideoItem::FrameRequests> m_frames;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
    m_frameRequests->item = this;
    connect(this, &QQuickItem::windowChanged, this, &MpvVideoItem::watchWindow);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Inactive is a lost focus: playback goes on. Hidden and suspended are the background.
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
            pauseInBackground();
    });
}

MpvVideoItem::~MpvVideoItem()
{
    std::lock_guard lock(m_frameRequests->mutex);
    m_frameRequests->item = nullptr;
}

MpvEngine *MpvVideoItem::mpvEngine() const
{
    return qobject_cast<MpvEngine *>(m_engine.data());
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvRenderer;
}

void MpvVideoItem::setEngine(PlayerEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    m_wakeLock.setHeld(engine && engine->playing());
    if (engine) {
        connect(engine, &PlayerEngine::playingChanged, this, &MpvVideoItem::onPlayingChanged);
        connect(engine, &QObject::destroyed, this, [this] { m_wakeLock.setHeld(false); });
        if (MpvEngine *mpv = mpvEngine())
            connect(mpv, &MpvEngine::disposed, this, [this] {
                m_wakeLock.setHeld(false);
                update(); // the renderer lets the handle go on its next frame
            });
        applyFit();
    }
    update();
    Q_EMIT engineChanged();
}

void MpvVideoItem::setFit(const QString &fit)
{
    if (m_fit == fit)
        return;
    m_fit = fit;
    applyFit();
    Q_EMIT fitChanged();
}

void MpvVideoItem::setHardwareDecoding(bool on)
{
    if (m_hardwareDecoding == on)
        return;
    m_hardwareDecoding = on;
    Q_EMIT hardwareDecodingChanged();
}

void MpvVideoItem::applyFit()
{
    MpvEngine *engine = mpvEngine();
    if (!engine || engine->isDisposed())
        return;
    // libmpv scales and centres on black itself; a full pan-and-scan crops to cover the item.
    const bool fill = m_fit == QLatin1String("fill");
    engine->setProperty(QString::fromLatin1(MpvName::KeepAspect), QStringLiteral("yes"));
    engine->setProperty(QString::fromLatin1(MpvName::Panscan), fill ? QStringLiteral("1.0") : QStringLiteral("0.0"));
}

void MpvVideoItem::onPlayingChanged(bool playing)
{
    m_wakeLock.setHeld(playing);
    if (playing && m_window && (m_window->visibility() == QWindow::Minimized || m_window->visibility() == QWindow::Hidden))
        pauseInBackground();
}

void MpvVideoItem::watchWindow(QWindow *window)
{
    disconnect(m_windowConnection);
    m_window = window;
    if (!window) {
        // Taken out of its window while playing: the picture is gone, so is playback.
        pauseInBackground();
        return;
    }
    m_windowConnection = connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
            pauseInBackground();
    });
}

void MpvVideoItem::pauseInBackground()
{
    // Once paused it stays paused: coming back does not resume.
    if (m_engine && m_engine->playing())
        m_engine->pause();
}
