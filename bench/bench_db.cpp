// Local database: bulk save against a bare SQLite floor, and the reads the screens make.
//
// Prints details, then the headline lines:
//   BENCH db.save_vs_floor <ratio> x      saveStreams rows/s over a bare insert loop's rows/s
//   BENCH db.read_max_ms <ms> ms          slowest of the listed reads (median of several runs)
//   BENCH db.search_nomatch_ms <ms> ms    a search that matches nothing
//   BENCH db.ui_max_gap_ms <ms> ms        longest gap of a 1 ms timer on the main thread while saving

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
    const QStringList latinWords{"Star",  "Night", "City",  "Love",   "Dark",  "Ocean",
                                 "Gold",  "Storm", "Quest", "Legend", "River", "Empire"};
    QStringList categories;
    for (int i = 0; i < 200; ++i) {
        const QString word = i % 2 ? arabicWords[i % arabicWords.size()] : latinWords[i % latinWords.size()];
        categories << QStringLiteral("%1 | %2").arg(i % 3 == 0 ? "AR" : i % 3 == 1 ? "EN" : "FR", word)
                          + QString::number(i);
    }
    StreamList list;
    list.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        StreamModel s;
        const int kind = rng.bounded(100);
        s.streamType = kind < 45 ? "live" : kind < 85 ? "movie" : "series";
        s.isSeries = s.streamType == "series";
        s.id = QString::number(100000 + i);
        const QStringList &words = rng.bounded(2) ? arabicWords : latinWords;
        s.name = words[rng.bounded(words.size())] + ' ' + words[rng.bounded(words.size())] + ' '
                 + QString::number(rng.bounded(1, 2000));
        if (s.streamType == "movie")
            s.name += QStringLiteral(" (%1)").arg(1970 + rng.bounded(55));
        // Categories are per type in real catalogues: a third of the names for each.
        const int typeIndex = kind < 45 ? 0 : kind < 85 ? 1 : 2;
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

template<typename T>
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
                        s.isSeries ? 1 : 0, s.isFavorite ? 1 : 0, s.lastPosition, s.totalDuration});
    return rows;
}

// The floor: a bare prepared-statement loop, no fsync.
double floorRowsPerSecond(const QString &path, const std::vector<FloorRow> &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO streams (id, name, url, streamType, categoryName, "
                       "iconUrl, rating, isSeries, isFavorite, lastPosition, totalDuration) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    QElapsedTimer t;
    t.start();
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
    const double seconds = t.nsecsElapsed() / 1e9;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows.size() / seconds;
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
    const double floorRate = floorRowsPerSecond(floorPath, rows);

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
    std::printf("floor (bare sqlite3, synchronous=OFF, 500 rows per transaction): %.0f rows/s\n",
                floorRate);

    const QString all = QStringLiteral("الكل");
    struct Read {
        const char *name;
        std::function<double(int *)> run;
    };
    const std::vector<Read> reads{
        {"getCategoryCounts(live)",
         [&](int *n) { return timeCall<CategoryCounts>([&] { return db.getCategoryCounts("live"); }, n); }},
        {"getCategoryCounts(movie)",
         [&](int *n) { return timeCall<CategoryCounts>([&] { return db.getCategoryCounts("movie"); }, n); }},
        {"getStreamsByTypeAndCategory(live, all, 200)",
         [&](int *n) {
             return timeCall<StreamList>(
                 [&] { return db.getStreamsByTypeAndCategory("live", all, 200); }, n);
         }},
        {"searchStreams(movie, \"Star Night\")",
         [&](int *n) { return timeCall<StreamList>([&] { return db.searchStreams("movie", "Star Night"); }, n); }},
        {"searchStreams(live, \"الرياضة\")",
         [&](int *n) { return timeCall<StreamList>([&] { return db.searchStreams("live", "الرياضة"); }, n); }},
        {"getTopRatedStreams(movie)",
         [&](int *n) { return timeCall<StreamList>([&] { return db.getTopRatedStreams("movie"); }, n); }},
        {"getNewestStreams(live)",
         [&](int *n) { return timeCall<StreamList>([&] { return db.getNewestStreams("live"); }, n); }},
    };
    double readMax = 0;
    for (const Read &r : reads) {
        int n = 0;
        const double ms = r.run(&n);
        readMax = std::max(readMax, ms);
        std::printf("%-48s %7.3f ms median of %d (%d rows)\n", r.name, ms, runs, n);
    }
    int none = -1;
    const double noMatch = timeCall<StreamList>(
        [&] { return db.searchStreams("live", "zzqxj"); }, &none);
    std::printf("%-48s %7.3f ms median of %d (%d rows)\n", "searchStreams(live, no match)", noMatch,
                runs, none);

    std::printf("BENCH db.save_vs_floor %.2f x\n", saveRate / floorRate);
    std::printf("BENCH db.read_max_ms %.2f ms\n", readMax);
    std::printf("BENCH db.search_nomatch_ms %.2f ms\n", noMatch);
    std::printf("BENCH db.ui_max_gap_ms %.2f ms\n", maxGapNs / 1e6);
    return 0;
}
