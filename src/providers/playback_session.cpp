/*
 * Runs playback of one entry at a time as coroutines that alternate between the engine and the
 * database. An operation first calls endSession, which raises m_playSession and destroys
 * m_sessionScope, then builds its own state and awaits its steps. After a wait it tests that the
 * object still lives, and where a newer session matters it compares the counter it took at the
 * start. Delayed work such as resuming and track choice hangs on m_sessionScope, so it dies with
 * the session. Engine signals feed back through onEngineError and onEngineCompleted, which
 * schedule reconnections of live channels or drop finished entries from the history.
 */
#include "playback_session.h"

#include "logging.h"
#include "detached.h"
#include "database_service.h"
#include "player_engine.h"
#include "playback_rules.h"
#include "stream_headers.h"

namespace {

bool isLive(const StreamModel &entry)
{
    return entry.streamType == QLatin1String("live");
}

// Below this share of the duration a place is worth keeping; at or above it the entry counts
// as watched.
constexpr double finishedRatio = 0.95;

} // namespace

PlaybackSession::PlaybackSession(DatabaseService *db, PlayerEngine *engine, StreamListModel *history,
                                 PlaybackTimings timings, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_engine(engine),
      m_history(history),
      m_timings(timings)
{
    // Single shot, so a reconnection needs a new error or end from the engine before another one
    // is scheduled.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_currentStream)
            return;
        // An error the file survived (a damaged packet, a missing sound device) is no lost
        // connection: reopening a stream that still flows would only cut it every few seconds.
        if (m_engine && m_engine->loaded()) {
            setErrorMessage(std::nullopt);
            return;
        }
        startDetached(retryStream());
    });
    // Runs only after playStream has opened an entry that is not live; endSession stops it.
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (!m_engine || !m_currentStream)
            return;
        const auto position = qint64(m_engine->position());
        const auto duration = qint64(m_engine->duration());
        // The values are cut to whole numbers, so a position of 0.7 counts as 0. Writing a zero
        // position or an unknown duration would overwrite the place stored earlier.
        if (position > 0 && duration > 0)
            startDetached(m_db->updateWatchProgress(m_currentStream->id, position, duration));
    });
    if (m_engine) {
        connect(m_engine, &PlayerEngine::error, this, &PlaybackSession::onEngineError);
        connect(m_engine, &PlayerEngine::completed, this, &PlaybackSession::onEngineCompleted);
    }
}

PlaybackSession::~PlaybackSession() = default;

QVariant PlaybackSession::currentStreamValue() const
{
    return m_currentStream ? QVariant::fromValue(*m_currentStream) : QVariant();
}

// Always emits, without comparing, because archive and previousChannel are announced by the same
// signal. Set m_archive and the channel fields before calling this, or bindings read the old
// values. Clearing the entry also clears the archive programme, which cannot outlive its channel.
void PlaybackSession::setCurrentStream(std::optional<StreamModel> entry)
{
    if (!entry)
        m_archive.reset();
    m_currentStream = std::move(entry);
    emit currentStreamChanged();
}

void PlaybackSession::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void PlaybackSession::setRetryCount(int count)
{
    if (count == m_retryCount)
        return;
    m_retryCount = count;
    emit retryCountChanged();
}

void PlaybackSession::setResumePosition(int position)
{
    if (position == m_resumePosition)
        return;
    m_resumePosition = position;
    emit resumePositionChanged();
}

// Cancels in two ways. The higher counter makes suspended coroutines that compare it give up when
// they resume, and destroying the scope drops the single-shot timers and connections that use it
// as context. The scope stays null until playStream or playArchive creates another, so resumeAt
// and autoSelectBestTracks may run only after that.
void PlaybackSession::endSession()
{
    ++m_playSession;
    m_sessionScope.reset();
    m_retryTimer.stop();
    m_progressTimer.stop();
}

