// Guide import benchmark: a generated XMLTV guide (1,000 channels x 14 days of half-hour
// programmes with long descriptions, about 1 GB, gzip), imported into the guide database with
// every channel in the catalogue. Peers, each a fresh process on the same .gz file: Python's
// streaming xml.etree.ElementTree.iterparse (reading the programme fields, clearing as it goes)
// and the floor, zcat to /dev/null. Peak memory is ours, at full size and at a quarter of it.
//
//   BENCH guide.speedup_vs_python <r> x   Python's time over ours (higher is better)
//   BENCH guide.time_vs_zcat <r> x        our time over zcat's
//   BENCH guide.peak_rss_mb <m> MB        our peak resident memory on the full guide
//
//   bench_guide [channels days]           run everything (scratch: $ZAVORA_BENCH_SCRATCH or <tmp>/zavora-bench-guide)
//   bench_guide --ours <file.gz> <db> <channels>   child: our import, one JSON line
#include "guide_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>

namespace {

// The kernel's ru_maxrss is a high-water mark for the whole process, counted in kilobytes on
// Linux, and it never falls. That is why each import runs in its own child: two sizes measured in
// one process would share the larger peak.
qint64 peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// generate() picks description words by the array's real size but categories by a literal 21, the
// present number of words. A shorter list would make that second index run past the end.
const char *const kWords[] = {"news", "sport", "drama", "film", "live", "match", "weather", "report",
                              "documentary", "series", "episode", "season", "history", "science",
                              "nature", "travel", "music", "concert", "comedy", "family", "kids"};

// Writes the guide through gzip (level 6) without holding it in memory.
bool generate(const QString &path, int channels, int days)
{
    gzFile out = gzopen(path.toUtf8().constData(), "wb6");
    if (!out)
        return false;
    // zlib accepts a new buffer size only before the first write, so this has to stay directly
    // after the open.
    gzbuffer(out, 1 << 20);
    QByteArray chunk;
    chunk.reserve(1 << 21);
    const auto flush = [&] {
        gzwrite(out, chunk.constData(), unsigned(chunk.size()));
        chunk.clear();
    };
    chunk += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < channels; ++c)
        chunk += "  <channel id=\"ch" + QByteArray::number(c) + ".tv\"><display-name lang=\"en\">Channel "
                 + QByteArray::number(c) + "</display-name><icon src=\"http://img.example/" + QByteArray::number(c)
                 + ".png\"/></channel>\n";
    // The seed is fixed and unsigned arithmetic wraps, so every run draws the same words. The
    // first call gives 16838, and 16838 % 21 = 17 picks "concert". The seed runs on across
    // channels, so descriptions differ between them.
    quint32 seed = 1;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    // The digits are reckoned in UTC but written with +0100, so the first slot, 00:00 +0100, means
    // 23:00 UTC of the day before.
    const QDateTime first(QDate(2026, 12, 10), QTime(0, 0), Qt::UTC);
    for (int c = 0; c < channels; ++c) {
        const QByteArray channel = "ch" + QByteArray::number(c) + ".tv";
        for (int i = 0; i < days * 48; ++i) {
            // Slots are 1800 s apart and each stop equals the next start: i = 3 runs from 01:30 to
            // 02:00. At 48 a day, 14 days give 672 programmes per channel.
            const QByteArray from = first.addSecs(qint64(i) * 1800).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
            const QByteArray to = first.addSecs(qint64(i + 1) * 1800).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
            chunk += "  <programme start=\"" + from + " +0100\" stop=\"" + to + " +0100\" channel=\"" + channel
                     + "\">\n    <title lang=\"en\">Show " + QByteArray::number(i) + " &amp; more</title>\n    <desc lang=\"en\">";
            // Words average about six letters plus a space, so a description is roughly 1.4 KB,
            // and descriptions make up most of the guide's size.
            for (int w = 0; w < 200; ++w) {
                chunk += kWords[next() % (sizeof kWords / sizeof *kWords)];
                chunk += ' ';
            }
            chunk += "</desc>\n    <category lang=\"en\">" + QByteArray(kWords[i % 21]) + "</category>\n  </programme>\n";
            // Writing out whenever the chunk passes 1 MiB keeps memory flat whatever the guide's
            // length.
            if (chunk.size() > (1 << 20))
                flush();
        }
    }
    chunk += "</tv>\n";
    flush();
    // Closing writes what zlib still holds and the gzip trailer, so the file is complete only once
    // this returns Z_OK.
    return gzclose(out) == Z_OK;
}

