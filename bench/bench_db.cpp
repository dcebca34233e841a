// Local database: bulk save against a bare SQLite floor, and the reads the screens make.
//
// Prints details, then the headline lines, each a ratio against a floor measured in the same run:
//   BENCH db.save_vs_floor <r> x            saveStreams time over a bare C loop doing the same work
//                                           (same pragmas, indexes dropped and rebuilt the same way)
//   BENCH db.read_max_vs_floor <r> x        worst of the listed reads, each over a bare statement
//                                           that hands over as many rows of the same type
//   BENCH db.search_nomatch_vs_scan <r> x   a search that matches nothing over a bare LIKE scan
//   BENCH db.ui_max_gap_vs_idle <r> x       longest gap of a 1 ms main-thread timer while saving,
//                                           over the same timer's longest gap with nothing to do

#include "database_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int rowCount = 100000;
constexpr int runs = 7;

StreamList makeEntries()
{
    QRandomGenerator rng(20240501);
    const QStringList arabicWords{"قناة", "الرياضة", "الأخبار", "أفلام", "دراما", "الأطفال",
                                  "وثائقي", "مسلسل", "كوميديا", "الجزيرة", "النيل", "الخليج"};
    const QStringList latinWords{"Star", "Night", "City", "Love", "Dark", "Ocean",
                                 "Gold", "Storm", "Quest", "Legend", "River", "Empire"};
    QStringList categories;
    for (int i = 0; i < 200; ++i) {
        const QString word = i % 2 ? arabicWords[i % arabicWords.size()] : latinWords[i % latinWords.size()];
        categories << QStringLiteral("%1 | %2").arg(i % 3 == 0 ? "AR" : i % 3 == 1 ? "EN"
                                                                                   : "FR",
                                                    word)
                          + QString::number(i);
    }
    StreamList list;
    list.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        StreamModel s;
        const int kind = rng.bounded(100);
        s.streamType = kind < 45 ? "live" : kind < 85 ? "movie"
                                                      : "series";
        s.isSeries = s.streamType == "series";
        s.id = QString::number(100000 + i);
        const QStringList &words = rng.bounded(2) ? arabicWords : latinWords;
        s.name = words[rng.bounded(words.size())] + ' ' + words[rng.bounded(words.size())] + ' '
                 + QString::number(rng.bounded(1, 2000));
        if (s.streamType == "movie")
            s.name += QStringLiteral(" (%1)").arg(1970 + rng.bounded(55));
        // Categories are per type in real catalogues: a third of the names for each.
        const int typeIndex = kind < 45 ? 0 : kind < 85 ? 1
                                                        : 2;
        s.categoryName = categories[typeIndex * 66 + rng.bounded(66)];
        s.url = QStringLiteral("http://provider.example.net:8080/%1/user123/pass456/%2.%3")
                    .arg(s.streamType, s.id, s.streamType == "live" ? "ts" : "mkv");
        s.iconUrl = QStringLiteral("http://img.provider.example.net/logos/%1/%2.png")
                        .arg(rng.bounded(1000))
                        .arg(s.id);
        const int r = rng.bounded(100);
        s.rating = r < 20 ? QString() : r < 30 ? QStringLiteral("0")
                                               : QString::number(rng.bounded(10, 101) / 10.0, 'f', 1);
        list << s;
    }
    return list;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename T>
double timeCall(const std::function<QCoro::Task<T>()> &call, int *rows = nullptr)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const T result = QCoro::waitFor(call());
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (rows)
            *rows = int(result.size());
    }
    return median(ms);
}

// The floor's rows: text already in UTF-8.
struct FloorRow {
    std::string text[7];
    int isSeries, isFavorite;
    qint64 lastPosition, totalDuration;
};

std::vector<FloorRow> floorRows(const StreamList &entries)
{
    std::vector<FloorRow> rows;
    rows.reserve(entries.size());
    for (const StreamModel &s : entries)
        rows.push_back({{s.id.toStdString(), s.name.toStdString(), s.url.toStdString(),
                         s.streamType.toStdString(), s.categoryName.toStdString(),
                         s.iconUrl.toStdString(), s.rating.toStdString()},
                        s.isSeries ? 1 : 0,
                        s.isFavorite ? 1 : 0,
                        s.lastPosition,
                        s.totalDuration});
    return rows;
}

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        std::exit(1);
    }
}

