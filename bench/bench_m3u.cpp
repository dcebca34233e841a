// M3U parse benchmark: generated playlists of 100,000 and 300,000 entries, each measurement cold
// (a fresh process per run): our parse (read file + charset rule + parse into StreamModel
// records), the npm package iptv-playlist-parser on node mapping to the same fields, and the floor
// of reading the file and counting its lines. Prints detail, then the BENCH lines.
//
//   bench_m3u                      run everything (scratch: $ZAVORA_BENCH_SCRATCH or <tmp>/zavora-bench-m3u)
//   bench_m3u --ours <file>        child: our parse, one JSON line
//   bench_m3u --floor <file>       child: read + count lines, one JSON line
#include "m3u_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Odd on purpose: with 3 runs the sorted element at index 3 / 2 = 1 is the true middle one.
const int kRuns = 3;
const QString kGeneral = QStringLiteral("عام / General");

// The second field of statm is the number of resident pages. Multiplying by the page size in KB
// gives the result, so 5,000 pages of 4,096 bytes are 20,000 KB. A file that cannot be opened, or
// a missing field, gives 0.
qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// On Linux ru_maxrss is in kilobytes, the same unit as residentKb, so the two can be subtracted.
// It is a high-water mark for the whole life of the process and does not fall again, which is why
// a measurement needs its own process.
qint64 peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Compact form keeps the object on a single line, which runChild relies on when it takes the last
// line of the output.
void printJson(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
}

// ---------------------------------------------------------------------------------- generator

struct Group {
    const char *title;
    // One of "live", "movie" or "series". It chooses the name pattern, the URL path and the file
    // extension, and is also the stream type the spot check expects.
    const char *kind; // what the names below make of it
};

// Groups of a typical provider list, in blocks; the names of each block make its type certain.
const Group kGroups[] = {
    {"Live Sports", "live"},
    {"قنوات رياضية", "live"},
    {"News | أخبار", "live"},
    {"بث مباشر", "live"},
    {"Movies 2023", "movie"},
    {"أفلام عربية", "movie"},
    {"VOD | Action", "movie"},
    {"سينما", "movie"},
    {"Series | Drama", "series"},
    {"مسلسلات رمضان", "series"},
    {"Kids", "series"},
    {"Documentary", "movie"},
    {"Music", "live"},
    {"FR | Général", "live"},
    {"Turkish", "series"},
    {"Religious | ديني", "live"},
};

// The field order matters: expectedEntry fills this struct by position, with group before logo.
struct Expected {
    QString id, name, url, group, logo, type;
};