void PlaybackSession::replaceHistory(const StreamList &rows)
{
    if (m_history)
        m_history->replace(rows);
}

// ---------------------------------------------------------------------------------------------
// Engine events

void PlaybackSession::scheduleRetry(std::chrono::milliseconds delay)
{
    // One failure may be reported more than once (log lines and the end of the file); the
    // reconnection it asks for is one attempt.
    if (!m_retryTimer.isActive() && !m_shutDown)
        m_retryTimer.start(delay);
}

void PlaybackSession::onEngineError(const QString &message)
{
    setErrorMessage(QStringLiteral("خطأ في التشغيل: ") + message);
    // Only a channel playing live reconnects; for a recording or an archive programme the message
    // stays on screen and nothing is reopened.
    if (m_currentStream && isLive(*m_currentStream) && !m_archive)
        scheduleRetry(m_timings.retryAfterError);
}

QString PlaybackSession::headersFor(const StreamModel &entry) const
{
    // The playlist's own fields first; the user agent the user gave the playlist when the
    // entry names none.
    return m_server ? stream_headers::withUserAgent(entry.httpHeaders, m_server->userAgent) : entry.httpHeaders;
}

void PlaybackSession::onEngineCompleted(bool eof)
{
    // A programme of the archive ends like a recording: nothing to reconnect, nothing to save.
    if (!eof || !m_currentStream || m_archive)
        return;
    if (isLive(*m_currentStream)) {
        // If an error has already started the timer, its longer wait stands: scheduleRetry ignores
        // a second request while one is pending.
        scheduleRetry(m_timings.retryAfterEnd);
        return;
    }
    // A movie or episode watched to its end leaves the history.
    const QString id = m_currentStream->id;
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine frame while captures would die with the temporary lambda at the
    // first suspension. It also never touches the session, so it can finish after the session is
    // gone.
    startDetached([](DatabaseService *db, QString id) -> QCoro::Task<> {
        try {
            auto removing = db->removeFromHistory(id);
            co_await removing;
        } catch (...) {
            qCWarning(lcPlayback) << "removing a finished entry from the history failed:" << logging::currentError();
            // The row stays; the next read of the history shows it again, nothing is lost.
        }
    }(m_db, id));
    emit userDataChanged(false);
    if (m_history) {
        // The shown list is filtered in memory at once, since the removal from the database runs
        // detached and may not be done yet.
        StreamList rows = m_history->rows();
        rows.removeIf([&id](const StreamModel &s) { return s.id == id; });
        replaceHistory(rows);
    }
    emit currentStreamChanged(); // its progress in the lists changed
}

// Counts attempts across calls. With maxRetries 5, five calls raise the count from 1 to 5; the
// sixth finds 5 >= 5, resets it to 0 and opens nothing. It does not call endSession, so a retry
// stays within the session of the entry it reopens.
QCoro::Task<> PlaybackSession::retryStream()
{
    if (!m_currentStream || !m_engine || m_retryCount >= m_timings.maxRetries) {
        setRetryCount(0);
        co_return;
    }
    QPointer<PlaybackSession> self(this);
    const quint64 session = m_playSession;
    // Raised before the message is built, so the first attempt reads 1/5.
    setRetryCount(m_retryCount + 1);
    setErrorMessage(QStringLiteral("إعادة الاتصال... (%1/%2)").arg(m_retryCount).arg(m_timings.maxRetries));
    // The stored address, as the playlist gave it.
    auto opening = m_engine->open(m_currentStream->url, headersFor(*m_currentStream));
    const bool ok = co_await opening;
    // A failed open keeps the count and the message; the next attempt comes from the engine's next
    // error or end.
    if (!self || session != m_playSession || !ok)
        co_return;
    setErrorMessage(std::nullopt);
    setRetryCount(0);
}

// ---------------------------------------------------------------------------------------------
// Operations

