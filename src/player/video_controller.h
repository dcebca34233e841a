#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "mpv_player.h"
#include "video_output.h"

#include <memory>

class RenderSlot;
class QQuickWindow;

// Decides which VideoOutput draws the player's video. One core has at most one render context,
// yet the home preview and the player screen both show the same output: the item that became
// visible (or was attached) last among the visible ones is active and draws; the others show
// black. Items of one window share the context, so a switch between them is free; moving to
// another window frees the context in the old window first.
class VideoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The video controller is created by the application")

    Q_PROPERTY(MpvPlayer *player READ player CONSTANT)
    Q_PROPERTY(bool hardwareAcceleration READ hardwareAcceleration CONSTANT)
    Q_PROPERTY(VideoOutput *activeOutput READ activeOutput NOTIFY activeOutputChanged)
    Q_PROPERTY(bool renderContextReady READ renderContextReady NOTIFY renderContextReadyChanged)

public:
    explicit VideoController(MpvPlayer *player, bool hardwareAcceleration = true, QObject *parent = nullptr);
    ~VideoController() override;

    MpvPlayer *player() const { return m_player; }
    bool hardwareAcceleration() const { return m_hardwareAcceleration; }
    VideoOutput *activeOutput() const { return m_active; }
    bool renderContextReady() const { return m_contextReady; }

    // Used by VideoOutput.
    void attach(VideoOutput *output);
    void detach(VideoOutput *output);
    std::shared_ptr<RenderSlot> renderSlot() const { return m_slot; }
    void applyFillMode(VideoOutput *output);
    void applySubtitleStyle(VideoOutput *output);

Q_SIGNALS:
    void activeOutputChanged();
    void renderContextReadyChanged();

private:
    void choose();
    void outputVisibilityChanged(VideoOutput *output);
    void releaseIn(QQuickWindow *window);

    QPointer<MpvPlayer> m_player;
    bool m_hardwareAcceleration;
    std::shared_ptr<RenderSlot> m_slot;
    QList<QPointer<VideoOutput>> m_outputs; // oldest first; the last visible one is active
    QPointer<VideoOutput> m_active;
    bool m_contextReady = false;
};