// Entry i of the generated list, and its #EXTINF/option lines.
Expected expectedEntry(int i, QByteArray *lines)
{
    // Groups change after 60 entries and the 16 of them repeat after 960. Entry 59 is still in the
    // first group, entry 60 is in the second, and entry 600 has index 10, "Kids".
    const Group &g = kGroups[(i / 60) % std::size(kGroups)];
    const QString kind = QString::fromLatin1(g.kind);
    static const char *quality[] = {"HD", "FHD", "4K", "SD", ""};
    QString name;
    const QString q = QString::fromLatin1(quality[i % 5]);
    if (kind == QLatin1String("live"))
        name = (i % 2 ? QStringLiteral("قناة %1 ") : QStringLiteral("Channel %1 ")).arg(i) + q;
    else if (kind == QLatin1String("movie"))
        name = (i % 2 ? QStringLiteral("فيلم رقم %1 (%2) ") : QStringLiteral("Movie %1 (%2) ")).arg(i).arg(1980 + i % 45) + q;
    else if (i % 3 == 0)
        name = QStringLiteral("مسلسل %1 الحلقة %2").arg(i / 30).arg(i % 30 + 1);
    else if (i % 3 == 1)
        name = QStringLiteral("Show %1 S%2E%3").arg(i / 30).arg(i % 9 + 1, 2, 10, QChar(u'0')).arg(i % 30 + 1, 2, 10, QChar(u'0'));
    else
        name = QStringLiteral("Cartoon %1 ep %2").arg(i / 30).arg(i % 30 + 1);
    // When i % 5 is 4 the quality is empty and a live or movie pattern ends in a space. Entry 4
    // would be "Channel 4 " and becomes "Channel 4", the same text in the file and in the expected
    // record.
    name = name.trimmed();

    const QString path = kind == QLatin1String("live") ? QStringLiteral("live") : kind;
    const QString ext = kind == QLatin1String("live") ? QStringLiteral("ts") : QStringLiteral("mkv");
    const QString url = QStringLiteral("http://provider.example.net:8080/%1/user7731/pa55word/%2.%3").arg(path).arg(100000 + i).arg(ext);
    // Entries with i % 4 == 3 have no logo: the attribute is left out of the file and the expected
    // logo is empty. Logo numbers start again after 5,000 entries, so logos are shared while
    // stream URLs are not.
    const QString logo = i % 4 == 3 ? QString() : QStringLiteral("http://img.example.net/logos/%1/%2.png").arg(path).arg(i % 5000);
    // Entries with i % 5 == 4 carry no tvg-id, and their expected id uses the position counted
    // from 1. Entry 4 becomes "m3u_5", while entry 6 becomes "m3u_ch6.example".
    const bool hasTvgId = i % 5 != 4;
    const QString tvgId = QStringLiteral("ch%1.example").arg(i);
    // One entry in seven (6, 13, 20 and so on) uses single quotes for its attributes. Generated
    // names and group titles contain neither kind of quote, so the values need no escaping.
    const QChar quote = i % 7 == 6 ? u'\'' : u'"';

    // A null pointer asks for the expected record alone. File text and expectation come from the
    // same values, so the check can rebuild an entry by its index instead of keeping the whole
    // list.
    if (lines) {
        QString info = QStringLiteral("#EXTINF:-1");
        const auto attr = [&](const char *key, const QString &value) {
            info += u' ' + QLatin1String(key) + u'=' + quote + value + quote;
        };
        if (hasTvgId)
            attr("tvg-id", tvgId);
        attr("tvg-name", name);
        if (!logo.isEmpty())
            attr("tvg-logo", logo);
        attr("group-title", QString::fromUtf8(g.title));
        info += u',' + name;
        *lines += info.toUtf8() + "\r\n";
        // Puts an option line between the #EXTINF line and its URL, so a parser must not take the
        // next line for the address blindly. Spot entries 0 and 11 cover this case.
        if (i % 11 == 0)
            *lines += "#EXTVLCOPT:http-user-agent=okhttp/4.9.0\r\n";
        *lines += url.toUtf8() + "\r\n";
    }
    // Order follows Expected: id, name, url, group, logo, type.
    return {QStringLiteral("m3u_") + (hasTvgId ? tvgId : QString::number(i + 1)), name, url,
            QString::fromUtf8(g.title), logo, kind};
}

// Overwrites an existing file of that name. The content depends only on the number of entries, so
// repeated runs parse identical text.
bool generate(const QString &file, int entries)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk = "#EXTM3U x-tvg-url=\"http://epg.example.net/guide.xml\"\r\n";
    for (int i = 0; i < entries; ++i) {
        expectedEntry(i, &chunk);
        // Text is flushed once it passes 1 MiB, and only between entries, so the buffer stays
        // small whatever the size of the list.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    // Writes what is left since the last flush; without it the final entries would be missing.
    f.write(chunk);
    return true;
}

// Picks entries that cover the generator's cases: 4 has no tvg-id and no quality, 6 has single
// quotes, 11 has an option line and no logo, and 59 and 60 lie on both sides of a group change.
// The rest look at the middle and the end. Generated lists must hold more than 600 entries for
// these to exist.
QList<int> spotIndices(int entries)
{
    return {0, 4, 6, 10, 11, 59, 60, 600, entries / 2, entries / 2 + 1, entries - 2, entries - 1};
}

// The values must stay in the same order as in the overload for Expected, because the two arrays
// are compared position by position.
QJsonArray spotOf(const StreamModel &s)
{
    return QJsonArray{s.id, s.name, s.url, s.categoryName, s.iconUrl, s.streamType};
}

QJsonArray spotOf(const Expected &e)
{
    return QJsonArray{e.id, e.name, e.url, e.group, e.logo, e.type};
}

// ---------------------------------------------------------------------------------- children

