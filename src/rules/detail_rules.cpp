/*
 * Turns loosely typed panel and TMDB answers into what the movie and series pages show, and arrow
 * keys into moves. Missing panel values fall back to defaults such as season 1 or the catalogue
 * entry's rating. seasonsOf supplies the season list that neighbourSeason and moveEpisode walk,
 * and a season is identified by its number, not its position. Episode ids and playable entries
 * come from the playback rules. No state is kept between calls, so focus and current season are
 * arguments.
 */
#include "detail_rules.h"

#include "json_text.h"
#include "playback_rules.h"
#include "xtream_json.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace details {

namespace {

QVariantMap chip(const QString &text, const char *kind)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("kind"), QString::fromLatin1(kind)}};
}

QString text(const QVariant &v)
{
    return json_text::looseText(v).value_or(QString());
}

// Text that is no whole number counts as 1: " 3 " gives 3, "Specials" gives 1.
int numberOr1(const QString &s)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : 1;
}

// Keys of a map in the order the panel sent them is lost in a QVariantMap; seasons are numbers,
// so their numeric order is what a viewer expects.
QStringList seasonKeys(const QVariantMap &episodes)
{
    // The map hands out its keys in text order, where "10" comes before "2".
    QStringList keys = episodes.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        bool okA = false;
        bool okB = false;
        const int na = a.toInt(&okA);
        const int nb = b.toInt(&okB);
        if (okA && okB)
            return na < nb;
        // Numeric keys go ahead of the others; two non-numeric keys compare as equal, and the
        // stable sort leaves them in text order.
        return okA && !okB;
    });
    return keys;
}

} // namespace

bool showsRating(const QString &rating)
{
    return !rating.isEmpty() && rating != QLatin1String("0") && rating != QLatin1String("0.0");
}

bool showsProgress(double watched)
{
    return watched > 0.01;
}

QVariantList movieChips(const StreamModel &entry, const QString &quality, double watched)
{
    QVariantList out;
    if (!quality.isEmpty())
        out.append(chip(quality, "quality"));
    out.append(chip(entry.categoryName, "category"));
    if (showsRating(entry.rating))
        out.append(chip(QStringLiteral("⭐ ") + entry.rating, "rating"));
    // `watched` is a fraction and the percentage is cut, not rounded: 0.456 shows as 45%.
    if (showsProgress(watched))
        out.append(chip(QString::number(int(watched * 100)) + QLatin1Char('%'), "progress"));
    return out;
}

int nextAction(int action)
{
    return (action + 1) % 3;
}

int seasonNumberOf(const QVariant &season)
{
    const QVariant n = season.toMap().value(QStringLiteral("season_number"));
    return n.isValid() && !n.isNull() ? numberOr1(text(n)) : 1;
}

Seasons seasonsOf(const QVariantMap &answer)
{
    Seasons out;
    const QVariant episodes = answer.value(QStringLiteral("episodes"));
    // Without "episodes" the result stays empty, even if the answer lists seasons.
    if (!episodes.isValid())
        return out;
    if (episodes.typeId() == QMetaType::QVariantList) {
        // Grouped by each record's own season.
        for (const QVariant &record : episodes.toList()) {
            const QString season = text(record.toMap().value(QStringLiteral("season")));
            const QString key = season.isEmpty() ? QStringLiteral("1") : season;
            // The map hands back a copy of the list, so the extended list has to be stored again;
            // records keep the order they were sent in.
            QVariantList list = out.episodes.value(key).toList();
            list.append(record);
            out.episodes.insert(key, list);
        }
    } else {
        out.episodes = episodes.toMap();
    }
    out.seasons = answer.value(QStringLiteral("seasons")).toList();
    if (out.episodes.isEmpty()) {
        if (!out.seasons.isEmpty())
            out.seasonNumber = seasonNumberOf(out.seasons.first());
        return out;
    }
    const QStringList keys = seasonKeys(out.episodes);
    // An answer without a season list gets one built from the episode keys, so season stepping
    // still has something to walk.
    if (out.seasons.isEmpty()) {
        for (const QString &key : keys)
            out.seasons.append(QVariantMap{{QStringLiteral("season_number"), numberOr1(key)}});
    }
    // Opens on the first season that has episodes: with "1" empty and "2" filled it is 2. If all
    // lists are empty it stays 1.
    out.seasonNumber = 1;
    for (const QString &key : keys) {
        if (!out.episodes.value(key).toList().isEmpty()) {
            out.seasonNumber = numberOr1(key);
            break;
        }
    }
    return out;
}

std::optional<int> neighbourSeason(const QVariantList &seasons, int current, int step)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < seasons.size(); ++i) {
        if (seasonNumberOf(seasons.at(i)) == current) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return step > 0 && !seasons.isEmpty() ? std::optional<int>(seasonNumberOf(seasons.first())) : std::nullopt;
    // Steps follow list positions, so gaps in the numbering do not matter: in 1, 2, 4 the step
    // after 2 gives 4.
    const qsizetype to = at + step;
    if (to < 0 || to >= seasons.size())
        return std::nullopt;
    return seasonNumberOf(seasons.at(to));
}

