// Playback operations of the state holder: opening entries, resume, progress, automatic track
// choice, stopping, reconnection of live channels and the episode list.
#include "app_provider.h"

#include "catalogue_ids.h"
#include "xtream_json.h"

#include <QTimer>

#include <cmath>

namespace {

// Starts a task nobody waits for; the coroutine keeps itself alive until it ends.
void startDetached(QCoro::Task<> &&task)
{
    Q_UNUSED(task);
}

bool isLive(const StreamModel &entry)
{
    return entry.streamType == QLatin1String("live");
}

QString lowerTrimmed(const QVariant &value)
{
    // A missing value gives an empty string, which matches none of the language codes.
    return value.toString().trimmed().toLower();
}

// A record value that is present: the key exists and holds something.
bool present(const QVariantMap &record, const QString &key)
{
    const auto it = record.constFind(key);
    return it != record.cend() && it->isValid() && !it->isNull();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pure rules

QString AppProvider::_liveUrl(const QString &url, const QString &format)
{
    if (url.isEmpty())
        return url;
    // Only the ending is swapped, cut at its own length: with m3u8 wanted, "a/12.ts" becomes
    // "a/12.m3u8". An address that ends in anything else, a query string for instance, is returned
    // unchanged.
    if (format == QLatin1String("m3u8") && url.endsWith(QLatin1String(".ts")))
        return url.left(url.size() - 3) + QStringLiteral(".m3u8");
    if (format == QLatin1String("ts") && url.endsWith(QLatin1String(".m3u8")))
        return url.left(url.size() - 5) + QStringLiteral(".ts");
    return url;
}

int AppProvider::_bestVideoTrack(const QVariantList &tracks)
{
    // The result is an index into the whole track list, audio and subtitles included, not a place
    // among the video tracks.
    int videoCount = 0;
    int best = -1;
    // Starts below zero so that a track without a known size, whose area is 0, can still become
    // the best.
    qint64 bestArea = -1;
    for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap track = tracks[i].toMap();
        if (track.value(QStringLiteral("type")) != QLatin1String("video"))
            continue;
        ++videoCount;
        const qint64 area = qint64(track.value(QStringLiteral("width")).toInt())
                            * track.value(QStringLiteral("height")).toInt();
        // Strictly larger, so the first of equals stays: 1280x720 (921600) gives way to 1920x1080
        // (2073600), and a second 1920x1080 changes nothing.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    // With one video track or none there is nothing to choose, and -1 leaves the engine's
    // selection alone.
    return videoCount > 1 ? best : -1;
}

int AppProvider::_subtitleTrackFor(const QVariantList &tracks, const QString &language)
{
    static const QStringList arabic{QStringLiteral("ar"), QStringLiteral("ara"), QStringLiteral("arabic")};
    static const QStringList english{QStringLiteral("en"), QStringLiteral("eng"), QStringLiteral("english")};
    // Any language other than "ar" falls back to the English codes.
    const QStringList &codes = language == QLatin1String("ar") ? arabic : english;
    for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap track = tracks[i].toMap();
        if (track.value(QStringLiteral("type")) != QLatin1String("sub"))
            continue;
        const QString lang = lowerTrimmed(track.value(QStringLiteral("lang")));
        const QString title = lowerTrimmed(track.value(QStringLiteral("title")));
        for (const QString &code : codes) {
            // The prefix test takes in longer tags such as "en-us", and the title can identify a
            // track that has no language tag. The first matching track in list order wins,
            // whichever code matched.
            if (lang == code || lang.startsWith(code) || title.contains(code))
                return i;
        }
    }
    return -1;
}

std::optional<StreamModel> AppProvider::_episodeEntry(const QVariantList &episodes, int index,
                                                      const ServerProfile &server,
                                                      const QString &seriesName,
                                                      const QString &seriesIcon,
                                                      const QString &seriesCategory)
{
    // An index outside the list gives no entry instead of a read past the end.
    if (index < 0 || index >= episodes.size())
        return std::nullopt;
    const QVariantMap record = episodes[index].toMap();
    const QString id = record.value(QStringLiteral("id")).toString();
    // Without an episode number the place in the list stands in, counted from 1: index 4 becomes
    // "5". The fallback title below is built from the same number.
    const QString number = present(record, QStringLiteral("episode_num"))
                               ? record.value(QStringLiteral("episode_num")).toString()
                               : QString::number(index + 1);
    const QString title = present(record, QStringLiteral("title"))
                              ? record.value(QStringLiteral("title")).toString()
                              : QStringLiteral("الحلقة ") + number;
    // An empty extension would address nothing; it counts as absent.
    QString extension = record.value(QStringLiteral("container_extension")).toString();
    if (extension.isEmpty())
        extension = QStringLiteral("mp4");
    // Account values and the server's ids are encoded so none of them can change the URL's shape.
    const xtream::Account account(server.host, server.username, server.password);
    StreamModel entry;
    // Episode numbers overlap channel numbers: the catalogue keeps the episode apart.
    entry.id = qualifiedEpisodeId(id);
    entry.name = seriesName + QStringLiteral(" - ") + title;
    // The address is built from the bare id, while entry.id above keeps the qualified one for the
    // catalogue.
    entry.url = account.playbackPrefix(u"series") + xtream::Account::encode(bareXtreamId(id))
                + QLatin1Char('.') + xtream::Account::encode(extension);
    entry.streamType = QStringLiteral("series");
    entry.categoryName = seriesCategory;
    entry.iconUrl = seriesIcon;
    return entry;
}

// ---------------------------------------------------------------------------------------------
// Engine events

void AppProvider::_attachPlaybackHandlers()
{
    // Created before the player is checked, because other methods use the retry timer without
    // testing it for null.
    m_retryTimer = std::make_unique<QTimer>();
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer.get(), &QTimer::timeout, this, [this] {
        if (m_currentStream)
            startDetached(_retryStream());
    });
    if (!m_player)
        return;
    connect(m_player.get(), &MpvPlayer::error, this, &AppProvider::_onEngineError);
    connect(m_player.get(), &MpvPlayer::completed, this, &AppProvider::_onEngineCompleted);
}

