#pragma once

#include <QMutex>
#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

struct mpv_handle;
struct mpv_render_context;
class QOpenGLContext;
class QQuickWindow;

// The one mpv render context a core may have, shared by every video item of one controller.
// It belongs to the OpenGL context it was made in: items of the same window take turns drawing
// with it; an item in another window gets it only after the first window has freed it.
// Render-thread calls take the slot's lock; the GUI thread never does (it would wait on a frame).
class RenderSlot {
public:
    struct Listener {
        std::function<void()> frameReady;                        // mpv has a new frame to draw
        std::function<void(bool exists)> contextChanged;         // created or freed
        std::function<void(QQuickWindow *holder)> releaseWanted; // another window is waiting
    };

    explicit RenderSlot(std::shared_ptr<mpv_handle> handle);
    ~RenderSlot();

    // Any thread. The listener's calls are posted to `context`'s thread; null stops them.
    void setListener(QObject *context, Listener listener);

    // Render thread, with `gl` current.
    void rendererAdded(QOpenGLContext *gl);
    void rendererRemoved(QOpenGLContext *gl);
    // The render context usable in `gl`, creating it when none exists; null while another
    // window holds it.
    mpv_render_context *contextFor(QOpenGLContext *gl, QQuickWindow *window);
    // Frees the context when it was made in `gl`.
    void releaseIn(QOpenGLContext *gl);

    // Any thread, without waiting: odd while a context exists. It moves on before a context is
    // freed and after one is made, so a load issued under one value knows whether the context
    // its video depends on is still the one that exists.
    uint64_t epoch() const { return m_epoch.load(); }

private:
    void freeLocked();
    void post(const std::function<void(const Listener &)> &call);
    void frameUpdated();

    QMutex m_mutex;
    std::shared_ptr<mpv_handle> m_handle;
    mpv_render_context *m_context = nullptr;
    QOpenGLContext *m_contextGl = nullptr;
    QQuickWindow *m_contextWindow = nullptr;
    std::map<QOpenGLContext *, int> m_renderers;
    std::atomic<uint64_t> m_epoch = 0;

    QMutex m_listenerMutex; // never held while calling into mpv
    QObject *m_listenerContext = nullptr;
    Listener m_listener;
    // Shared with queued calls, which may run after the slot is gone.
    std::shared_ptr<std::atomic_bool> m_framePosted = std::make_shared<std::atomic_bool>(false);
};
