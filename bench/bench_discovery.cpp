// Discovery: matching 20 trending titles against 5,000 and 100,000 local titles, ranking 5,000
// similar-title candidates, and the longest pause the UI thread sees meanwhile (a 1 ms timer's
// longest gap on the main thread). Headlines are ratios against figures of the same run:
//   BENCH discovery.match_100k_vs_direct  matching on a worker over the same call made directly
//   BENCH discovery.similar_5k_vs_rank    findSimilarLocal (read + rank) over the ranking alone
//   BENCH discovery.ui_block_vs_idle      the UI thread's longest pause over its longest pause idle
#include "discovery.h"
#include "database_service.h"
#include "library.h"
#include "titles.h"
#include "database_service.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

const QStringList words = {"dark", "night", "return", "king", "lost", "city", "star", "river",
                           "shadow", "empire", "last", "road", "silent", "storm", "golden",
                           "winter", "fire", "ocean", "secret", "garden", "iron", "ghost",
                           "house", "dream", "wild", "blood", "moon", "legend", "echo", "glass"};
const QStringList decorations = {"", " (2019)", " [HD]", " 4K", " - FHD", " (1998) [x265]", ": Part II",
                                 " WEBRip", ""};

QString randomTitle(QRandomGenerator &rng, int serial)
{
    QString t;
    const int n = 2 + int(rng.bounded(3));
    for (int i = 0; i < n; ++i) {
        QString w = words[rng.bounded(words.size())];
        if (i == 0)
            w[0] = w[0].toUpper();
        t += (i ? " " : "") + w;
    }
    // A serial keeps most titles distinct, as in a real catalogue.
    return t + ' ' + QString::number(serial) + decorations[rng.bounded(decorations.size())];
}

StreamList catalogue(int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    StreamList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        StreamModel s;
        s.id = QString::number(i);
        s.name = randomTitle(rng, i);
        s.url = "http://127.0.0.1/movie/" + s.id;
        s.streamType = QStringLiteral("movie");
        s.categoryName = QStringLiteral("Movies");
        s.rating = QStringLiteral("6.5");
        rows.append(s);
    }
    return rows;
}

// Twenty TMDB titles: exact hits, loose hits and titles found nowhere (the slowest: they walk
// the whole index).
StreamList trending(const StreamList &local)
{
    StreamList items;
    for (int i = 0; i < 20; ++i) {
        StreamModel s;
        s.id = "tmdb_" + QString::number(i);
        s.streamType = QStringLiteral("movie");
        if (i < 8)
            s.name = local[(i * 613) % local.size()].name;
        else if (i < 12)
            s.name = titles::_normalizeTitle(local[(i * 977) % local.size()].name).section(' ', 0, 1);
        else
            s.name = QStringLiteral("Unknown Feature Number %1").arg(i);
        items.append(s);
    }
    return items;
}

// Longest gap between ticks of a 1 ms timer on this thread while `work` is awaited.
struct UiWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;

    UiWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        worst = 0;
        timer.start();
    }
    double stopMs()
    {
        timer.stop();
        worst = std::max(worst, clock.nsecsElapsed() - last);
        return double(worst) / 1e6;
    }
};

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("ZAVORA_CONFIG_DIR", dir.path().toUtf8());
    UiWatch watch;
    double uiWorst = 0;
    auto ms = [](const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; };

    // What the timer's longest gap is with nothing running: the machine's own floor.
    watch.start();
    {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleMs = watch.stopMs();

    double match100k = 0, direct100k = 0;
    for (const int size : {5000, 100000}) {
        const StreamList local = catalogue(size, 7);
        const StreamList items = trending(local);

        QElapsedTimer sync;
        sync.start();
        const StreamList direct = titles::_matchTitles(local, items);
        const double syncMs = ms(sync);

        watch.start();
        QElapsedTimer t;
        t.start();
        auto matching = Discovery::_matchTitlesOffThread(local, items);
        const StreamList matched = await(std::move(matching));
        const double offMs = ms(t);
        const double block = watch.stopMs();
        uiWorst = std::max(uiWorst, block);
        std::printf("match %6d local titles: %zu of 20 matched, %.1f ms on a worker (UI thread's longest "
                    "pause %.2f ms); %.1f ms if run on the UI thread\n",
                    size, size_t(matched.size()), offMs, block, syncMs);
        if (matched != direct)
            std::printf("  mismatch between worker and direct results\n");
        if (size == 100000) {
            match100k = offMs;
            direct100k = syncMs;
        }
    }

    // findSimilarLocal on a real file: a title the name search cannot find, so all 5,000 first
    // titles of the type are scored.
    DatabaseService db(dir.filePath("zavora_v4.db"));
    const StreamList local = catalogue(5000, 11);
    auto saving = db.saveStreams(local);
    QCoro::waitFor(std::move(saving));
    Library library(&db);
    Discovery provider(&db, &library, nullptr);
    StreamModel probe;
    probe.id = QStringLiteral("tmdb_1");
    probe.name = QStringLiteral("Dark Night Return");
    probe.streamType = QStringLiteral("movie");
    {
        auto warm = provider.findSimilarLocal(probe); // opens the file and warms its pages
        await(std::move(warm));
    }
    double similarMs = 0;
    const int rounds = 5;
    std::size_t found = 0;
    for (int i = 0; i < rounds; ++i) {
        watch.start();
        QElapsedTimer t;
        t.start();
        auto finding = provider.findSimilarLocal(probe);
        found = await(std::move(finding)).size();
        similarMs += ms(t);
        uiWorst = std::max(uiWorst, watch.stopMs());
    }
    similarMs /= rounds;
    double rankMs = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer pure;
        pure.start();
        const StreamList ranked = titles::_rankSimilar(titles::_normalizeTitle(probe.name), local);
        rankMs += ms(pure);
        Q_UNUSED(ranked);
    }
    rankMs /= rounds;
    std::printf("similar over 5000 candidates: %zu found, %.1f ms per call including the read "
                "(ranking alone %.1f ms)\n",
                found, similarMs, rankMs);
    std::printf("UI thread's longest pause: %.2f ms while working, %.2f ms idle\n", uiWorst, idleMs);

    std::printf("BENCH discovery.match_100k_vs_direct %.2f x\n", match100k / direct100k);
    std::printf("BENCH discovery.similar_5k_vs_rank %.2f x\n", similarMs / rankMs);
    std::printf("BENCH discovery.ui_block_vs_idle %.2f x\n", uiWorst / idleMs);
    return 0;
}
