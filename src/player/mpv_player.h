#pragma once

#include "player_engine.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct mpv_handle;
struct mpv_event;
struct mpv_node;

namespace zavora::player {
struct PendingLoad;
template <typename T>
class OneShot;
} // namespace zavora::player

// The application's single libmpv core. Everything runs on the thread that owns the object;
// getters return values mpv reported through observed properties, never a synchronous query.
class MpvPlayer : public PlayerEngine {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The player is created by the application")

    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool eofReached READ eofReached NOTIFY eofReachedChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)

public:
    struct Options {
        QString videoOutput = QStringLiteral("libmpv"); // "null": no drawing, no render context needed
        QString audioOutput;                            // empty: mpv's choice
        bool untimed = false;                           // decode as fast as possible (headless tests only)

        // Defaults, with ZAVORA_MPV_VO and ZAVORA_MPV_AO overriding the outputs.
        static Options fromEnvironment();
    };

    // Call once after the application object exists and before the first player is built.
    static void initializeEngine();

    explicit MpvPlayer(QObject *parent = nullptr);
    explicit MpvPlayer(const Options &options, QObject *parent = nullptr);
    // Adopts a core made by prepareCore with the same options (waiting for it if need be).
    MpvPlayer(const Options &options, std::future<mpv_handle *> core, QObject *parent = nullptr);

    // Starts creating and initialising a core on another thread, so that the application can
    // overlap libmpv's start with its own. initializeEngine() must have run.
    static std::future<mpv_handle *> prepareCore(const Options &options);
    ~MpvPlayer() override;

    bool isValid() const { return bool(m_handle); }
    double position() const override { return m_position; }
    double duration() const override { return m_duration; }
    bool paused() const { return m_paused; }
    bool loaded() const override { return m_loaded; }
    bool playing() const override { return m_loaded && !m_paused; }
    bool eofReached() const { return m_eofReached; }
    QVariantList tracks() const override { return m_tracks; }
    double volume() const { return m_volume; }

    // Opens url, replacing what plays. True once the file is loaded; false when it fails, is
    // stopped or replaced first. With a drawing output, the load waits for a render context.
    QCoro::Task<bool> open(QString url, QString httpHeaders) override;
    using PlayerEngine::open;
    // Completes once the core is idle again.
    QCoro::Task<> stop() override;

    void setVolume(double volume) override; // clamped to 0..100
    void seekAbsolute(double seconds) override;
    Q_INVOKABLE void seekRelative(double seconds);
    void cyclePause() override;
    void setPaused(bool paused) override;
    // type: "video", "audio" or "sub"; id: a track id, or "no" / "auto".
    void setTrack(const QString &type, const QVariant &id) override;
    int trackChoices() const override { return m_trackChoices; }
    void setHwdec(const QString &mode) override;
    // Any mpv property; named apart from QObject::setProperty so the two are never confused.
    Q_INVOKABLE void setEngineProperty(const QString &name, const QVariant &value);

    // For the render resources: they keep the core alive until their context is freed.
    std::shared_ptr<mpv_handle> handle() const { return m_handle; }
    bool needsRenderContext() const { return m_needsRenderContext; }
    bool renderContextReady() const { return m_renderContextReady; }
    // Told by the video controller whenever a render context appears or goes.
    void setRenderContextReady(bool ready);
    // Reads the render context's epoch without waiting (odd while one exists); see RenderSlot.
    void setRenderEpochSource(std::function<uint64_t()> source);

Q_SIGNALS:
    void pausedChanged();
    void loadedChanged();
    void eofReachedChanged();
    void volumeChanged();

    void fileLoaded();
    // Playback (re)started after a load or a seek: the first frame is ready to be shown.
    void playbackRestarted();

private:
    static mpv_handle *createCore(const Options &options);
    void adopt(const Options &options, mpv_handle *raw);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(uint64_t id, const void *data);
    void handleEndFile(const void *data);
    void startLoad(const std::shared_ptr<zavora::player::PendingLoad> &load);
    void settleLoad(int64_t entryId, bool ok);
    void finishLoad(const std::shared_ptr<zavora::player::PendingLoad> &load, bool ok);
    uint64_t renderEpoch() const;
    bool contextLive() const;
    bool lostContext(const std::shared_ptr<zavora::player::PendingLoad> &load) const;
    void abandonEntry(int64_t entry);
    void issueWhenDrawable(const std::shared_ptr<zavora::player::PendingLoad> &load);
    void setLoaded(bool loaded);
    void setPausedState(bool paused);
    void command(std::initializer_list<QByteArray> args,
                 std::function<void(int, const mpv_node *)> onReply = {});
    // A command whose arguments are nodes (a map of per-file options, say).
    void commandNode(const QVariantList &args, std::function<void(int, const mpv_node *)> onReply);
    uint64_t addReply(std::function<void(int, const mpv_node *)> onReply);
    void reportError(const QString &message);

    std::shared_ptr<mpv_handle> m_handle;
    bool m_needsRenderContext = true;
    bool m_renderContextReady = false;
    std::atomic_bool m_drainPosted = false;

    double m_position = 0;
    double m_duration = 0;
    bool m_paused = false;
    bool m_loaded = false;
    bool m_idle = true;
    bool m_eofReached = false;
    QVariantList m_tracks;
    double m_volume = 100;
    int m_trackChoices = 0;

    uint64_t m_nextReply = 1000;
    std::map<uint64_t, std::function<void(int, const mpv_node *)>> m_replies;
    std::vector<std::shared_ptr<zavora::player::PendingLoad>> m_loads;
    std::shared_ptr<zavora::player::PendingLoad> m_queuedLoad;
    // The newest open() not stopped, replaced or ended: issued again if the context its video was
    // bound to goes before it could draw.
    std::shared_ptr<zavora::player::PendingLoad> m_request;
    std::set<int64_t> m_abandonedEntries; // entries superseded by issuing their load again
    std::function<uint64_t()> m_renderEpoch;
    std::map<int64_t, bool> m_earlyOutcomes; // outcomes seen before loadfile's reply named its entry
    int64_t m_currentEntry = -1;
    std::vector<std::shared_ptr<zavora::player::OneShot<bool>>> m_idleWaiters;
    QStringList m_pendingErrors;
};
