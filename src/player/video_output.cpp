#include "video_output.h"

#include "render_slot.h"
#include "video_controller.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/render_gl.h>

namespace {

// Lives on the render thread; the item is read only in synchronize(), while the GUI thread waits.
class VideoRenderer : public QQuickFramebufferObject::Renderer {
public:
    VideoRenderer(std::shared_ptr<RenderSlot> slot, QQuickWindow *window)
        : m_gl(QOpenGLContext::currentContext()),
          m_window(window)
    {
        setSlot(std::move(slot));
    }

    ~VideoRenderer() override { setSlot(nullptr); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *output = static_cast<VideoOutput *>(item);
        VideoController *controller = output->controller();
        setSlot(controller ? controller->renderSlot() : nullptr);
        m_active = output->isActive();
        m_window = output->window();
    }

    void render() override
    {
        QOpenGLFramebufferObject *target = framebufferObject();
        mpv_render_context *context = m_active && m_slot ? m_slot->contextFor(m_gl, m_window) : nullptr;
        if (!context) {
            auto *f = QOpenGLContext::currentContext()->functions();
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            // Another window still holds the context; look again next frame.
            if (m_active && m_slot)
                update();
            return;
        }
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        int flipY = 0; // the scene graph already reads the texture bottom-up
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(context, params);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void setSlot(std::shared_ptr<RenderSlot> slot)
    {
        if (slot == m_slot)
            return;
        // Leaving a slot frees its context when this was the last renderer of our GL context.
        if (m_slot)
            m_slot->rendererRemoved(m_gl);
        m_slot = std::move(slot);
        if (m_slot)
            m_slot->rendererAdded(m_gl);
    }

    QOpenGLContext *m_gl;
    QQuickWindow *m_window;
    std::shared_ptr<RenderSlot> m_slot;
    bool m_active = false;
};

} // namespace

VideoOutput::VideoOutput(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
{
    setFlag(ItemHasContents);
}

VideoOutput::~VideoOutput()
{
    if (m_controller)
        m_controller->detach(this);
}

void VideoOutput::setController(VideoController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        m_controller->detach(this);
    m_controller = controller;
    if (m_controller && m_complete)
        m_controller->attach(this);
    Q_EMIT controllerChanged();
    update();
}

void VideoOutput::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    if (m_controller)
        m_controller->applyFillMode(this);
    Q_EMIT fillModeChanged();
}

void VideoOutput::setSubtitleSize(double size)
{
    if (qFuzzyCompare(size, m_subtitleSize))
        return;
    m_subtitleSize = size;
    if (m_controller)
        m_controller->applySubtitleStyle(this);
    Q_EMIT subtitleStyleChanged();
}

void VideoOutput::setSubtitleColor(const QString &color)
{
    if (color == m_subtitleColor)
        return;
    m_subtitleColor = color;
    if (m_controller)
        m_controller->applySubtitleStyle(this);
    Q_EMIT subtitleStyleChanged();
}

void VideoOutput::setSubtitleBackground(const QString &background)
{
    if (background == m_subtitleBackground)
        return;
    m_subtitleBackground = background;
    if (m_controller)
        m_controller->applySubtitleStyle(this);
    Q_EMIT subtitleStyleChanged();
}

void VideoOutput::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    // Sizes and margins are scaled by the height.
    if (m_controller && newGeometry.height() != oldGeometry.height())
        m_controller->applySubtitleStyle(this);
}

bool VideoOutput::isActive() const
{
    return m_controller && m_controller->activeOutput() == this;
}

void VideoOutput::componentComplete()
{
    QQuickFramebufferObject::componentComplete();
    m_complete = true;
    // Attaching after the item's properties are set keeps "most recently attached" meaningful.
    if (m_controller)
        m_controller->attach(this);
}

QQuickFramebufferObject::Renderer *VideoOutput::createRenderer() const
{
    return new VideoRenderer(m_controller ? m_controller->renderSlot() : nullptr, window());
}

// Compiled with this file rather than with the library's other meta-object code, so that a
// program that never uses the media engine does not pull libmpv in.
#include "moc_video_output.cpp" // NOLINT(bugprone-suspicious-include): moc's output, see above
