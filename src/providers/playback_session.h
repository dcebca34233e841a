#pragma once

#include "app_settings.h"
#include "list_models.h"
#include "server_model.h"
#include "stream_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class DatabaseService;
class PlayerEngine;

// The waits of playback's delayed steps; tests shorten them.
struct PlaybackTimings {
    std::chrono::milliseconds retryAfterEnd{1000};   // a live stream ended: open it again
    std::chrono::milliseconds retryAfterError{2000}; // the engine failed on a live stream
    int maxRetries = 5;
    std::chrono::milliseconds trackChoice{3000};      // automatic tracks, after the open
    std::chrono::milliseconds progressInterval{5000}; // the place is saved this often
    std::chrono::milliseconds resumeDelay{500};       // the seek to the saved place, once the duration is known
    std::chrono::milliseconds resumeNotice{5000};     // how long resumePosition stays set
    std::chrono::milliseconds durationWait{10000};    // a stream silent about its duration this long is not resumed
};

// The entry being played: opening it, resuming it, saving its place, choosing its tracks,
// stopping it, reconnecting a live channel, and the episode list of the series it belongs to.
//
// Each operation counts as a new session: a step of an older one that is still delayed or
// waiting does nothing once a newer playStream or stopPlayback has begun.
class PlaybackSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The playback session belongs to AppProvider")

    Q_PROPERTY(QVariant currentStream READ currentStreamValue NOTIFY currentStreamChanged)
    Q_PROPERTY(int resumePosition READ resumePosition NOTIFY resumePositionChanged)
    Q_PROPERTY(int retryCount READ retryCount NOTIFY retryCountChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QVariantList episodeList READ episodeList NOTIFY episodesChanged)
    Q_PROPERTY(int episodeIndex READ episodeIndex NOTIFY episodesChanged)
    Q_PROPERTY(QString seriesName READ seriesName NOTIFY episodesChanged)
    Q_PROPERTY(QString seriesIcon READ seriesIcon NOTIFY episodesChanged)
    Q_PROPERTY(QString seriesCategory READ seriesCategory NOTIFY episodesChanged)
    // A past programme of the channel playing from its archive: {title, start, stop}; empty
    // while the channel plays live (or anything else plays).
    Q_PROPERTY(QVariantMap archive READ archive NOTIFY currentStreamChanged)
    // The live channel played before the current one (the last-channel key toggles to it).
    Q_PROPERTY(QVariant previousChannel READ previousChannelValue NOTIFY currentStreamChanged)

public:
    // `engine` may be null (nothing can play); `history` is kept current as entries are
    // played and finished.
    PlaybackSession(DatabaseService *db, PlayerEngine *engine, StreamListModel *history,
                    PlaybackTimings timings = {}, QObject *parent = nullptr);
    ~PlaybackSession() override;

    // What the session reads of the rest of the application.
    void setSettings(const AppSettings &settings) { m_settings = settings; }
    void setServer(const std::optional<ServerProfile> &server)
    {
        // Another playlist's channels are not this one's.
        if (server && m_server && server->id != m_server->id) {
            m_lastChannel.reset();
            m_previousChannel.reset();
        }
        m_server = server;
    }

    // Opens the entry; completes after it is open and the history re-read.
    QCoro::Task<> playStream(StreamModel entry);
    const std::optional<StreamModel> &previousChannel() const { return m_previousChannel; }
    QVariant previousChannelValue() const
    {
        return m_previousChannel ? QVariant::fromValue(*m_previousChannel) : QVariant();
    }
    // Plays a past programme of a live channel from `url` (its archive address). Nothing of
    // it is stored: the channel's row, history and place stay as they were.
    QCoro::Task<> playArchive(StreamModel channel, QString url, qint64 start, qint64 stop, QString title);
    QVariantMap archive() const;
    // Saves or clears the place, stops the engine and clears currentStream.
    QCoro::Task<> stopPlayback();
    // Stops the engine and forgets the entry without saving anything (a live channel left).
    QCoro::Task<> stopEngine();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekRelative(int seconds);
    Q_INVOKABLE void seekTo(double seconds);
    Q_INVOKABLE void setEpisodeList(const QVariantList &episodes, int index, const QString &name,
                                    const QString &icon, const QString &category);
    QCoro::Task<> playNextEpisode();
    // The application went to the background: what plays pauses and stays paused.
    void pauseInBackground();
    // The application ends: no further step runs.
    void shutDown();

    PlayerEngine *engine() const { return m_engine; }
    const std::optional<StreamModel> &currentStream() const { return m_currentStream; }
    QVariant currentStreamValue() const;
    int resumePosition() const { return m_resumePosition; }
    int retryCount() const { return m_retryCount; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const QVariantList &episodeList() const { return m_episodeList; }
    int episodeIndex() const { return m_episodeIndex; }
    QString seriesName() const { return m_seriesName; }
    QString seriesIcon() const { return m_seriesIcon; }
    QString seriesCategory() const { return m_seriesCategory; }

signals:
    void currentStreamChanged();
    void resumePositionChanged();
    void retryCountChanged();
    void errorMessageChanged();
    void episodesChanged();
    // The engine opened the entry and took its volume.
    void opened();
    // The history changed: the place saved on stop (upload now), a finished entry removed.
    void userDataChanged(bool uploadNow);

private:
    void onEngineError(const QString &message);
    void onEngineCompleted(bool eof);
    QCoro::Task<> retryStream();
    // The header fields to send with an entry's address.
    QString headersFor(const StreamModel &entry) const;
    void scheduleRetry(std::chrono::milliseconds delay);
    void autoSelectBestTracks();
    void resumeAt(qint64 position);
    // Whatever the current entry scheduled stops; its pending steps see a newer session.
    void endSession();
    void replaceHistory(const StreamList &rows);
    void setCurrentStream(std::optional<StreamModel> entry);
    void setErrorMessage(std::optional<QString> message);
    void setRetryCount(int count);
    void setResumePosition(int position);

    DatabaseService *m_db;
    QPointer<PlayerEngine> m_engine;
    QPointer<StreamListModel> m_history;
    PlaybackTimings m_timings;
    AppSettings m_settings;
    std::optional<ServerProfile> m_server;

    std::optional<StreamModel> m_currentStream;
    struct Archive {
        qint64 start = 0;
        qint64 stop = 0;
        QString title;
    };
    std::optional<Archive> m_archive;
    std::optional<QString> m_errorMessage;
    int m_resumePosition = 0;
    int m_retryCount = 0;
    QVariantList m_episodeList;
    int m_episodeIndex = -1;
    QString m_seriesName;
    QString m_seriesIcon;
    QString m_seriesCategory;

    // Counts playStream and stopPlayback calls; a delayed step of an older one does nothing.
    quint64 m_playSession = 0;
    int m_trackChoicesAtOpen = 0;
    QTimer m_retryTimer;
    QTimer m_progressTimer;
    // Parent of the connections and timers that belong to the current entry only.
    std::unique_ptr<QObject> m_sessionScope;
    bool m_shutDown = false;
    // The live channels last played: the latest and the one before it.
    std::optional<StreamModel> m_lastChannel;
    std::optional<StreamModel> m_previousChannel;
};