int runOurs(const QString &file, const QString &db, int channels)
{
    // Both sizes are imported to the same path, so the old file must go or the second run would
    // start on the first one's rows.
    QFile::remove(db);
    QSet<QString> wanted;
    // These ids must match the ones generate() writes, so that every channel counts as wanted.
    for (int c = 0; c < channels; ++c)
        wanted.insert(QStringLiteral("ch%1.tv").arg(c));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QElapsedTimer timer;
    timer.start();
    qint64 programmes = 0;
    bool complete = false;
    {
        // The inner scope destroys the import and then the store before the clock is read, so the
        // time includes whatever closing them costs.
        GuideStore store(db);
        GuideImport import(store, wanted);
        QByteArray slice(1 << 20, Qt::Uninitialized);
        for (;;) {
            // The bytes go in still compressed, so unpacking is part of our time. A read of 0
            // (end) or -1 (error) ends the loop alike, and finish() then tells whether the guide
            // was complete.
            const qint64 n = in.read(slice.data(), slice.size());
            if (n <= 0)
                break;
            if (!import.feed(slice.constData(), n))
                break;
        }
        complete = import.finish();
        programmes = import.programmes();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // ours() parses the child's whole standard output as one JSON object, so nothing else may be
    // printed there.
    std::printf("%s\n", QJsonDocument(QJsonObject{{"seconds", seconds}, {"programmes", programmes}, {"complete", complete}, {"peakKb", peakKb()}})
                            .toJson(QJsonDocument::Compact)
                            .constData());
    return complete ? 0 : 1;
}

// Runs a child and answers its wall time in seconds (or -1 when it failed).
double timed(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    // There is no time limit, as a full import may be long. A program that cannot start also lands
    // here.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    if (output)
        *output = p.readAllStandardOutput();
    return t.nsecsElapsed() / 1e9;
}

// The programme count it prints appears beside ours in the report, so a mismatch can be seen.
const char *const kPython = R"(
import sys, gzip
import xml.etree.ElementTree as ET
n = 0
with gzip.open(sys.argv[1]) as f:
    for ev, el in ET.iterparse(f, events=("end",)):
        if el.tag == "programme":
            n += 1
            el.get("start"); el.get("stop"); el.get("channel"); el.findtext("title"); el.findtext("desc")
            el.clear()
        elif el.tag == "channel":
            el.clear()
print(n)
)";

// The wall time from timed() serves only to detect failure; the seconds reported are those the
// child measured, without process start-up. A failed run gives an empty object, which main() tests
// for.
QJsonObject ours(const QString &self, const QString &file, const QString &db, int channels)
{
    QByteArray out;
    if (timed(self, {QStringLiteral("--ours"), file, db, QString::number(channels)}, &out) < 0)
        return {};
    return QJsonDocument::fromJson(out.trimmed()).object();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--ours"))
        return runOurs(args.value(2), args.value(3), args.value(4).toInt());

    // Sizes are taken only when both are given; a single argument leaves the defaults.
    const int channels = args.size() > 2 ? args.value(1).toInt() : 1000;
    const int days = args.size() > 2 ? args.value(2).toInt() : 14;
    QString scratch = qEnvironmentVariable("ZAVORA_BENCH_SCRATCH");
    if (scratch.isEmpty())
        scratch = QDir::tempPath() + QStringLiteral("/zavora-bench-guide");
    QDir().mkpath(scratch);
    const QString full = scratch + QStringLiteral("/guide_%1x%2.xml.gz").arg(channels).arg(days);
    const QString quarter = scratch + QStringLiteral("/guide_%1x%2.xml.gz").arg(channels / 4).arg(days);
    for (const auto &[path, count] : {std::pair{full, channels}, std::pair{quarter, channels / 4}}) {
        // An existing guide is reused as it is, so a change to generate() shows only after the
        // scratch files are deleted.
        if (!QFile::exists(path) && !generate(path, count, days)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString db = scratch + QStringLiteral("/zavora_guide.db");
    const QString self = QCoreApplication::applicationFilePath();

    // Warm the file cache once, then time each.
    timed(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat '%1' > /dev/null").arg(full)});
    const QJsonObject small = ours(self, quarter, db, channels / 4);
    const QJsonObject big = ours(self, full, db, channels);
    const double zcat = timed(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("zcat '%1' > /dev/null").arg(full)});
    QByteArray pyOut;
    const double python = timed(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kPython), full}, &pyOut);
    if (big.isEmpty() || small.isEmpty() || zcat <= 0 || python <= 0) {
        std::fprintf(stderr, "a run failed (ours %d/%d, zcat %.2f, python %.2f)\n", int(!big.isEmpty()),
                     int(!small.isEmpty()), zcat, python);
        return 1;
    }
    const double seconds = big.value("seconds").toDouble();
    std::printf("guide %s: %lld MB gzip, %lld programmes (python read %s)\n", qPrintable(full),
                QFileInfo(full).size() >> 20, qint64(big.value("programmes").toDouble()), pyOut.trimmed().constData());
    std::printf("ours %.2f s (peak %.0f MB; quarter size: %.2f s, peak %.0f MB), python %.2f s, zcat %.2f s\n",
                seconds, big.value("peakKb").toDouble() / 1024, small.value("seconds").toDouble(),
                small.value("peakKb").toDouble() / 1024, python, zcat);
    std::printf("BENCH guide.speedup_vs_python %.2f x\n", python / seconds);
    std::printf("BENCH guide.time_vs_zcat %.2f x\n", seconds / zcat);
    std::printf("BENCH guide.peak_rss_mb %.0f MB\n", big.value("peakKb").toDouble() / 1024);
    return 0;
}
