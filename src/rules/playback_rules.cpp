#include "playback_rules.h"

#include "catalogue_ids.h"
#include "xtream_json.h"

namespace playback {

namespace {

QString lowerTrimmed(const QVariant &value)
{
    return value.toString().trimmed().toLower();
}

// A record value that is present: the key exists and holds something.
bool present(const QVariantMap &record, const QString &key)
{
    const auto it = record.constFind(key);
    return it != record.cend() && it->isValid() && !it->isNull();
}

} // namespace

QString _liveUrl(const QString &url, const QString &format)
{
    if (url.isEmpty())
        return url;
    if (format == QLatin1String("m3u8") && url.endsWith(QLatin1String(".ts")))
        return url.left(url.size() - 3) + QStringLiteral(".m3u8");
    if (format == QLatin1String("ts") && url.endsWith(QLatin1String(".m3u8")))
        return url.left(url.size() - 5) + QStringLiteral(".ts");
    return url;
}

int _bestVideoTrack(const QVariantList &tracks)
{
    int videoCount = 0;
    int best = -1;
    qint64 bestArea = -1;
    for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap track = tracks[i].toMap();
        if (track.value(QStringLiteral("type")) != QLatin1String("video"))
            continue;
        ++videoCount;
        const qint64 area = qint64(track.value(QStringLiteral("width")).toInt())
                            * track.value(QStringLiteral("height")).toInt();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return videoCount > 1 ? best : -1;
}

int _subtitleTrackFor(const QVariantList &tracks, const QString &language)
{
    static const QStringList arabic{QStringLiteral("ar"), QStringLiteral("ara"), QStringLiteral("arabic")};
    static const QStringList english{QStringLiteral("en"), QStringLiteral("eng"), QStringLiteral("english")};
    const QStringList &codes = language == QLatin1String("ar") ? arabic : english;
    for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap track = tracks[i].toMap();
        if (track.value(QStringLiteral("type")) != QLatin1String("sub"))
            continue;
        const QString lang = lowerTrimmed(track.value(QStringLiteral("lang")));
        const QString title = lowerTrimmed(track.value(QStringLiteral("title")));
        for (const QString &code : codes) {
            if (lang == code || lang.startsWith(code) || title.contains(code))
                return i;
        }
    }
    return -1;
}

std::optional<StreamModel> _episodeEntry(const QVariantList &episodes, int index,
                                         const ServerProfile &server, const QString &seriesName,
                                         const QString &seriesIcon,
                                         const QString &seriesCategory)
{
    if (index < 0 || index >= episodes.size())
        return std::nullopt;
    const QVariantMap record = episodes[index].toMap();
    const QString id = record.value(QStringLiteral("id")).toString();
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
    entry.url = account.playbackPrefix(u"series") + xtream::Account::encode(bareXtreamId(id))
                + QLatin1Char('.') + xtream::Account::encode(extension);
    entry.streamType = QStringLiteral("series");
    entry.categoryName = seriesCategory;
    entry.iconUrl = seriesIcon;
    return entry;
}

} // namespace playback