QCoro::Task<> PlaybackSession::playStream(StreamModel entry)
{
    // The session may be deleted while a step is awaited, so self is tested before any member is
    // touched again.
    QPointer<PlaybackSession> self(this);
    // Whatever belonged to the entry played before stops here.
    endSession();
    // Taken after endSession has raised the counter; taken earlier, the number would be outdated
    // at once and the entry would never open.
    const quint64 session = m_playSession;
    m_sessionScope = std::make_unique<QObject>();
    // The test of self comes first and short-circuits, which keeps the member reads after it from
    // touching a deleted object.
    const auto replaced = [&] { return !self || session != m_playSession || m_shutDown; };

    // A new entry clears any message on screen, whoever left it.
    m_errorMessage.reset();
    emit errorMessageChanged();
    setRetryCount(0);
    setResumePosition(0);
    m_archive.reset();
    const bool live = isLive(entry);
    if (live) {
        // Playing A then B leaves B as last and A as previous; going back to A swaps them.
        // Replaying the same channel shifts nothing, and films or episodes leave both alone.
        if (m_lastChannel && m_lastChannel->id != entry.id)
            m_previousChannel = m_lastChannel;
        m_lastChannel = entry;
    }
    setCurrentStream(entry);

    // The adapted address is used for this open only; the entry saved and kept in m_currentStream
    // has its own url unchanged.
    const QString url = live ? playback::_liveUrl(entry.url, m_settings.liveStreamFormat) : entry.url;

    try {
        auto saving = m_db->saveStream(entry);
        co_await saving;
    } catch (...) {
        qCWarning(lcPlayback) << "saving the played entry failed:" << logging::currentError();
        // Playing does not depend on the row; the history write below tells of a lasting fault.
    }
    if (replaced())
        co_return;

    qint64 position = 0;
    qint64 duration = 0;
    if (!live && m_settings.resumePlayback) {
        try {
            auto reading = m_db->getWatchProgress(entry.id);
            const QVariantMap progress = co_await reading;
            // A missing key converts to 0, which fails the resume test below, so an entry without
            // a saved place starts at the beginning.
            position = progress.value(QStringLiteral("position")).toLongLong();
            duration = progress.value(QStringLiteral("duration")).toLongLong();
        } catch (...) {
            qCWarning(lcPlayback) << "reading the saved place failed:" << logging::currentError();
            // No saved place: the entry starts from the beginning.
        }
        if (replaced())
            co_return;
    }

    // Without an engine the entry is still saved and current, but no history is written.
    if (!m_engine)
        co_return;
    auto opening = m_engine->open(url, headersFor(entry));
    const bool opened = co_await opening;
    if (replaced() || !opened)
        co_return;
    m_engine->setVolume(m_settings.defaultVolume * 100.0);
    emit this->opened();

    if (!live) {
        autoSelectBestTracks();
        // With a duration of 6000, a position of 600 gives 0.1 and resumes; 5700 gives 0.95 and
        // starts over, as does a position of 10 or less. The casts matter: integer division would
        // give 0 for every unfinished entry.
        if (position > 10 && duration > 0 && double(position) / double(duration) < finishedRatio)
            resumeAt(position);
        m_progressTimer.start(m_timings.progressInterval);
    }

    // Writes back the pair read above, so a resumed entry keeps its place until the progress timer
    // saves a newer one. For a live channel both are 0.
    auto writing = m_db->updateWatchProgress(entry.id, position, duration);
    co_await writing;
    if (replaced())
        co_return;
    auto reading = m_db->getHistory();
    const StreamList history = co_await reading;
    // The history belongs to no single entry, so only the survival of the object is tested here,
    // not the session.
    if (!self)
        co_return;
    replaceHistory(history);
}