void AppProvider::_scheduleRetry(int delayMs)
{
    // One failure may be reported more than once (log lines and the end of the file); the
    // reconnection it asks for is one attempt.
    if (!m_retryTimer->isActive())
        m_retryTimer->start(delayMs);
}

void AppProvider::_onEngineError(const QString &message)
{
    m_errorMessage = QStringLiteral("خطأ في التشغيل: ") + message;
    notify();
    // Only a live channel is reopened by itself; for a movie or episode the message is shown and
    // nothing is scheduled.
    if (m_currentStream && isLive(*m_currentStream))
        _scheduleRetry(retryAfterErrorMs);
}

void AppProvider::_onEngineCompleted(bool eof)
{
    // Only a real end of file counts; playback that ended in another way changes nothing here.
    if (!eof || !m_currentStream)
        return;
    if (isLive(*m_currentStream)) {
        _scheduleRetry(retryAfterEndMs);
        return;
    }
    // A movie or episode watched to its end leaves the history.
    const QString id = m_currentStream->id;
    // The coroutine gets the pointer and the id as parameters, so its frame keeps its own copies
    // after this method returns. Nobody awaits it, so it handles its exceptions itself.
    startDetached([](DatabaseService *db, QString id) -> QCoro::Task<> {
        try {
            auto removing = db->removeFromHistory(id);
            co_await removing;
        } catch (...) {
        }
    }(m_db, id));
    // The user-data upload (pushOne) hooks in here once the sync service exists.
    StreamList rows = m_history->rows();
    // The row leaves the list at once, without waiting for the database.
    rows.removeIf([&id](const StreamModel &s) { return s.id == id; });
    m_history->replace(rows);
    notify();
}

QCoro::Task<> AppProvider::_retryStream()
{
    // The call after the last allowed try only resets the count, so a later failure starts again
    // at 1.
    if (!m_currentStream || m_retryCount >= maxRetries) {
        m_retryCount = 0;
        co_return;
    }
    QPointer<AppProvider> self(this);
    // playStream() and stopPlayback() raise this number. If it differs after the wait, the result
    // belongs to playback that has since been replaced or stopped.
    const quint64 session = m_playSession;
    ++m_retryCount;
    m_errorMessage = QStringLiteral("إعادة الاتصال... (%1/%2)").arg(m_retryCount).arg(maxRetries);
    notify();
    // The stored address, as the playlist gave it.
    auto opening = m_player->open(m_currentStream->url);
    const bool ok = co_await opening;
    // A failed open keeps the message and the count, so the next scheduled retry carries on from
    // there.
    if (!self || session != m_playSession || !ok)
        co_return;
    m_errorMessage.reset();
    m_retryCount = 0;
    notify();
}

// ---------------------------------------------------------------------------------------------
// Operations