int runOurs(const QString &file)
{
    // Taken before the file is opened, so the growth covers both the file's bytes and the parsed
    // records, but not what Qt and the process already use.
    const qint64 baseKb = residentKb();
    QElapsedTimer timer;
    timer.start();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    StreamList list;
    {
        // The bytes live only in this inner block, so their release falls inside the measured
        // time, while the list outlives it.
        const QByteArray body = f.readAll();
        list = M3uService::parseBytes(body, {}); // no declared charset: the UTF-8 check runs too
    }
    // The clock is read before the spots and type counts are built, so that work does not count as
    // parsing.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QJsonArray spots;
    // Indices come from the number of records really parsed. With a short list some fall outside
    // it, even below zero, and an empty array then holds the place so later spots keep their
    // positions.
    for (int i : spotIndices(int(list.size())))
        spots.append(i >= 0 && i < list.size() ? spotOf(list[i]) : QJsonArray());
    qint64 series = 0, movies = 0;
    for (const StreamModel &s : list) {
        series += s.streamType == QLatin1String("series");
        movies += s.streamType == QLatin1String("movie");
    }
    printJson({{"ms", ms}, {"count", list.size()}, {"movies", movies}, {"series", series}, {"peakKb", peakKb()}, {"baseKb", baseKb}, {"spots", spots}});
    return 0;
}

int runFloor(const QString &file)
{
    const qint64 baseKb = residentKb();
    QElapsedTimer timer;
    timer.start();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray body = f.readAll();
    qint64 lines = 0;
    // A last line without a newline still counts, and an empty file gives 0. For 100,000 entries
    // the result is 1 header + 200,000 entry lines + 9,091 option lines = 209,092.
    for (const char *p = body.constData(), *end = p + body.size(); p < end; ++lines) {
        const void *hit = std::memchr(p, '\n', size_t(end - p));
        p = hit ? static_cast<const char *>(hit) + 1 : end;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    printJson({{"ms", ms}, {"count", lines}, {"peakKb", peakKb()}, {"baseKb", baseKb}});
    return 0;
}

// The peer: the npm package's parse, then the same records (ids, defaults, type detection).
const char *kNodeScript = R"JS(
const fs = require('fs');
const baseKb = Math.round(process.memoryUsage().rss / 1024);
const parser = require(process.argv[3]);
const t0 = process.hrtime.bigint();
const text = fs.readFileSync(process.argv[2], 'utf8');
const items = parser.parse(text).items;
const movieW = ['vod', 'movie', 'film', 'أفلام', 'افلام', 'سينما', 'cinema', 'فيلم'];
const seriesW = ['series', 'مسلسل', 'مسلسلات', 'حلقات', 'episode', 'season', 'موسم'];
const liveW = ['live', 'قنوات', 'بث'];
const yearW = ['(20', '(19', '[20', '[19'];
const ep = [/s\d{1,2}\s*e\d{1,2}/i, /الحلقة\s*\d/i, /ep\s*\d/i];
function detect(group, name) {
  const g = group.toLowerCase(), n = name.toLowerCase();
  if (movieW.some(w => g.includes(w))) return 'movie';
  if (seriesW.some(w => g.includes(w))) return 'series';
  if (yearW.some(w => n.includes(w)) && !liveW.some(w => g.includes(w))) return 'movie';
  if (ep.some(r => r.test(n))) return 'series';
  return 'live';
}
const out = new Array(items.length);
let counter = 0;
for (let k = 0; k < items.length; ++k) {
  const it = items[k];
  ++counter;
  const group = it.group.title || 'عام / General';
  const name = it.tvg.name || it.name || ('Channel ' + counter);
  const type = detect(group, name);
  out[k] = { id: 'm3u_' + (it.tvg.id || counter), name, url: it.url, streamType: type, categoryName: group,
             iconUrl: it.tvg.logo || '', rating: '', isSeries: type === 'series', isFavorite: false,
             lastPosition: 0, totalDuration: 0 };
}
const ms = Number(process.hrtime.bigint() - t0) / 1e6;
process.stdout.write(JSON.stringify({ ms, count: out.length, peakKb: process.resourceUsage().maxRSS, baseKb }) + '\n');
)JS";

// ------------------------------------------------------------------------------- orchestrator

struct Run {
    double ms = 0;
    // Peak minus starting resident size, in KB, as the child reported them.
    qint64 growthKb = 0;
    QJsonObject answer;
};