// Follows the same session steps as playStream but makes no database call, starts no progress
// timer and leaves the last and previous channels untouched.
QCoro::Task<> PlaybackSession::playArchive(StreamModel channel, QString url, qint64 start, qint64 stop, QString title)
{
    QPointer<PlaybackSession> self(this);
    endSession();
    const quint64 session = m_playSession;
    m_sessionScope = std::make_unique<QObject>();
    m_errorMessage.reset();
    emit errorMessageChanged();
    setRetryCount(0);
    setResumePosition(0);
    // Must precede setCurrentStream, whose signal also announces the archive property.
    m_archive = Archive{start, stop, std::move(title)};
    // The channel is moved from here, so the header fields below are read from m_currentStream.
    setCurrentStream(std::move(channel));
    if (!m_engine)
        co_return;
    // The archive is the channel's: it is asked for with the channel's header fields.
    auto opening = m_engine->open(url, headersFor(*m_currentStream));
    const bool opened = co_await opening;
    if (!self || session != m_playSession || m_shutDown || !opened)
        co_return;
    m_engine->setVolume(m_settings.defaultVolume * 100.0);
    emit this->opened();
}

QVariantMap PlaybackSession::archive() const
{
    if (!m_archive)
        return {};
    return {{QStringLiteral("title"), m_archive->title},
            {QStringLiteral("start"), m_archive->start},
            {QStringLiteral("stop"), m_archive->stop}};
}

// Seeks once the duration is known: at once if the engine has it, otherwise on durationChanged,
// for as long as durationWait allows. The seek follows resumeDelay later, and resumePosition then
// shows the place until resumeNotice has passed. All of it hangs on the session scope, so a newer
// entry is never moved to this one's place.
void PlaybackSession::resumeAt(qint64 position)
{
    QObject *scope = m_sessionScope.get();
    // Context of both the durationChanged connection and the timer that gives up, so deleting this
    // one object ends the two together.
    auto *watch = new QObject(scope);
    // Captures by value because it can run long after resumeAt has returned.
    const auto seekLater = [this, scope, position] {
        QTimer::singleShot(m_timings.resumeDelay, scope, [this, scope, position] {
            if (!m_engine)
                return;
            m_engine->seekAbsolute(double(position));
            setResumePosition(int(position));
            QTimer::singleShot(m_timings.resumeNotice, scope, [this] { setResumePosition(0); });
        });
    };
    // The file may already have told its duration by the time the open completes.
    if (m_engine->duration() >= 1) {
        delete watch;
        seekLater();
        return;
    }
    connect(m_engine, &PlayerEngine::durationChanged, watch, [this, watch, seekLater] {
        if (m_engine->duration() < 1)
            return;
        watch->deleteLater();
        // Needed besides deleteLater, which acts only when control returns to the event loop;
        // another durationChanged before that would schedule a second seek.
        disconnect(m_engine, nullptr, watch, nullptr);
        seekLater();
    });
    // A stream that never tells its duration is not resumed.
    QTimer::singleShot(m_timings.durationWait, watch, [watch] { delete watch; });
}

void PlaybackSession::autoSelectBestTracks()
{
    m_trackChoicesAtOpen = m_engine->trackChoices();
    QTimer::singleShot(m_timings.trackChoice, m_sessionScope.get(), [this] {
        if (!m_engine || !m_currentStream)
            return;
        // A track the user chose in the first seconds stands.
        if (m_engine->trackChoices() != m_trackChoicesAtOpen)
            return;
        const QVariantList tracks = m_engine->tracks();
        // A negative index means no track was picked, and the engine keeps the one it has.
        if (const int video = playback::_bestVideoTrack(tracks); video >= 0)
            m_engine->setTrack(QStringLiteral("video"), tracks[video].toMap().value(QStringLiteral("id")));
        if (const int sub = playback::_subtitleTrackFor(tracks, m_settings.language); sub >= 0)
            m_engine->setTrack(QStringLiteral("sub"), tracks[sub].toMap().value(QStringLiteral("id")));
    });
}