QVariantMap seriesInfo(const QVariantMap &answer, const StreamModel &series)
{
    const QVariantMap info = answer.value(QStringLiteral("info")).toMap();
    auto pick = [&](const char *key) { return text(info.value(QLatin1String(key))); };
    QString plot = pick("plot");
    if (plot.isEmpty())
        plot = pick("description");
    QString rating = pick("rating");
    if (rating.isEmpty())
        rating = series.rating;
    return {{QStringLiteral("plot"), plot},
            {QStringLiteral("genre"), pick("genre")},
            {QStringLiteral("rating"), rating},
            {QStringLiteral("cast"), pick("cast")}};
}

EpisodeMove moveEpisode(int key, bool arabic, int focused, int count, int columns, const QVariantList &seasons,
                        int seasonNumber)
{
    EpisodeMove move;
    // The inner max holds the upper bound at 0 for an empty grid; std::clamp needs its bounds in
    // order.
    const auto clamp = [count](int i) { return std::clamp(i, 0, std::max(0, count - 1)); };
    // Arabic pages run right to left, so Left goes to the next episode.
    int forwardKey = arabic ? Qt::Key_Left : Qt::Key_Right;
    int backwardKey = arabic ? Qt::Key_Right : Qt::Key_Left;
    const bool severalSeasons = seasons.size() >= 2;
    move.focused = focused;
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        move.handled = true;
        // With 10 episodes in 4 columns, Down from 7 aims at 11 and lands on 9, the last one.
        move.focused = clamp(focused + (key == Qt::Key_Down ? columns : -columns));
    } else if (key == backwardKey) {
        move.handled = true;
        // With several seasons the first column is an edge in each row, so the focus does not wrap
        // to the row above; with one season it does. The columns check also guards the modulo
        // against zero. At the first season the key counts as handled but nothing moves.
        if (severalSeasons && columns > 0 && focused % columns == 0) {
            if (const auto previous = neighbourSeason(seasons, seasonNumber, -1)) {
                move.season = *previous;
                move.focused = 0;
            }
        } else {
            move.focused = clamp(focused - 1);
        }
    } else if (key == forwardKey) {
        move.handled = true;
        // The grid's far edge: the last column, or the last episode of a shorter row (else a
        // season whose episodes fill no whole row could not be left by the arrows).
        if (severalSeasons && columns > 0 && (focused % columns == columns - 1 || focused == count - 1)) {
            if (const auto next = neighbourSeason(seasons, seasonNumber, +1)) {
                move.season = *next;
                move.focused = 0;
            }
        } else {
            move.focused = clamp(focused + 1);
        }
    }
    return move;
}

double episodeScrollY(int index, int columns, double maxY)
{
    // Row 0 would give -80 and is held at 0; row 2 gives 280, unless `maxY` is smaller.
    const int row = columns > 0 ? index / columns : 0;
    return std::clamp(row * 180.0 - 80.0, 0.0, std::max(0.0, maxY));
}

QString episodeNumber(const QVariantMap &record, int index)
{
    const QString n = text(record.value(QStringLiteral("episode_num")));
    // `index` counts from 0, the cards from 1.
    return n.isEmpty() ? QString::number(index + 1) : n;
}

QString episodeTitle(const QVariantMap &record, int index, bool arabic)
{
    QString title = text(record.value(QStringLiteral("title")));
    if (!title.isEmpty())
        return title;
    return (arabic ? QStringLiteral("الحلقة") : QStringLiteral("Ep")) + QLatin1Char(' ') + episodeNumber(record, index);
}

QString episodePicture(const QVariantMap &record)
{
    const QVariantMap info = record.value(QStringLiteral("info")).toMap();
    const QString image = text(info.value(QStringLiteral("movie_image")));
    return image.isEmpty() ? text(info.value(QStringLiteral("cover_big"))) : image;
}

QString episodeId(const QVariantMap &record)
{
    return playback::episodeEntryId(record);
}

StreamModel episodeEntry(const StreamModel &series, const QVariantMap &record, int index, const ServerProfile &server)
{
    return playback::episodeEntry(record, index, server, series.name, series.iconUrl, series.categoryName);
}

QVariantList tmdbChips(const TmdbDetails &details, bool arabic)
{
    QVariantList out;
    const auto add = [&](const QString &t, bool highlight) {
        out.append(QVariantMap{{QStringLiteral("text"), t}, {QStringLiteral("highlight"), highlight}});
    };
    if (details.releaseDate.size() >= 4)
        add(details.releaseDate.left(4), false);
    if (details.runtime && *details.runtime >= 1)
        add(QString::number(*details.runtime) + QLatin1Char(' ') + (arabic ? QStringLiteral("دقيقة") : QStringLiteral("min")),
            false);
    for (const QString &genre : details.genres.mid(0, 4))
        add(genre, false);
    if (details.voteAverage > 0)
        add(QStringLiteral("★ ") + QString::number(details.voteAverage, 'f', 1), true);
    return out;
}

QString trailerUrl(const QString &key)
{
    QUrl url(QStringLiteral("https://www.youtube.com/watch"));
    QUrlQuery query;
    // QUrlQuery takes values that are already percent-encoded, so the key is encoded first: "a&b"
    // goes out as "v=a%26b".
    query.addQueryItem(QStringLiteral("v"), QString::fromUtf8(QUrl::toPercentEncoding(key)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace details