// Blocks until the child ends, for at most ten minutes. A program that does not start, a crash, a
// timeout and a non-zero exit code all give nullopt, with the first 400 bytes of the child's error
// output printed.
std::optional<Run> runChild(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "  child failed: %s\n", p.readAllStandardError().left(400).constData());
        return std::nullopt;
    }
    Run r;
    // Trimming removes the final newline; otherwise the last piece after the split would be empty.
    // Output that is not JSON gives an empty object, whose fields then read as 0.
    r.answer = QJsonDocument::fromJson(p.readAllStandardOutput().trimmed().split('\n').last()).object();
    r.ms = r.answer.value("ms").toDouble();
    r.growthKb = r.answer.value("peakKb").toInteger() - r.answer.value("baseKb").toInteger();
    return r;
}

// Median time and median memory growth of several cold runs.
std::optional<Run> measure(const QString &program, const QStringList &args)
{
    QList<Run> runs;
    for (int i = 0; i < kRuns; ++i) {
        auto r = runChild(program, args);
        // One failed run discards the whole measurement rather than taking a median of fewer runs.
        if (!r)
            return std::nullopt;
        runs.append(*r);
    }
    QList<double> ms;
    QList<qint64> kb;
    for (const Run &r : runs) {
        ms.append(r.ms);
        kb.append(r.growthKb);
    }
    // Times and growths are sorted separately, so the two medians may come from different runs.
    // Times of 12, 10 and 15 ms give 12. The answer itself stays that of the first run.
    std::sort(ms.begin(), ms.end());
    std::sort(kb.begin(), kb.end());
    Run out = runs.first();
    out.ms = ms[ms.size() / 2];
    out.growthKb = kb[kb.size() / 2];
    return out;
}

// The peer's module, installed at its pinned version (bench/package-lock.json) by scripts/bench
// into the folder ZAVORA_BENCH_NODE_MODULES names; nothing is fetched from here.
QString pinnedPeer()
{
    const QString modules = qEnvironmentVariable("ZAVORA_BENCH_NODE_MODULES");
    const QString module = modules + QStringLiteral("/iptv-playlist-parser");
    // The empty check keeps an unset variable from turning into a lookup at the file system root.
    return !modules.isEmpty() && QFile::exists(module + QStringLiteral("/package.json")) ? module : QString();
}

