#include "video_controller.h"

#include "mpv_names.h"
#include "mpv_player.h"
#include "render_slot.h"
#include "subtitle_style.h"
#include "video_output.h"

#include <QOpenGLContext>
#include <QQuickWindow>
#include <QRunnable>

namespace {

// Runs on the window's render thread with its OpenGL context current.
class ReleaseJob : public QRunnable {
public:
    explicit ReleaseJob(std::shared_ptr<RenderSlot> slot)
        : m_slot(std::move(slot))
    {
    }
    void run() override { m_slot->releaseIn(QOpenGLContext::currentContext()); }

private:
    std::shared_ptr<RenderSlot> m_slot;
};

} // namespace

VideoController::VideoController(MpvPlayer *player, bool hardwareAcceleration, QObject *parent)
    : QObject(parent),
      m_player(player),
      m_hardwareAcceleration(hardwareAcceleration),
      m_slot(std::make_shared<RenderSlot>(player ? player->handle() : nullptr))
{
    if (player)
        player->setHwdec(hardwareAcceleration ? QStringLiteral("auto") : QStringLiteral("no"));

    RenderSlot::Listener listener;
    listener.frameReady = [this] {
        if (m_active)
            m_active->update();
    };
    listener.contextChanged = [this](bool exists) {
        if (m_contextReady != exists) {
            m_contextReady = exists;
            Q_EMIT renderContextReadyChanged();
        }
        if (m_player)
            m_player->setRenderContextReady(exists);
        // The item that waited for the context can take it now.
        if (!exists && m_active)
            m_active->update();
    };
    listener.releaseWanted = [this](QQuickWindow *holder) { releaseIn(holder); };
    m_slot->setListener(this, std::move(listener));
    if (player)
        player->setRenderEpochSource([slot = std::weak_ptr<RenderSlot>(m_slot)]() -> uint64_t {
            const auto held = slot.lock();
            return held ? held->epoch() : 0;
        });
}

VideoController::~VideoController()
{
    m_slot->setListener(nullptr, {});
    if (m_player) {
        m_player->setRenderEpochSource({});
        m_player->setRenderContextReady(false);
    }
    for (const auto &output : std::as_const(m_outputs)) {
        if (output)
            output->update();
    }
}

void VideoController::attach(VideoOutput *output)
{
    disconnect(output, nullptr, this, nullptr);
    m_outputs.removeAll(output);
    m_outputs.append(output);
    connect(output, &QQuickItem::visibleChanged, this, [this, output] { outputVisibilityChanged(output); });
    connect(output, &QQuickItem::windowChanged, this, &VideoController::choose);
    choose();
}

void VideoController::detach(VideoOutput *output)
{
    disconnect(output, nullptr, this, nullptr);
    m_outputs.removeAll(output);
    choose();
}

void VideoController::outputVisibilityChanged(VideoOutput *output)
{
    // Becoming visible counts as the most recent claim on the video.
    if (output->isVisible()) {
        m_outputs.removeAll(output);
        m_outputs.append(output);
    }
    choose();
}

void VideoController::choose()
{
    m_outputs.removeAll(nullptr);
    VideoOutput *chosen = nullptr;
    for (auto it = m_outputs.crbegin(); it != m_outputs.crend(); ++it) {
        if ((*it)->isVisible() && (*it)->window()) {
            chosen = *it;
            break;
        }
    }
    if (chosen == m_active)
        return;
    VideoOutput *previous = m_active;
    m_active = chosen;
    if (previous) {
        previous->activeChanged();
        previous->update();
        // A hidden window renders no frame, so the new window could wait for ever: free now.
        if (chosen && previous->window() && previous->window() != chosen->window())
            releaseIn(previous->window());
    }
    if (chosen) {
        chosen->activeChanged();
        applyFillMode(chosen);
        applySubtitleStyle(chosen);
        chosen->update();
    }
    Q_EMIT activeOutputChanged();
}

void VideoController::applyFillMode(VideoOutput *output)
{
    if (!m_player || output != m_active)
        return;
    const auto mode = output->fillMode();
    m_player->setEngineProperty(QString::fromLatin1(mpvname::KeepAspect), mode != VideoOutput::Stretch);
    m_player->setEngineProperty(QString::fromLatin1(mpvname::Panscan), mode == VideoOutput::PreserveAspectCrop ? 1.0 : 0.0);
}

void VideoController::applySubtitleStyle(VideoOutput *output)
{
    if (!m_player || output != m_active)
        return;
    const auto options = subtitle_style::options(output->subtitleSize(), output->subtitleColor(),
                                                 output->subtitleBackground(), output->height());
    for (const auto &[name, value] : options)
        m_player->setEngineProperty(QString::fromLatin1(name), value);
}

void VideoController::releaseIn(QQuickWindow *window)
{
    // Only act on a window one of our items still lives in; the pointer may be stale otherwise.
    const bool known = std::any_of(m_outputs.cbegin(), m_outputs.cend(),
                                   [window](const auto &output) { return output && output->window() == window; });
    if (!known)
        return;
    window->scheduleRenderJob(new ReleaseJob(m_slot), QQuickWindow::BeforeSynchronizingStage);
    window->update();
}

// Compiled with this file rather than with the library's other meta-object code, so that a
// program that never uses the media engine does not pull libmpv in.
#include "moc_video_controller.cpp" // NOLINT(bugprone-suspicious-include): moc's output, see above
