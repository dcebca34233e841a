/*
 * Chooses what the player opens and which tracks it selects, and builds playable entries from a
 * series' episode records. Episode data flows from a loosely typed record through `recordText`,
 * which turns missing values into empty text, then through fallbacks into a `StreamModel`.
 * `_episodeEntry` adds a bounds check in front of `episodeEntry`, and both take their id from
 * `episodeEntryId`. The track functions return positions in the full list they were given, not
 * positions among tracks of one type.
 */
#include "playback_rules.h"

#include "catalogue_ids.h"
#include "json_text.h"
#include "xtream_json.h"

namespace playback {

namespace {

QString lowerTrimmed(const QVariant &value)
{
    return value.toString().trimmed().toLower();
}

// A record value as text: numbers as the panel wrote them, "" when absent or null.
QString recordText(const QVariantMap &record, const QString &key)
{
    return json_text::looseText(record.value(key)).value_or(QString());
}

} // namespace

QString _liveUrl(const QString &url, const QString &format)
{
    if (url.isEmpty())
        return url;
    // Only an address that ends in the other extension is rewritten; one with a query after ".ts"
    // is kept as it is. The 3 and the 5 below are the lengths of ".ts" and ".m3u8".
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
    // Starts below zero so that a track without a size, whose area is 0, can still be chosen. On
    // equal areas the earlier track stays.
    qint64 bestArea = -1;
    for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap track = tracks[i].toMap();
        if (track.value(QStringLiteral("type")) != QLatin1String("video"))
            continue;
        ++videoCount;
        // Widened before the multiplication, so large sizes cannot overflow an int.
        const qint64 area = qint64(track.value(QStringLiteral("width")).toInt())
                            * track.value(QStringLiteral("height")).toInt();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    // With a single video track there is nothing to choose, so the answer is -1 and not its index.
    return videoCount > 1 ? best : -1;
}

int _subtitleTrackFor(const QVariantList &tracks, const QString &language)
{
    static const QStringList arabic{QStringLiteral("ar"), QStringLiteral("ara"), QStringLiteral("arabic")};
    static const QStringList english{QStringLiteral("en"), QStringLiteral("eng"), QStringLiteral("english")};
    // Any language other than "ar" looks for English subtitles.
    const QStringList &codes = language == QLatin1String("ar") ? arabic : english;
    // The first track that matches wins, whether by language or by title; later tracks are not
    // compared for a better match.
    for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap track = tracks[i].toMap();
        if (track.value(QStringLiteral("type")) != QLatin1String("sub"))
            continue;
        // Lower-cased because the codes are lower case: "EN-us" becomes "en-us" and matches "en"
        // by its start.
        const QString lang = lowerTrimmed(track.value(QStringLiteral("lang")));
        const QString title = lowerTrimmed(track.value(QStringLiteral("title")));
        for (const QString &code : codes) {
            if (lang == code || lang.startsWith(code) || title.contains(code))
                return i;
        }
    }
    return -1;
}

QString episodeEntryId(const QVariantMap &record)
{
    return qualifiedEpisodeId(recordText(record, QStringLiteral("id")));
}

StreamModel episodeEntry(const QVariantMap &record, int index, const ServerProfile &server,
                         const QString &seriesName, const QString &seriesIcon, const QString &seriesCategory)
{
    QString number = recordText(record, QStringLiteral("episode_num"));
    // `index` counts from 0 and episodes from 1, so the first record without a number becomes
    // episode 1. The number is used only for the title fallback below.
    if (number.isEmpty())
        number = QString::number(index + 1);
    QString title = recordText(record, QStringLiteral("title"));
    if (title.isEmpty())
        title = QStringLiteral("الحلقة ") + number;
    // An empty extension would address nothing; it counts as absent.
    QString extension = recordText(record, QStringLiteral("container_extension"));
    if (extension.isEmpty())
        extension = QStringLiteral("mp4");
    // Account values and the server's ids are encoded so none of them can change the URL's shape.
    const xtream::Account account(server.host, server.username, server.password);
    StreamModel entry;
    entry.id = episodeEntryId(record);
    entry.name = seriesName + QStringLiteral(" - ") + title;
    // `entry.id` carries the episode prefix, which is for the catalogue; the address is built from
    // the bare id instead.
    entry.url = account.playbackPrefix(u"series") + xtream::Account::encode(bareXtreamId(entry.id))
                + QLatin1Char('.') + xtream::Account::encode(extension);
    entry.streamType = QStringLiteral("series");
    entry.categoryName = seriesCategory;
    entry.iconUrl = seriesIcon;
    return entry;
}

std::optional<StreamModel> _episodeEntry(const QVariantList &episodes, int index,
                                         const ServerProfile &server, const QString &seriesName,
                                         const QString &seriesIcon,
                                         const QString &seriesCategory)
{
    // Checked before the access, since indexing a QList out of range is not allowed.
    if (index < 0 || index >= episodes.size())
        return std::nullopt;
    return episodeEntry(episodes[index].toMap(), index, server, seriesName, seriesIcon, seriesCategory);
}

} // namespace playback