QCoro::Task<> PlaybackSession::stopPlayback()
{
    QPointer<PlaybackSession> self(this);
    // Ends the session first, so the progress timer cannot write the entry back after it has been
    // removed from the history below.
    endSession();

    if (m_currentStream && m_engine && !m_archive) {
        const QString id = m_currentStream->id;
        const auto position = qint64(m_engine->position());
        const auto duration = qint64(m_engine->duration());
        if (position > 0 && duration > 0) {
            try {
                // The same limit as for resuming: of 6000, a stop at 5700 removes the entry and a
                // stop at 3000 saves the place.
                if (double(position) / double(duration) >= finishedRatio) {
                    auto removing = m_db->removeFromHistory(id);
                    co_await removing;
                } else {
                    auto writing = m_db->updateWatchProgress(id, position, duration);
                    co_await writing;
                }
                if (!self)
                    co_return;
                auto reading = m_db->getHistory();
                const StreamList history = co_await reading;
                if (!self)
                    co_return;
                replaceHistory(history);
                emit userDataChanged(true);
            } catch (...) {
                qCWarning(lcPlayback) << "saving the place on stop failed:" << logging::currentError();
                // The place is lost for this once; stopping goes on.
            }
            if (!self)
                co_return;
        }
        auto stopping = m_engine->stop();
        co_await stopping;
        if (!self)
            co_return;
    }
    setCurrentStream(std::nullopt);
}

QCoro::Task<> PlaybackSession::stopEngine()
{
    QPointer<PlaybackSession> self(this);
    endSession();
    if (m_engine) {
        auto stopping = m_engine->stop();
        co_await stopping;
    }
    if (!self)
        co_return;
    // Clearing the entry also resets m_archive, so this leaves an archive programme as well.
    setCurrentStream(std::nullopt);
}

void PlaybackSession::pauseInBackground()
{
    if (m_engine && m_currentStream)
        m_engine->setPaused(true);
}

void PlaybackSession::shutDown()
{
    // Set before the session ends and never reset: an engine event arriving later can then no
    // longer start the retry timer that endSession has just stopped.
    m_shutDown = true;
    endSession();
}

void PlaybackSession::togglePlayPause()
{
    if (m_engine)
        m_engine->cyclePause();
}

void PlaybackSession::seekRelative(int seconds)
{
    if (m_engine)
        m_engine->seekAbsolute(m_engine->position() + seconds);
}

void PlaybackSession::seekTo(double seconds)
{
    if (m_engine)
        m_engine->seekAbsolute(seconds);
}

void PlaybackSession::setEpisodeList(const QVariantList &episodes, int index, const QString &name,
                                     const QString &icon, const QString &category)
{
    QVariantList list;
    list.reserve(episodes.size());
    // An element that is not a map becomes an empty one instead of being skipped, so index still
    // points at the same episode.
    for (const QVariant &episode : episodes)
        list.append(episode.toMap());
    m_episodeList = list;
    m_episodeIndex = index;
    m_seriesName = name;
    m_seriesIcon = icon;
    m_seriesCategory = category;
    // Emitted once, after all five fields are set, because their properties share this signal and
    // must be read as one consistent set.
    emit episodesChanged();
}

QCoro::Task<> PlaybackSession::playNextEpisode()
{
    // Of three episodes, index 1 moves on to 2, while 2 is the last and does nothing. An empty
    // list gives a size minus one of -1, so any index stops here, as does the initial -1.
    if (m_episodeIndex < 0 || m_episodeIndex >= m_episodeList.size() - 1 || !m_server)
        co_return;
    // The index moves before the episode opens, so it stays on the new episode even if the open
    // fails.
    ++m_episodeIndex;
    emit episodesChanged();
    const auto entry = playback::_episodeEntry(m_episodeList, m_episodeIndex, *m_server, m_seriesName,
                                               m_seriesIcon, m_seriesCategory);
    auto playing = playStream(*entry);
    co_await playing;
}
