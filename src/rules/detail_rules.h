#pragma once

#include "server_model.h"
#include "stream_model.h"
#include "tmdb_service.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The decisions of the movie and series pages and of their TMDB panel: which chips show, how a
// series answer becomes seasons and episodes, how the arrows move through the episode grid, and
// the entry an episode plays as. Pure functions, tested in test_detail_rules.
namespace details {

// --- movie page

// A rating worth showing: not empty, not "0", not "0.0".
bool showsRating(const QString &rating);
// Watched enough to show: more than 1 %.
bool showsProgress(double watched);
// The chips in their order, maps of "text" and "kind" ("quality", "category", "rating",
// "progress").
QVariantList movieChips(const StreamModel &entry, const QString &quality, double watched);
// Left and Right both move forward through the three positions.
int nextAction(int action);

// --- series page

struct Seasons {
    QVariantList seasons; // maps with "season_number"
    QVariantMap episodes; // season number as text -> list of episode records
    int seasonNumber = 1; // the one shown first
};
// A get_series_info answer as seasons and episodes. Panels that send "episodes" as a list get
// it grouped by each record's "season" (season 1 when a record has none).
Seasons seasonsOf(const QVariantMap &answer);
int seasonNumberOf(const QVariant &season);
// The season `step` places from the current one in `seasons`; none at either end. Without a
// current one, going forward gives the first.
std::optional<int> neighbourSeason(const QVariantList &seasons, int current, int step);

// Plot, genre, rating and cast of the answer's "info", falling back to the entry.
QVariantMap seriesInfo(const QVariantMap &answer, const StreamModel &series);

struct EpisodeMove {
    bool handled = false;
    int focused = 0;
    std::optional<int> season; // a season change (then focused is 0)
};
// The episode grid's arrows: Up/Down by a row, clamped; forward/backward (reading direction) by
// one, changing season at the grid's edge (the last column, or the last episode) when there are
// two seasons or more.
EpisodeMove moveEpisode(int key, bool arabic, int focused, int count, int columns, const QVariantList &seasons,
                        int seasonNumber);
// Where the grid scrolls to show `index`: its row's top, 80 px of the row above left visible.
double episodeScrollY(int index, int columns, double maxY);

// A card's number ("episode_num", else index + 1), title ("title", else "الحلقة"/"Ep" and the
// number) and picture ("info" -> "movie_image", else "cover_big", else "").
QString episodeNumber(const QVariantMap &record, int index);
QString episodeTitle(const QVariantMap &record, int index, bool arabic);
QString episodePicture(const QVariantMap &record);
// The catalogue id the record plays under (playback::episodeEntryId).
QString episodeId(const QVariantMap &record);
// The entry an episode plays as, its address on the active account.
StreamModel episodeEntry(const StreamModel &series, const QVariantMap &record, int index, const ServerProfile &server);

// --- TMDB panel

// Year, runtime, the first four genres and the rating, maps of "text" and "highlight".
QVariantList tmdbChips(const TmdbDetails &details, bool arabic);
// The trailer's watch page, the key encoded as one query value.
QString trailerUrl(const QString &key);

} // namespace details