// The floor: a bare prepared-statement loop doing what saveStreams does to an empty catalogue:
// the service's pragmas, its secondary indexes on streams dropped first and built again after
// the rows (definitions read from the schema the service made), the same rows per transaction.
double floorSeconds(const QString &path, const std::vector<FloorRow> &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY");
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                               "AND tbl_name = 'streams' AND sql IS NOT NULL",
                           -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)),
                                 reinterpret_cast<const char *>(sqlite3_column_text(q, 1)));
        sqlite3_finalize(q);
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO streams (id, name, url, streamType, categoryName, "
                       "iconUrl, rating, isSeries, isFavorite, lastPosition, totalDuration) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    QElapsedTimer t;
    t.start();
    exec(db, "BEGIN");
    for (const auto &index : indexes)
        exec(db, ("DROP INDEX " + index.first).c_str());
    exec(db, "COMMIT");
    for (size_t start = 0; start < rows.size(); start += DatabaseService::chunkSize) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const size_t end = std::min(rows.size(), start + DatabaseService::chunkSize);
        for (size_t i = start; i < end; ++i) {
            const FloorRow &r = rows[i];
            for (int c = 0; c < 7; ++c)
                sqlite3_bind_text(stmt, c + 1, r.text[c].data(), int(r.text[c].size()), SQLITE_STATIC);
            sqlite3_bind_int(stmt, 8, r.isSeries);
            sqlite3_bind_int(stmt, 9, r.isFavorite);
            sqlite3_bind_int64(stmt, 10, r.lastPosition);
            sqlite3_bind_int64(stmt, 11, r.totalDuration);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
    exec(db, "BEGIN");
    for (const auto &index : indexes)
        exec(db, index.second.c_str());
    exec(db, "COMMIT");
    const double seconds = t.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return seconds;
}

// Median time of a bare statement stepped to its end, with one text parameter and an optional
// integer one; every column of every row is read, as the service reads its records.
double bareQueryMs(sqlite3 *db, const char *sql, const QByteArray &text, int limit = -1)
{
    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        sqlite3_bind_text(q, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        if (limit >= 0)
            sqlite3_bind_int(q, 2, limit);
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(q); c < n; ++c)
                (void)sqlite3_column_text(q, c);
        }
        sqlite3_reset(q);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    sqlite3_finalize(q);
    return median(ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    QTemporaryDir dir;
    const StreamList entries = makeEntries();
    std::printf("entries: %lld\n", qlonglong(entries.size()));

    // Floor first, on its own file with the service's schema.
    const QString floorPath = dir.filePath("floor.db");
    {
        DatabaseService schemaOnly(floorPath);
        QCoro::waitFor(schemaOnly.database());
    }
    // The floor's rows live until the end: freeing 700,000 small strings here would leave the
    // allocator a large consolidation to do on the next big allocation of this thread, which
    // would land inside the timed save and show as a main-thread gap that is not the service's.
    const std::vector<FloorRow> rows = floorRows(entries);
    const double floorSecs = floorSeconds(floorPath, rows);

    DatabaseService db(dir.filePath(DatabaseService::fileName()));
    QCoro::waitFor(db.database());

    // A 1 ms timer on this (the UI) thread: its longest gap shows whether saving blocks it.
    QElapsedTimer sinceTick;
    qint64 maxGapNs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        maxGapNs = std::max(maxGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    // The same timer with nothing to do: what the machine itself allows.
    sinceTick.start();
    tick.start();
    {
        QEventLoop idle;
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    tick.stop();
    const double idleGapMs = maxGapNs / 1e6;
    maxGapNs = 0;

    QElapsedTimer saveTimer;
    saveTimer.start();
    sinceTick.start();
    tick.start();
    QCoro::waitFor(db.saveStreams(entries));
    tick.stop();
    const double saveSeconds = saveTimer.nsecsElapsed() / 1e9;
    const double saveRate = entries.size() / saveSeconds;

    std::printf("saveStreams: %.0f rows/s (%.2f s)\n", saveRate, saveSeconds);
    std::printf("timer gap while idle: %.2f ms, while saving: %.2f ms\n", idleGapMs, maxGapNs / 1e6);
    std::printf("floor (bare sqlite3, same pragmas, indexes rebuilt after the rows, %d rows per "
                "transaction): %.0f rows/s (%.2f s)\n",
                DatabaseService::chunkSize, entries.size() / floorSecs, floorSecs);

    const QString all = QStringLiteral("الكل");
    struct Read {
        const char *name;
        const char *type;
        std::function<double(int *)> run;
    };
    const std::vector<Read> reads{
        {"getCategoryCounts(live)", "live",
         [&](int *n) { return timeCall<CategoryCounts>([&] { return db.getCategoryCounts("live"); }, n); }},
        {"getCategoryCounts(movie)", "movie",
         [&](int *n) { return timeCall<CategoryCounts>([&] { return db.getCategoryCounts("movie"); }, n); }},
        {"getStreamsByTypeAndCategory(live, all, 200)", "live",
         [&](int *n) {
             return timeCall<StreamList>(
                 [&] { return db.getStreamsByTypeAndCategory("live", all, 200); }, n);
         }},
        {"searchStreams(movie, \"Star Night\")", "movie",
         [&](int *n) { return timeCall<StreamList>([&] { return db.searchStreams("movie", "Star Night"); }, n); }},
        {"searchStreams(live, \"الرياضة\")", "live",
         [&](int *n) { return timeCall<StreamList>([&] { return db.searchStreams("live", "الرياضة"); }, n); }},
        {"getTopRatedStreams(movie)", "movie",
         [&](int *n) { return timeCall<StreamList>([&] { return db.getTopRatedStreams("movie"); }, n); }},
        {"getNewestStreams(live)", "live",
         [&](int *n) { return timeCall<StreamList>([&] { return db.getNewestStreams("live"); }, n); }},
    };
    // The floor of a read: the same number of rows of the same type handed over by a bare
    // statement on the same file (what any read of those rows must at least cost).
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(db.filePath().toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    const char *rowsOfType = "SELECT id, name, url, streamType, categoryName, iconUrl, rating, isSeries, "
                             "isFavorite, lastPosition, totalDuration FROM streams WHERE streamType = ? LIMIT ?";
    double readMaxRatio = 0;
    for (const Read &r : reads) {
        int n = 0;
        const double ms = r.run(&n);
        const double floorMs = bareQueryMs(bare, rowsOfType, r.type, std::max(n, 1));
        readMaxRatio = std::max(readMaxRatio, ms / floorMs);
        std::printf("%-48s %7.3f ms median of %d (%d rows); floor %7.3f ms, %.2f x\n", r.name, ms, runs, n,
                    floorMs, ms / floorMs);
    }
    int none = -1;
    const double noMatch = timeCall<StreamList>(
        [&] { return db.searchStreams("live", "zzqxj"); }, &none);
    const double scanMs = bareQueryMs(bare, "SELECT id FROM streams WHERE streamType = ? AND name LIKE '%zzqxj%'", "live");
    sqlite3_close(bare);
    std::printf("%-48s %7.3f ms median of %d (%d rows); bare LIKE scan %7.3f ms\n", "searchStreams(live, no match)",
                noMatch, runs, none, scanMs);

    std::printf("BENCH db.save_vs_floor %.2f x\n", saveSeconds / floorSecs);
    std::printf("BENCH db.read_max_vs_floor %.2f x\n", readMaxRatio);
    std::printf("BENCH db.search_nomatch_vs_scan %.4f x\n", noMatch / scanMs);
    std::printf("BENCH db.ui_max_gap_vs_idle %.2f x\n", (maxGapNs / 1e6) / idleGapMs);
    return 0;
}