QCoro::Task<> AppProvider::playStream(StreamModel entry)
{
    QPointer<AppProvider> self(this);
    // A new number makes an older open or retry that is still waiting give up at its next check.
    const quint64 session = ++m_playSession;
    // Whatever belonged to the entry played before stops here.
    m_sessionScope = std::make_unique<QObject>();
    // The retry timer is not a child of the session scope, so replacing the scope does not stop
    // it.
    m_retryTimer->stop();
    // Tested after the waits below. The order matters: the session number is a member and can be
    // read only while the object lives.
    const auto replaced = [&] { return !self || session != m_playSession; };

    // Set before the first wait, so the views show the new entry while it is still being opened.
    m_currentStream = entry;
    m_errorMessage.reset();
    m_retryCount = 0;
    m_resumePosition = 0;
    notify();

    const bool live = isLive(entry);
    // The format setting applies to live channels only. The converted address is used for this
    // open, while the entry keeps the address it came with.
    const QString url = live ? _liveUrl(entry.url, m_settings.liveStreamFormat) : entry.url;

    // Playback does not depend on this save; if it fails, the entry is opened all the same.
    try {
        auto saving = m_db->saveStream(entry);
        co_await saving;
    } catch (...) {
    }
    if (replaced())
        co_return;

    // Both stay 0 for a live channel, when resuming is switched off or when the read fails, and
    // that rules out a resume below.
    qint64 position = 0;
    qint64 duration = 0;
    if (!live && m_settings.resumePlayback) {
        try {
            auto reading = m_db->getWatchProgress(entry.id);
            const QVariantMap progress = co_await reading;
            position = progress.value(QStringLiteral("position")).toLongLong();
            duration = progress.value(QStringLiteral("duration")).toLongLong();
        } catch (...) {
        }
        if (replaced())
            co_return;
    }

    auto opening = m_player->open(url);
    const bool opened = co_await opening;
    if (replaced() || !opened)
        co_return;
    // The setting is scaled by 100 for the player: 0.8 becomes 80.
    m_player->setVolume(m_settings.defaultVolume * 100.0);
    notify();

    if (!live) {
        _autoSelectBestTracks();
        // A place in the first 10 seconds or from 95% onwards starts from the beginning. Of 1000
        // seconds, 600 (0.6) is resumed, while 8 and 960 (0.96) are not. The duration is tested
        // first so that the division never meets a zero.
        if (position > 10 && duration > 0 && double(position) / double(duration) < 0.95)
            _resumeAt(position);
        _startProgressTracking(entry.id);
    }

    // Done for live channels too, with 0 for both values. The history is read only after this
    // write has finished, so the list reflects it.
    auto writing = m_db->updateWatchProgress(entry.id, position, duration);
    co_await writing;
    if (replaced())
        co_return;
    auto reading = m_db->getHistory();
    const StreamList history = co_await reading;
    // Only the object's life matters here: the history is worth showing even if another entry has
    // started meanwhile.
    if (!self)
        co_return;
    m_history->replace(history);
    notify();
}

void AppProvider::_resumeAt(qint64 position)
{
    // The watcher and the timers below depend on the session scope. When playStream() replaces it
    // or stopPlayback() destroys it, a pending seek is dropped and cannot hit the next entry.
    QObject *scope = m_sessionScope.get();
    auto *watch = new QObject(scope);
    // Seeks half a second after the duration is known, then publishes the resumed place for 5
    // seconds and sets it back to 0.
    const auto seekLater = [this, scope, position] {
        QTimer::singleShot(500, scope, [this, scope, position] {
            if (!m_player)
                return;
            m_player->seekAbsolute(double(position));
            m_resumePosition = int(position);
            notify();
            QTimer::singleShot(5000, scope, [this] {
                m_resumePosition = 0;
                notify();
            });
        });
    };
    // The file may already have told its duration by the time the open completes.
    if (m_player->duration() >= 1) {
        delete watch;
        seekLater();
        return;
    }
    connect(m_player.get(), &MpvPlayer::durationChanged, watch, [this, watch, seekLater] {
        if (m_player->duration() < 1)
            return;
        // deleteLater, because watch is the context of the slot now running. The disconnect keeps
        // another durationChanged from starting a second seek before the deletion happens.
        watch->deleteLater();
        disconnect(m_player.get(), nullptr, watch, nullptr);
        seekLater();
    });
    // A stream that never tells its duration is not resumed.
    QTimer::singleShot(10000, watch, [watch] { delete watch; });
}

void AppProvider::_startProgressTracking(const QString &id)
{
    if (m_progressTimer)
        m_progressTimer->stop();
    // The timer's handler holds the id by value, so each entry needs a new timer; replacing the
    // old one ends the tracking of the entry before.
    m_progressTimer = std::make_unique<QTimer>();
    m_progressTimer->setInterval(5000);
    connect(m_progressTimer.get(), &QTimer::timeout, this, [this, id] {
        if (!m_player)
            return;
        // Cut to whole seconds: a position or duration below 1 becomes 0, and nothing is written
        // for it.
        const auto position = qint64(m_player->position());
        const auto duration = qint64(m_player->duration());
        if (position > 0 && duration > 0)
            startDetached(m_db->updateWatchProgress(id, position, duration));
    });
    m_progressTimer->start();
}

