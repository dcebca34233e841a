#include "render_slot.h"

#include "logging.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtGui/qguiapplication_platform.h>

#include <mpv/render_gl.h>

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(name)) : nullptr;
}

} // namespace

RenderSlot::RenderSlot(std::shared_ptr<mpv_handle> handle)
    : m_handle(std::move(handle))
{
}

RenderSlot::~RenderSlot()
{
    // Every renderer removes itself first, freeing the context with its GL context current.
    if (m_context)
        qCWarning(lcPlayer) << "render context outlived its renderers";
    freeLocked();
}

void RenderSlot::setListener(QObject *context, Listener listener)
{
    QMutexLocker lock(&m_listenerMutex);
    m_listenerContext = context;
    m_listener = std::move(listener);
}

void RenderSlot::post(const std::function<void(const Listener &)> &call)
{
    QMutexLocker lock(&m_listenerMutex);
    if (!m_listenerContext) {
        // A frame notice that goes nowhere must not block the next ones.
        *m_framePosted = false;
        return;
    }
    // A queued call to a context object is dropped if that object dies first.
    Listener listener = m_listener;
    QMetaObject::invokeMethod(
        m_listenerContext, [listener, call] { call(listener); }, Qt::QueuedConnection);
}

void RenderSlot::rendererAdded(QOpenGLContext *gl)
{
    QMutexLocker lock(&m_mutex);
    ++m_renderers[gl];
}

void RenderSlot::rendererRemoved(QOpenGLContext *gl)
{
    QMutexLocker lock(&m_mutex);
    if (--m_renderers[gl] > 0)
        return;
    m_renderers.erase(gl);
    if (m_contextGl == gl && m_context) {
        freeLocked();
        lock.unlock();
        post([](const Listener &l) { l.contextChanged(false); });
    }
}

mpv_render_context *RenderSlot::contextFor(QOpenGLContext *gl, QQuickWindow *window)
{
    QMutexLocker lock(&m_mutex);
    if (m_context) {
        if (m_contextGl == gl)
            return m_context;
        QQuickWindow *holder = m_contextWindow;
        lock.unlock();
        post([holder](const Listener &l) { l.releaseWanted(holder); });
        return nullptr;
    }
    if (!m_handle)
        return nullptr;

    mpv_opengl_init_params glInit{procAddress, nullptr};
    int advancedControl = 0; // with 1 mpv may wait on this thread from its core: deadlock
    const char *api = MPV_RENDER_API_TYPE_OPENGL;
    std::vector<mpv_render_param> params{
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(api)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
    };
    // Hardware decoding interop needs the display connection.
#if QT_CONFIG(xcb)
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, x11->display()});
#endif
    params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});

    mpv_render_context *context = nullptr;
    if (const int status = mpv_render_context_create(&context, m_handle.get(), params.data()); status < 0) {
        qCWarning(lcPlayer) << "render context refused:" << mpv_error_string(status);
        return nullptr;
    }
    m_context = context;
    m_contextGl = gl;
    m_contextWindow = window;
    mpv_render_context_set_update_callback(
        context, [](void *self) { static_cast<RenderSlot *>(self)->frameUpdated(); }, this);
    m_epoch.fetch_add(1); // odd: a context exists
    lock.unlock();
    post([](const Listener &l) { l.contextChanged(true); });
    // mpv may have queued a frame before the callback was set; ask for a draw rather than wait.
    frameUpdated();
    return context;
}

void RenderSlot::releaseIn(QOpenGLContext *gl)
{
    QMutexLocker lock(&m_mutex);
    if (!m_context || m_contextGl != gl)
        return;
    freeLocked();
    lock.unlock();
    post([](const Listener &l) { l.contextChanged(false); });
}

void RenderSlot::frameUpdated()
{
    auto posted = m_framePosted;
    if (!posted->exchange(true)) {
        post([posted](const Listener &l) {
            *posted = false;
            l.frameReady();
        });
    }
}

void RenderSlot::freeLocked()
{
    if (!m_context)
        return;
    m_epoch.fetch_add(1); // even, before mpv can drop the video of what plays
    mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
    mpv_render_context_free(m_context);
    m_context = nullptr;
    m_contextGl = nullptr;
    m_contextWindow = nullptr;
}
