// One file for the media engine: every mpv property, command and event the player uses is mapped
// here, so the rest of the program never sees the C interface.

#include "mpv_player.h"

#include "logging.h"
#include "mpv_names.h"
#include "one_shot.h"
#include "stream_headers.h"

#include <QRegularExpression>
#include <QUrl>

#include <mpv/client.h>

#include <clocale>
#include <cstring>
#include <list>

namespace zavora::player {

struct PendingLoad {
    QString url;
    QString httpHeaders;
    int64_t entryId = -1; // known once loadfile answers
    uint64_t epoch = 0;   // the render context's epoch when loadfile was sent
    int attempt = 0;      // loadfile sent this many times; only the last one's reply counts
    OneShot<bool> done;
};

} // namespace zavora::player

using zavora::player::OneShot;
using zavora::player::PendingLoad;

namespace {

// Observed properties are told apart by these ids; command replies count from 1000.
enum Observed : uint64_t {
    ObsTimePos = 1,
    ObsDuration,
    ObsPause,
    ObsEofReached,
    ObsTrackList,
    ObsVolume,
    ObsIdleActive,
};

QVariant nodeToVariant(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qlonglong(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(nodeToVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), nodeToVariant(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

// Builds an mpv_node from a QVariant and keeps the storage alive for the duration of one call.
class NodeBuilder {
public:
    explicit NodeBuilder(const QVariant &value) { build(m_root, value); }
    mpv_node *node() { return &m_root; }

private:
    void build(mpv_node &out, const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Bool:
            out.format = MPV_FORMAT_FLAG;
            out.u.flag = value.toBool() ? 1 : 0;
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            out.format = MPV_FORMAT_INT64;
            out.u.int64 = value.toLongLong();
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            out.format = MPV_FORMAT_DOUBLE;
            out.u.double_ = value.toDouble();
            return;
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const QVariantList items = value.toList();
            auto &values = m_values.emplace_back(items.size());
            for (int i = 0; i < items.size(); ++i)
                build(values[i], items[i]);
            auto &list = m_lists.emplace_back();
            list.num = int(values.size());
            list.values = values.data();
            list.keys = nullptr;
            out.format = MPV_FORMAT_NODE_ARRAY;
            out.u.list = &list;
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap items = value.toMap();
            auto &values = m_values.emplace_back(items.size());
            auto &keys = m_keys.emplace_back();
            int i = 0;
            for (auto it = items.begin(); it != items.end(); ++it, ++i) {
                keys.push_back(m_strings.emplace_back(it.key().toUtf8()).data());
                build(values[i], it.value());
            }
            auto &list = m_lists.emplace_back();
            list.num = int(values.size());
            list.values = values.data();
            list.keys = keys.data();
            out.format = MPV_FORMAT_NODE_MAP;
            out.u.list = &list;
            return;
        }
        default:
            out.format = MPV_FORMAT_STRING;
            out.u.string = m_strings.emplace_back(value.toString().toUtf8()).data();
            return;
        }
    }

    mpv_node m_root{};
    std::list<QByteArray> m_strings;
    std::list<std::vector<mpv_node>> m_values;
    std::list<std::vector<char *>> m_keys;
    std::list<mpv_node_list> m_lists;
};

QVariantList tracksFromNode(const mpv_node &node)
{
    QVariantList tracks;
    const QVariantList raw = nodeToVariant(node).toList();
    for (const QVariant &item : raw) {
        const QVariantMap in = item.toMap();
        QVariantMap track;
        track.insert(QStringLiteral("id"), in.value(QLatin1String(mpvname::TrackId)).toInt());
        const QString type = in.value(QLatin1String(mpvname::TrackType)).toString();
        track.insert(QStringLiteral("type"), type);
        track.insert(QStringLiteral("title"), in.value(QLatin1String(mpvname::TrackTitle)).toString());
        track.insert(QStringLiteral("lang"), in.value(QLatin1String(mpvname::TrackLang)).toString());
        track.insert(QStringLiteral("codec"), in.value(QLatin1String(mpvname::TrackCodec)).toString());
        track.insert(QStringLiteral("selected"), in.value(QLatin1String(mpvname::TrackSelected)).toBool());
        if (type == QLatin1String("video")) {
            track.insert(QStringLiteral("width"), in.value(QLatin1String(mpvname::TrackWidth)).toInt());
            track.insert(QStringLiteral("height"), in.value(QLatin1String(mpvname::TrackHeight)).toInt());
        }
        tracks.append(track);
    }
    return tracks;
}

// Stream addresses often carry account names and passwords in their path; messages keep the host only.
QString redactUrls(QString text)
{
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s'"]+)"));
    QString out;
    qsizetype last = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        const QUrl parsed(match.captured());
        out += parsed.scheme() + QStringLiteral("://") + parsed.host() + QStringLiteral("/…");
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

QByteArray seconds(double value)
{
    return QByteArray::number(value, 'f', 3);
}

} // namespace

MpvPlayer::Options MpvPlayer::Options::fromEnvironment()
{
    Options options;
    const QString vo = qEnvironmentVariable("ZAVORA_MPV_VO");
    if (!vo.isEmpty())
        options.videoOutput = vo;
    options.audioOutput = qEnvironmentVariable("ZAVORA_MPV_AO");
    return options;
}

void MpvPlayer::initializeEngine()
{
    // libmpv refuses to start under a locale whose decimal separator is not a point.
    std::setlocale(LC_NUMERIC, "C");
}

MpvPlayer::MpvPlayer(QObject *parent)
    : MpvPlayer(Options::fromEnvironment(), parent)
{
}

MpvPlayer::MpvPlayer(const Options &options, QObject *parent)
    : PlayerEngine(parent)
{
    if (const char *numeric = std::setlocale(LC_NUMERIC, nullptr); !numeric || std::strcmp(numeric, "C") != 0)
        initializeEngine();
    adopt(options, createCore(options));
}

MpvPlayer::MpvPlayer(const Options &options, std::future<mpv_handle *> core, QObject *parent)
    : PlayerEngine(parent)
{
    adopt(options, core.get());
}

std::future<mpv_handle *> MpvPlayer::prepareCore(const Options &options)
{
    return std::async(std::launch::async, [options] { return createCore(options); });
}

mpv_handle *MpvPlayer::createCore(const Options &options)
{
    mpv_handle *raw = mpv_create();
    if (!raw) {
        qCWarning(lcPlayer) << "mpv_create failed";
        return nullptr;
    }
    const auto set = [raw](const char *name, const QString &value) {
        if (mpv_set_option_string(raw, name, value.toUtf8().constData()) < 0)
            qCWarning(lcPlayer) << "option refused:" << name << logging::redacted(value);
    };
    set(mpvname::OptVo, options.videoOutput);
    if (!options.audioOutput.isEmpty())
        set(mpvname::OptAo, options.audioOutput);
    set(mpvname::OptTerminal, QStringLiteral("no"));
    set(mpvname::OptInputDefaultBindings, QStringLiteral("no"));
    set(mpvname::OptOsc, QStringLiteral("no"));
    set(mpvname::OptYtdl, QStringLiteral("no"));
    set(mpvname::OptKeepOpen, QStringLiteral("no"));
    set(mpvname::OptIdle, QStringLiteral("yes"));
    if (options.untimed) {
        set(mpvname::OptUntimed, QStringLiteral("yes"));
        set(mpvname::OptAoNullUntimed, QStringLiteral("yes"));
    }
    if (mpv_initialize(raw) < 0) {
        qCWarning(lcPlayer) << "mpv_initialize failed";
        mpv_terminate_destroy(raw);
        return nullptr;
    }
    return raw;
}

void MpvPlayer::adopt(const Options &options, mpv_handle *raw)
{
    m_needsRenderContext = options.videoOutput == QLatin1String("libmpv");
    if (!raw)
        return;
    // Whoever holds the last reference (this object or the render resources) destroys the core.
    m_handle = std::shared_ptr<mpv_handle>(raw, [](mpv_handle *h) { mpv_terminate_destroy(h); });

    mpv_request_log_messages(raw, mpvname::LogLevelError);
    mpv_observe_property(raw, ObsTimePos, mpvname::TimePos, MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, ObsDuration, mpvname::Duration, MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, ObsPause, mpvname::Pause, MPV_FORMAT_FLAG);
    mpv_observe_property(raw, ObsEofReached, mpvname::EofReached, MPV_FORMAT_FLAG);
    mpv_observe_property(raw, ObsTrackList, mpvname::TrackList, MPV_FORMAT_NODE);
    mpv_observe_property(raw, ObsVolume, mpvname::Volume, MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, ObsIdleActive, "idle-active", MPV_FORMAT_FLAG);

    // Runs on an mpv thread: only schedule a drain on ours, once until it has run.
    mpv_set_wakeup_callback(
        raw,
        [](void *self) {
            auto *player = static_cast<MpvPlayer *>(self);
            if (!player->m_drainPosted.exchange(true))
                QMetaObject::invokeMethod(player, &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
}

MpvPlayer::~MpvPlayer()
{
    if (!m_handle)
        return;
    // After this returns mpv never calls back into this object.
    mpv_set_wakeup_callback(m_handle.get(), nullptr, nullptr);
    // The render resources may keep the core alive a little longer; it must not keep playing.
    const char *stop[] = {mpvname::CmdStop, nullptr};
    mpv_command_async(m_handle.get(), 0, stop);
    for (const auto &load : std::exchange(m_loads, {}))
        load->done.resolve(false);
    if (m_queuedLoad)
        m_queuedLoad->done.resolve(false);
    for (const auto &waiter : std::exchange(m_idleWaiters, {}))
        waiter->resolve(true);
}

QCoro::Task<bool> MpvPlayer::open(QString url, QString httpHeaders)
{
    if (!m_handle || url.trimmed().isEmpty()) {
        reportError(m_handle ? tr("No address to open") : tr("The player engine is not available"));
        co_return false;
    }
    // Header values are secrets (cookies, tokens): only their names and sizes are logged.
    qCDebug(lcPlayer).noquote() << "open" << logging::redacted(url) << stream_headers::masked(httpHeaders);
    auto load = std::make_shared<PendingLoad>();
    load->url = url;
    load->httpHeaders = std::move(httpHeaders);
    // Only the newest request waits for a render context; an older queued one is abandoned.
    if (m_queuedLoad)
        finishLoad(std::exchange(m_queuedLoad, {}), false);
    m_request = load;
    issueWhenDrawable(load);
    const bool ok = co_await load->done;
    co_return ok;
}

uint64_t MpvPlayer::renderEpoch() const
{
    return m_renderEpoch ? m_renderEpoch() : 0;
}

bool MpvPlayer::contextLive() const
{
    if (!m_needsRenderContext)
        return true;
    // The epoch is read straight from the render side; the notification may still be on its way.
    return m_renderEpoch ? (renderEpoch() & 1) != 0 : m_renderContextReady;
}

bool MpvPlayer::lostContext(const std::shared_ptr<PendingLoad> &load) const
{
    return m_needsRenderContext && m_renderEpoch && load->attempt > 0 && load->epoch != renderEpoch();
}

void MpvPlayer::abandonEntry(int64_t entry)
{
    m_abandonedEntries.insert(entry);
    // An entry may have ended before it was abandoned; keep only the recent ones.
    while (m_abandonedEntries.size() > 16)
        m_abandonedEntries.erase(m_abandonedEntries.begin());
}

void MpvPlayer::issueWhenDrawable(const std::shared_ptr<PendingLoad> &load)
{
    // Without a context mpv ends the file at once with "No render context set".
    if (contextLive())
        startLoad(load);
    else
        m_queuedLoad = load;
}

void MpvPlayer::startLoad(const std::shared_ptr<PendingLoad> &load)
{
    // "replace" drops an entry that has not started yet without any event: settle it here.
    for (const auto &older : std::exchange(m_loads, {})) {
        if (older != load)
            older->done.resolve(false);
    }
    m_loads.push_back(load);
    if (load->entryId >= 0) {
        // Sent again: what the earlier entry reports no longer concerns the caller.
        abandonEntry(std::exchange(load->entryId, -1));
    }
    load->epoch = renderEpoch();
    const int attempt = ++load->attempt;
    const auto onReply = [this, load, attempt](int status, const mpv_node *result) {
        if (attempt != load->attempt) {
            // Superseded by sending the load again; its entry is of no interest.
            const QVariantMap map = result ? nodeToVariant(*result).toMap() : QVariantMap();
            const int64_t entry = map.value(QLatin1String(mpvname::ResultPlaylistEntryId), -1).toLongLong();
            if (status >= 0 && entry >= 0)
                abandonEntry(entry);
            return;
        }
        if (status < 0) {
            reportError(tr("Cannot open the stream: %1").arg(QString::fromUtf8(mpv_error_string(status))));
            finishLoad(load, false);
            return;
        }
        const QVariantMap map = result ? nodeToVariant(*result).toMap() : QVariantMap();
        load->entryId = map.value(QLatin1String(mpvname::ResultPlaylistEntryId), -1).toLongLong();
        if (const auto it = m_earlyOutcomes.find(load->entryId); it != m_earlyOutcomes.end()) {
            const bool ok = it->second;
            m_earlyOutcomes.erase(it);
            finishLoad(load, ok);
        }
    };
    // Per-file options: they hold for this file only, so one channel's header fields never
    // reach the next one's requests.
    QVariantMap options = stream_headers::engineOptions(load->httpHeaders);
    // A file that had played goes on where it was when it knows its length (not a live stream).
    if (attempt > 1 && load->done.resolved() && m_duration > 0 && m_position > 0)
        options.insert(QString::fromLatin1(mpvname::OptStart), QString::fromLatin1(seconds(m_position)));
    QVariantList args{QString::fromLatin1(mpvname::CmdLoadfile), load->url, QString::fromLatin1(mpvname::ArgReplace)};
    if (!options.isEmpty())
        args.append(options);
    commandNode(args, onReply);
}

void MpvPlayer::settleLoad(int64_t entryId, bool ok)
{
    for (const auto &load : m_loads) {
        if (load->entryId == entryId) {
            finishLoad(load, ok);
            return;
        }
    }
    const bool awaitingReply = std::any_of(m_loads.begin(), m_loads.end(),
                                           [](const auto &load) { return load->entryId < 0; });
    if (awaitingReply) {
        if (m_earlyOutcomes.size() > 16)
            m_earlyOutcomes.erase(m_earlyOutcomes.begin());
        m_earlyOutcomes.emplace(entryId, ok);
    }
}

void MpvPlayer::finishLoad(const std::shared_ptr<PendingLoad> &load, bool ok)
{
    std::erase(m_loads, load);
    if (!ok)
        qCDebug(lcPlayer).noquote() << "open failed:" << logging::redacted(load->url);
    load->done.resolve(ok);
}

QCoro::Task<> MpvPlayer::stop()
{
    m_request.reset();
    if (m_queuedLoad)
        finishLoad(std::exchange(m_queuedLoad, {}), false);
    if (!m_handle)
        co_return;
    auto replied = std::make_shared<OneShot<bool>>();
    command({mpvname::CmdStop}, [replied](int, const mpv_node *) { replied->resolve(true); });
    co_await *replied;
    if (!m_idle) {
        auto idle = std::make_shared<OneShot<bool>>();
        m_idleWaiters.push_back(idle);
        co_await *idle;
    }
    for (const auto &load : std::exchange(m_loads, {}))
        load->done.resolve(false);
}

void MpvPlayer::setVolume(double volume)
{
    setEngineProperty(QString::fromLatin1(mpvname::Volume), std::clamp(volume, 0.0, 100.0));
}

void MpvPlayer::seekAbsolute(double position)
{
    command({mpvname::CmdSeek, seconds(position), mpvname::ArgAbsolute});
}

void MpvPlayer::seekRelative(double offset)
{
    command({mpvname::CmdSeek, seconds(offset), mpvname::ArgRelative});
}

void MpvPlayer::cyclePause()
{
    command({mpvname::CmdCycle, mpvname::Pause});
}

void MpvPlayer::setPaused(bool paused)
{
    setEngineProperty(QString::fromLatin1(mpvname::Pause), paused);
}

void MpvPlayer::setTrack(const QString &type, const QVariant &id)
{
    const char *property = type == QLatin1String("video")   ? mpvname::Vid
                           : type == QLatin1String("audio") ? mpvname::Aid
                           : type == QLatin1String("sub")   ? mpvname::Sid
                                                            : nullptr;
    if (!property) {
        qCWarning(lcPlayer) << "unknown track type" << type;
        return;
    }
    ++m_trackChoices;
    // mpv takes a track id as a number, "no" and "auto" as text.
    bool isNumber = false;
    const qlonglong number = id.toString().toLongLong(&isNumber);
    setEngineProperty(QString::fromLatin1(property), isNumber ? QVariant(number) : QVariant(id.toString()));
}

void MpvPlayer::setHwdec(const QString &mode)
{
    setEngineProperty(QString::fromLatin1(mpvname::Hwdec), mode);
}

void MpvPlayer::setEngineProperty(const QString &name, const QVariant &value)
{
    if (!m_handle)
        return;
    NodeBuilder node(value);
    const QByteArray key = name.toUtf8();
    const uint64_t id = addReply([key](int status, const mpv_node *) {
        if (status < 0)
            qCWarning(lcPlayer) << "setting" << key << "failed:" << mpv_error_string(status);
    });
    // mpv copies the value before returning.
    if (const int status = mpv_set_property_async(m_handle.get(), id, key.constData(), MPV_FORMAT_NODE, node.node());
        status < 0) {
        m_replies.erase(id);
        qCWarning(lcPlayer) << "setting" << key << "refused:" << mpv_error_string(status);
    }
}

void MpvPlayer::setRenderContextReady(bool ready)
{
    m_renderContextReady = ready;
    if (!contextLive())
        return;
    if (m_queuedLoad) {
        startLoad(std::exchange(m_queuedLoad, {}));
        return;
    }
    // mpv drops the video of what plays when the context it drew with is freed: send the
    // request again now that there is a context to draw with.
    if (m_request && lostContext(m_request))
        startLoad(m_request);
}

void MpvPlayer::setRenderEpochSource(std::function<uint64_t()> source)
{
    m_renderEpoch = std::move(source);
}

uint64_t MpvPlayer::addReply(std::function<void(int, const mpv_node *)> onReply)
{
    const uint64_t id = m_nextReply++;
    m_replies.emplace(id, std::move(onReply));
    return id;
}

void MpvPlayer::command(std::initializer_list<QByteArray> args, std::function<void(int, const mpv_node *)> onReply)
{
    if (!m_handle) {
        if (onReply)
            onReply(MPV_ERROR_UNINITIALIZED, nullptr);
        return;
    }
    std::vector<const char *> argv;
    for (const QByteArray &arg : args)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    const uint64_t id = addReply(onReply ? std::move(onReply) : [](int status, const mpv_node *) {
        if (status < 0)
            qCWarning(lcPlayer) << "command failed:" << mpv_error_string(status);
    });
    if (const int status = mpv_command_async(m_handle.get(), id, argv.data()); status < 0) {
        auto handler = std::move(m_replies[id]);
        m_replies.erase(id);
        handler(status, nullptr);
    }
}

void MpvPlayer::commandNode(const QVariantList &args, std::function<void(int, const mpv_node *)> onReply)
{
    if (!m_handle) {
        onReply(MPV_ERROR_UNINITIALIZED, nullptr);
        return;
    }
    NodeBuilder node{QVariant(args)};
    const uint64_t id = addReply(std::move(onReply));
    // mpv copies the arguments before returning.
    if (const int status = mpv_command_node_async(m_handle.get(), id, node.node()); status < 0) {
        auto handler = std::move(m_replies[id]);
        m_replies.erase(id);
        handler(status, nullptr);
    }
}

void MpvPlayer::drainEvents()
{
    m_drainPosted = false;
    if (!m_handle)
        return;
    for (;;) {
        const mpv_event *event = mpv_wait_event(m_handle.get(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    // One failure shows up as several error lines; listeners get them as one message.
    if (!m_pendingErrors.isEmpty()) {
        m_pendingErrors.removeDuplicates();
        const QString message = m_pendingErrors.join(QStringLiteral("; "));
        m_pendingErrors.clear();
        Q_EMIT error(message);
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        handlePropertyChange(event.reply_userdata, property->format == MPV_FORMAT_NONE ? nullptr : property->data);
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        const auto it = m_replies.find(event.reply_userdata);
        if (it == m_replies.end())
            break;
        auto handler = std::move(it->second);
        m_replies.erase(it);
        const mpv_node *result = nullptr;
        if (event.event_id == MPV_EVENT_COMMAND_REPLY && event.data)
            result = &static_cast<const mpv_event_command *>(event.data)->result;
        handler(event.error, result);
        break;
    }
    case MPV_EVENT_START_FILE: {
        m_currentEntry = static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id;
        if (m_eofReached) {
            m_eofReached = false;
            Q_EMIT eofReachedChanged();
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        setLoaded(true);
        settleLoad(m_currentEntry, true);
        Q_EMIT fileLoaded();
        break;
    case MPV_EVENT_END_FILE:
        handleEndFile(event.data);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        Q_EMIT playbackRestarted();
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        if (message->log_level > MPV_LOG_LEVEL_ERROR)
            break;
        // With mpv drawing into our scene, its video output fails only when the render context
        // is missing, which is mended by sending the request again once one exists (and the
        // message may come after that). Not the stream's fault, so not reported.
        if (m_needsRenderContext
            && (std::strncmp(message->prefix, "vo", 2) == 0 || std::strstr(message->text, "video_out")))
            break;
        // No sound device (a machine without one, a display without audio): the file plays on
        // without sound, so it is no failure of the stream either.
        if ((std::strncmp(message->prefix, "ao", 2) == 0 && (message->prefix[2] == '\0' || message->prefix[2] == '/'))
            || std::strstr(message->text, "audio device")) {
            qCInfo(lcPlayer).noquote() << "audio output:" << QString::fromUtf8(message->text).trimmed();
            break;
        }
        m_pendingErrors.append(redactUrls(QString::fromUtf8(message->text).trimmed()));
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::handleEndFile(const void *data)
{
    const auto *end = static_cast<const mpv_event_end_file *>(data);
    if (m_abandonedEntries.erase(end->playlist_entry_id)) {
        // Its request was sent again; no completion and no error for the caller.
        if (m_loaded && end->playlist_entry_id == m_currentEntry)
            setLoaded(false);
        return;
    }
    // The context the video was bound to went while the file opened or played: not the stream's
    // fault. The request waits for the next context instead of failing.
    const bool ours = m_request && (m_request->entryId == end->playlist_entry_id || m_request->entryId < 0);
    if (ours && end->reason == MPV_END_FILE_REASON_ERROR && lostContext(m_request)) {
        if (end->playlist_entry_id == m_currentEntry)
            setLoaded(false);
        m_pendingErrors.clear();
        // A reply still due belongs to the lost attempt.
        m_request->entryId = -1;
        ++m_request->attempt;
        issueWhenDrawable(m_request);
        return;
    }
    if (m_request && m_request->entryId == end->playlist_entry_id)
        m_request.reset();
    const bool wasLoaded = m_loaded && end->playlist_entry_id == m_currentEntry;
    if (wasLoaded)
        setLoaded(false);
    // Without a sound device mpv plays a file to its end without sound and then names the failed
    // audio output as the reason it ended: that is an end of file, not a failure of the file.
    const bool playedWithoutSound = wasLoaded && end->reason == MPV_END_FILE_REASON_ERROR
                                    && end->error == MPV_ERROR_AO_INIT_FAILED;
    if (end->reason == MPV_END_FILE_REASON_ERROR && !playedWithoutSound)
        m_pendingErrors.prepend(QString::fromUtf8(mpv_error_string(end->error)));
    settleLoad(end->playlist_entry_id, false);
    if (!wasLoaded)
        return;
    const bool eof = end->reason == MPV_END_FILE_REASON_EOF || playedWithoutSound;
    if (eof && !m_eofReached) {
        m_eofReached = true;
        Q_EMIT eofReachedChanged();
    }
    Q_EMIT completed(eof);
}

void MpvPlayer::handlePropertyChange(uint64_t id, const void *data)
{
    switch (id) {
    case ObsTimePos: {
        const double value = data ? *static_cast<const double *>(data) : 0.0;
        if (value != m_position) {
            m_position = value;
            Q_EMIT positionChanged();
        }
        break;
    }
    case ObsDuration: {
        const double value = data ? *static_cast<const double *>(data) : 0.0;
        if (value != m_duration) {
            m_duration = value;
            Q_EMIT durationChanged();
        }
        break;
    }
    case ObsPause:
        setPausedState(data && *static_cast<const int *>(data));
        break;
    case ObsEofReached:
        // The property falls back to false as the file unloads; the flag keeps telling that the
        // last file played to its end until the next one starts.
        if (data && *static_cast<const int *>(data) && !m_eofReached) {
            m_eofReached = true;
            Q_EMIT eofReachedChanged();
        }
        break;
    case ObsTrackList:
        m_tracks = data ? tracksFromNode(*static_cast<const mpv_node *>(data)) : QVariantList();
        Q_EMIT tracksChanged();
        break;
    case ObsVolume: {
        const double value = data ? *static_cast<const double *>(data) : m_volume;
        if (value != m_volume) {
            m_volume = value;
            Q_EMIT volumeChanged();
        }
        break;
    }
    case ObsIdleActive:
        m_idle = data && *static_cast<const int *>(data);
        if (m_idle) {
            for (const auto &waiter : std::exchange(m_idleWaiters, {}))
                waiter->resolve(true);
        }
        break;
    default:
        break;
    }
}

void MpvPlayer::setLoaded(bool loaded)
{
    if (loaded == m_loaded)
        return;
    const bool wasPlaying = playing();
    m_loaded = loaded;
    Q_EMIT loadedChanged();
    if (wasPlaying != playing())
        Q_EMIT playingChanged();
}

void MpvPlayer::setPausedState(bool paused)
{
    if (paused == m_paused)
        return;
    const bool wasPlaying = playing();
    m_paused = paused;
    Q_EMIT pausedChanged();
    if (wasPlaying != playing())
        Q_EMIT playingChanged();
}

void MpvPlayer::reportError(const QString &message)
{
    m_pendingErrors.append(message);
    // Outside a drain nothing else would flush it.
    QMetaObject::invokeMethod(
        this, [this] {
            if (!m_pendingErrors.isEmpty()) {
                const QString text = m_pendingErrors.join(QStringLiteral("; "));
                m_pendingErrors.clear();
                Q_EMIT error(text);
            }
        },
        Qt::QueuedConnection);
}

// Compiled with this file rather than with the library's other meta-object code, so that a
// program that never uses the media engine does not pull libmpv in.
#include "moc_mpv_player.cpp" // NOLINT(bugprone-suspicious-include): moc's output, see above