int orchestrate(const QString &self)
{
    QString scratch = qEnvironmentVariable("ZAVORA_BENCH_SCRATCH");
    if (scratch.isEmpty())
        scratch = QDir::tempPath() + QStringLiteral("/zavora-bench-m3u");
    QDir().mkpath(scratch);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Left empty when node is missing too, so the code below needs to test only this one string.
    const QString peer = node.isEmpty() ? QString() : pinnedPeer();
    const QString script = scratch + QStringLiteral("/peer.js");
    {
        // The block closes the file, and so flushes it, before node is started on it.
        QFile f(script);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(kNodeScript);
    }
    std::printf("bench_m3u: cold runs (fresh process each, median of %d); scratch %s\n", kRuns, qPrintable(scratch));
    if (peer.isEmpty())
        std::printf("  peer unavailable (%s): its figures are skipped\n",
                    node.isEmpty() ? "no node" : "iptv-playlist-parser not in $ZAVORA_BENCH_NODE_MODULES (scripts/bench installs it)");

    double speedup300 = 0, mem300 = 0, peerMem300 = 0, floorRatio300 = 0;
    bool allOk = true;
    for (int entries : {100000, 300000}) {
        const QString file = scratch + QStringLiteral("/playlist_%1.m3u").arg(entries);
        if (!generate(file, entries)) {
            std::printf("  cannot write %s\n", qPrintable(file));
            return 1;
        }
        // Size in bytes, the divisor of the memory ratios below.
        const double size = double(QFileInfo(file).size());
        std::printf("\n%d entries, %.1f MB (CRLF, Arabic and English groups, single-quoted attributes)\n", entries,
                    size / 1e6);

        const auto ours = measure(self, {QStringLiteral("--ours"), file});
        const auto floor = measure(self, {QStringLiteral("--floor"), file});
        // Node sees the script as argv[1], so the playlist is argv[2] and the module folder
        // argv[3], as the script expects.
        const auto theirs = peer.isEmpty() ? std::nullopt : measure(node, {script, file, peer});
        // The other size is still measured, but the run as a whole ends with exit code 1.
        if (!ours || !floor) {
            allOk = false;
            continue;
        }

        // Correctness: count, and the spot entries equal what the generator wrote.
        bool ok = ours->answer.value("count").toInteger() == entries;
        const QList<int> spots = spotIndices(entries);
        const QJsonArray got = ours->answer.value("spots").toArray();
        for (qsizetype k = 0; k < spots.size(); ++k) {
            // A missing spot reads as an empty array, which differs from any expected record, so a
            // short answer is reported as a difference.
            if (got.at(k).toArray() != spotOf(expectedEntry(spots[k], nullptr))) {
                ok = false;
                std::printf("  spot %d differs: %s\n", spots[k],
                            QJsonDocument(got.at(k).toArray()).toJson(QJsonDocument::Compact).constData());
            }
        }
        allOk = allOk && ok;

        // Growth is in KB and size in bytes, hence the factor 1024: 40,000 KB for a file of
        // 20,480,000 bytes is 2.00x.
        const double ourMem = double(ours->growthKb) * 1024 / size;
        std::printf("  ours : %8.1f ms, memory growth %7.1f MB = %.2fx file; %lld entries (%lld movies, %lld series); "
                    "check %s\n",
                    ours->ms, double(ours->growthKb) / 1024, ourMem,
                    qint64(ours->answer.value("count").toInteger()), qint64(ours->answer.value("movies").toInteger()),
                    qint64(ours->answer.value("series").toInteger()), ok ? "ok" : "FAILED");
        std::printf("  floor: %8.1f ms (read + count %lld lines), memory growth %.2fx file; ours = %.1fx floor\n",
                    floor->ms, qint64(floor->answer.value("count").toInteger()),
                    double(floor->growthKb) * 1024 / size, ours->ms / std::max(floor->ms, 0.001));
        if (theirs) {
            const double peerMem = double(theirs->growthKb) * 1024 / size;
            // A different count from the peer is only noted in the output; it does not affect the
            // correctness result, which concerns our parse.
            const qint64 peerCount = theirs->answer.value("count").toInteger();
            std::printf("  peer : %8.1f ms, memory growth %7.1f MB = %.2fx file; %lld entries%s\n", theirs->ms,
                        double(theirs->growthKb) / 1024, peerMem, peerCount, peerCount == entries ? "" : " (count differs)");
            std::printf("  speed-up vs peer %.2fx\n", theirs->ms / std::max(ours->ms, 0.001));
            if (entries == 300000) {
                speedup300 = theirs->ms / std::max(ours->ms, 0.001);
                peerMem300 = peerMem;
            }
        }
        // Kept outside the peer's branch so these two headlines are filled in without the peer as
        // well.
        if (entries == 300000) {
            mem300 = ourMem;
            floorRatio300 = ours->ms / std::max(floor->ms, 0.001);
        }
    }

    std::printf("\n");
    if (peer.isEmpty())
        std::printf("(m3u.speedup_vs_peer not measured: peer unavailable)\n");
    else
        std::printf("BENCH m3u.speedup_vs_peer %.2f x\n", speedup300);
    std::printf("BENCH m3u.mem_vs_file %.2f x\n", mem300);
    if (!peer.isEmpty())
        std::printf("BENCH m3u.peer_mem_vs_file %.2f x\n", peerMem300);
    std::printf("BENCH m3u.time_vs_floor %.2f x\n", floorRatio300);
    // Correctness is a condition of the figures, not a figure: a wrong answer fails the run.
    std::printf("m3u: answers %s\n", allOk ? "correct" : "WRONG");
    if (!allOk)
        return 1;
    // Without the peer a headline is missing: the run is not complete.
    return peer.isEmpty() ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The size is 3 because the program's own name is the first argument. Arguments that match
    // neither child form start the full run.
    if (args.size() == 3 && args[1] == QLatin1String("--ours"))
        return runOurs(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--floor"))
        return runFloor(args[2]);
    // The path of this same executable is passed on, so the child processes run the very code
    // being measured.
    return orchestrate(app.applicationFilePath());
}
