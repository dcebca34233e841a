#include "catalogue_id_upgrade.h"

#include "catalogue_ids.h"
#include "sqlite_db.h"

namespace {

const QString doneKey = QStringLiteral("catalogue_ids_qualified");
// Files marked "true" were qualified once, yet the series page went on storing the episodes it
// played under their bare number; version 2 moves those too.
const QString doneVersion = QStringLiteral("2");

// Series rows (isSeries 1) and the episode rows playback stored (type "series", isSeries 0, a
// panel's series address) whose id is still a bare panel number: not empty and without the
// prefixes qualifiedSeriesId leaves alone. ?1 and ?2 are the series and episode prefixes.
const char *const collectMoves = R"(
INSERT INTO temp.id_moves (oldRow, old, new)
SELECT rowid, id, CASE WHEN isSeries = 1 THEN ?1 ELSE ?2 END || id
FROM streams
WHERE streamType = 'series' AND id <> '' AND (isSeries = 1 OR instr(url, '/series/') > 0)
  AND substr(id, 1, length(?1)) <> ?1 AND substr(id, 1, length(?2)) <> ?2
  AND substr(id, 1, 4) <> 'm3u_' AND substr(id, 1, 5) <> 'tmdb_'
)";

// A qualified row may already exist beside the bare one: the one written last (higher rowid)
// stays, and keeps the favourite mark of either.
const char *const mergeCollisions = R"(
UPDATE temp.id_moves SET newRow = (SELECT rowid FROM streams WHERE id = id_moves.new);
CREATE TEMP TABLE id_pairs AS
  SELECT max(oldRow, newRow) AS keeper, min(oldRow, newRow) AS loser
  FROM temp.id_moves WHERE newRow IS NOT NULL;
UPDATE streams SET isFavorite = max(coalesce(streams.isFavorite, 0), coalesce(l.isFavorite, 0))
  FROM temp.id_pairs AS p JOIN streams AS l ON l.rowid = p.loser
  WHERE streams.rowid = p.keeper;
DELETE FROM streams WHERE rowid IN (SELECT loser FROM temp.id_pairs);
UPDATE streams SET id = (SELECT new FROM temp.id_moves WHERE oldRow = streams.rowid)
  WHERE rowid IN (SELECT oldRow FROM temp.id_moves);
)";

// History and favourites follow their entry; where both forms have a row, the later one
// (%2: lastWatched or addedAt) stays.
const char *const followEntries = R"(
DELETE FROM %1 WHERE id IN (
  SELECT b.id FROM %1 AS b JOIN temp.id_moves AS m ON b.id = m.old JOIN %1 AS q ON q.id = m.new
  WHERE coalesce(q.%2, '') >= coalesce(b.%2, ''));
DELETE FROM %1 WHERE id IN (
  SELECT q.id FROM %1 AS q JOIN temp.id_moves AS m ON q.id = m.new JOIN %1 AS b ON b.id = m.old);
UPDATE %1 SET id = m.new, streamId = m.new FROM temp.id_moves AS m WHERE %1.id = m.old;
)";

// A merged entry shows the progress of the history row that stayed.
const char *const progressOfMerged = R"(
UPDATE streams SET lastPosition = h.position, totalDuration = h.duration
  FROM temp.id_moves AS m JOIN history AS h ON h.id = m.new
  WHERE m.newRow IS NOT NULL AND streams.id = m.new;
)";

bool alreadyDone(sqlite::Database &db)
{
    sqlite::Statement q = db.prepare(QStringLiteral("SELECT 1 FROM settings WHERE key = ? AND value = ?"));
    q.bind(1, doneKey).bind(2, doneVersion);
    return q.step();
}

} // namespace

void qualifyXtreamSeriesIds(sqlite::Database &db)
{
    if (alreadyDone(db))
        return;
    sqlite::Transaction tx(db);
    db.exec(QStringLiteral("CREATE TEMP TABLE id_moves (oldRow INTEGER PRIMARY KEY, "
                           "old TEXT NOT NULL UNIQUE, new TEXT NOT NULL UNIQUE, newRow INTEGER)"));
    {
        sqlite::Statement collect = db.prepare(QString::fromUtf8(collectMoves));
        collect.bind(1, seriesIdPrefix.toString()).bind(2, episodeIdPrefix.toString());
        collect.run();
    }
    const QString anyMove = QStringLiteral("SELECT EXISTS (SELECT 1 FROM temp.id_moves)");
    if (db.scalar(anyMove).toLongLong() != 0) {
        db.exec(QString::fromUtf8(mergeCollisions));
        db.exec(QString::fromUtf8(followEntries)
                    .arg(QStringLiteral("history"), QStringLiteral("lastWatched")));
        db.exec(QString::fromUtf8(followEntries)
                    .arg(QStringLiteral("favorites"), QStringLiteral("addedAt")));
        db.exec(QString::fromUtf8(progressOfMerged));
        db.exec(QStringLiteral("DROP TABLE temp.id_pairs"));
    }
    db.exec(QStringLiteral("DROP TABLE temp.id_moves"));
    sqlite::Statement done = db.prepare(
        QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"));
    done.bind(1, doneKey).bind(2, doneVersion);
    done.run();
    tx.commit();
}