void AppProvider::_autoSelectBestTracks()
{
    // Kept for comparison when the timer below fires; a different value then means a track was
    // chosen in between.
    m_trackChoicesAtOpen = m_player->trackChoices();
    // With the session scope as context, the choice is cancelled when another entry starts or
    // playback stops.
    QTimer::singleShot(3000, m_sessionScope.get(), [this] {
        if (!m_player || !m_currentStream)
            return;
        // A track the user chose in the first seconds stands.
        if (m_player->trackChoices() != m_trackChoicesAtOpen)
            return;
        const QVariantList tracks = m_player->tracks();
        // The helpers return a place in the list, but setTrack() takes the track's own id, so it
        // is looked up here. With -1 the current selection stays.
        if (const int video = _bestVideoTrack(tracks); video >= 0)
            m_player->setTrack(QStringLiteral("video"), tracks[video].toMap().value(QStringLiteral("id")));
        if (const int sub = _subtitleTrackFor(tracks, m_settings.language); sub >= 0)
            m_player->setTrack(QStringLiteral("sub"), tracks[sub].toMap().value(QStringLiteral("id")));
    });
}

QCoro::Task<> AppProvider::stopPlayback()
{
    QPointer<AppProvider> self(this);
    // The session ends before the first wait: an open still under way gives up when it returns,
    // and resetting the scope drops a pending seek or track choice.
    ++m_playSession;
    m_sessionScope.reset();
    m_retryTimer->stop();
    if (m_progressTimer)
        m_progressTimer->stop();

    if (m_currentStream && m_player) {
        const QString id = m_currentStream->id;
        // Read before stop() is called below, while the player still has the file's place.
        const auto position = qint64(m_player->position());
        const auto duration = qint64(m_player->duration());
        if (position > 0 && duration > 0) {
            try {
                // From 95% on the entry counts as watched and leaves the history: 5760 of 6000
                // seconds (0.96) is removed, 5400 (0.9) is stored. playStream() resumes only below
                // the same bound.
                if (double(position) / double(duration) >= 0.95) {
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
                m_history->replace(history);
                // The immediate user-data upload (pushNow) hooks in here once the sync service exists.
            } catch (...) {
            }
            // A database failure also ends up here, past the checks inside the try block, so the
            // owner is tested again before the player is used.
            if (!self)
                co_return;
        }
        auto stopping = m_player->stop();
        co_await stopping;
        if (!self)
            co_return;
    }
    m_currentStream.reset();
    notify();
}

void AppProvider::_pauseInBackground(AppLifecycleState state)
{
    // Only the paused state acts, and only with an entry open. This method never resumes playback.
    if (state == AppLifecycleState::paused && m_player && m_currentStream)
        m_player->setPaused(true);
}

void AppProvider::togglePlayPause()
{
    if (m_player)
        m_player->cyclePause();
    notify();
}

void AppProvider::seekRelative(int seconds)
{
    // A negative value goes back: -10 at second 95 seeks to 85.
    if (m_player)
        m_player->seekAbsolute(m_player->position() + seconds);
}

void AppProvider::seekTo(double seconds)
{
    if (m_player)
        m_player->seekAbsolute(seconds);
}

void AppProvider::setEpisodeList(const QVariantList &episodes, int index, const QString &name,
                                 const QString &icon, const QString &category)
{
    QVariantList list;
    list.reserve(episodes.size());
    // Each episode is stored as a map, the form _episodeEntry() reads. A value that is not a map
    // becomes an empty one and keeps its place, so the index still fits.
    for (const QVariant &episode : episodes)
        list.append(episode.toMap());
    m_episodeList = list;
    // Stored unchecked; playNextEpisode() tests the range before using it.
    m_episodeIndex = index;
    m_seriesName = name;
    m_seriesIcon = icon;
    m_seriesCategory = category;
}

QCoro::Task<> AppProvider::playNextEpisode()
{
    // The last episode has no successor: with 10 episodes, index 8 moves on to 9, and 9 returns
    // here. An empty list returns too, since its size less one is -1.
    if (m_episodeIndex < 0 || m_episodeIndex >= m_episodeList.size() - 1 || !m_activeServer)
        co_return;
    ++m_episodeIndex;
    const auto entry = _episodeEntry(m_episodeList, m_episodeIndex, *m_activeServer, m_seriesName,
                                     m_seriesIcon, m_seriesCategory);
    // The check above keeps the raised index inside the list, so _episodeEntry() has returned an
    // entry and it can be dereferenced.
    auto playing = playStream(*entry);
    co_await playing;
}

QCoro::QmlTask AppProvider::updateSubtitleStyleQml(double size, const QString &color,
                                                   const QString &background)
{
    // The change is made on a copy that carries all the other settings along; m_settings itself is
    // left to updateSettings().
    AppSettings changed = m_settings;
    changed.subtitleSize = size;
    changed.subtitleColor = color;
    changed.subtitleBackground = background;
    return updateSettings(changed);
}
