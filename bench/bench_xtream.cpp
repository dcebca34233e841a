// Xtream list decoding: our simdjson decoder into StreamModel records against Node's JSON.parse
// plus the same mapping in JavaScript, each run in a fresh process on the same generated file.
//
//   bench_xtream [--entries N] [--runs R] [--keep]
//
// Prints detail lines, then BENCH lines (json.speedup_vs_node: 100,000 VOD entries, cold).

#include "xtream_json.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QtConcurrent/QtConcurrentRun>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

using xtream::EntryKind;

namespace {

// These three values reach both decoders, through Account in runOurs and as arguments to the
// script, and orchestrate joins them unencoded into the URL it expects. That works because user
// and password hold only letters, digits and an underscore, which percent-encoding leaves alone. A
// character such as a space here would make the URL check fail.
const QString kHost = QStringLiteral("http://panel.example.com:8080");
const QString kUser = QStringLiteral("bench_user");
const QString kPass = QStringLiteral("s3cret");

// ------------------------------------------------------------------------------------- data

const char *const kArabicWords[] = {"فيلم", "الحب", "في", "زمن", "الحرب", "رحلة", "إلى", "القمر",
                                    "عائلة", "سر", "المدينة", "الأخير", "ليل", "البحر", "الذهب"};
// title() draws from this list with a literal 14, and from the Arabic one with 15. Change the
// literal together with the list: a shorter list would be read past its end, and added words would
// never be picked.
const char *const kEnglishWords[] = {"Love", "War", "Journey", "Moon", "Family", "Secret", "City",
                                     "Last", "Night", "Sea", "Gold", "Return", "Legend", "Dark"};

// PHP's json_encode by default writes "\/" and \uXXXX escapes; many panels keep that default.
void appendJsonString(std::string &out, const std::string &utf8, bool phpEscapes)
{
    out += '"';
    const QString text = QString::fromStdString(utf8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u == '/' && phpEscapes) {
            out += "\\/";
        } else if (u < 0x20) {
            // An escape is six characters and a terminating null, so eight bytes are enough for
            // any 16-bit value.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
            out += buf;
        } else if (u >= 0x80 && phpEscapes) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
            out += buf;
        } else if (u >= 0x80) {
            out += QString(c).toStdString();
        } else {
            out += char(u);
        }
    }
    out += '"';
}

// "[n]", built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "[" + std::string.
std::string arrayOf(int n)
{
    std::string text = "[";
    text += std::to_string(n);
    text += ']';
    return text;
}

// Builds list entries from a seeded random sequence. Each draw moves the sequence on, so adding,
// removing or reordering a pick() changes everything generated after it. Timings taken before and
// after such a change no longer concern the same data.
struct Generator {
    std::mt19937 rng{20240601};
    bool php = true;

    // Gives 0 to n - 1. n must be above zero, since it is the divisor.
    int pick(int n) { return int(rng() % unsigned(n)); }

    // Joins two to four Arabic words, one to three English ones and a year, so a name mixes text
    // that needs escapes with plain ASCII. The year cycles through 1970 to 2024: entry 60 gets
    // 1970 + 60 % 55 = 1975.
    std::string title(int i)
    {
        std::string ar, en;
        // The word count is drawn once, in the initialiser. Drawing it in the condition would roll
        // a new limit on each pass.
        for (int w = 0, n = 2 + pick(3); w < n; ++w)
            ar += std::string(w ? " " : "") + kArabicWords[pick(15)];
        for (int w = 0, n = 1 + pick(3); w < n; ++w)
            en += std::string(w ? " " : "") + kEnglishWords[pick(14)];
        return ar + " | " + en + " (" + std::to_string(1970 + i % 55) + ")";
    }

    // Appends one field with an escaped string value and a trailing comma, which entry() counts
    // on. The key is written as it stands, so it must need no escaping.
    void str(std::string &out, const char *key, const std::string &value)
    {
        out += '"';
        out += key;
        out += "\":";
        appendJsonString(out, value, php);
        out += ',';
    }

    // Like str(), but the value goes in untouched and must already be valid JSON: a number, null,
    // an array or a string with its quotes.
    void raw(std::string &out, const char *key, const std::string &value)
    {
        out += '"';
        out += key;
        out += "\":";
        out += value;
        out += ',';
    }

    // Mixes the forms a rating can take: of ten draws, about six give a quoted number such as
    // "7.3", two a bare 7.3, one null and one an empty string. A bare 7.0 becomes "7" in the
    // script, so our decoder has to format numbers the same way wherever such an entry is
    // compared.
    std::string rating()
    {
        const int r = pick(10);
        const std::string v = std::to_string(1 + pick(9)) + "." + std::to_string(pick(10));
        if (r < 6)
            return '"' + v + '"';
        if (r < 8)
            return v;
        if (r < 9)
            return "null";
        return "\"\"";
    }

    std::string id(int value)
    {
        // A few panels send ids as text.
        return pick(100) == 0 ? '"' + std::to_string(value) + '"' : std::to_string(value);
    }

    // Returns one JSON object for the entry at index i. Ids are a base per kind plus i, so they
    // are unique within a list and the first entry's id is known beforehand, which the URL check
    // in orchestrate relies on.
    std::string entry(EntryKind kind, int i)
    {
        std::string o = "{";
        // Stays within 1 to 60, the ids categoriesJson() writes, so each entry finds its category.
        // A higher number would send the script to its fallback name.
        const int category = 1 + pick(60);
        raw(o, "num", std::to_string(i + 1));
        str(o, "name", title(i));
        switch (kind) {
        case EntryKind::Movie:
            str(o, "stream_type", "movie");
            raw(o, "stream_id", id(100000 + i));
            str(o, "stream_icon", "https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + std::to_string(rng()) + ".jpg");
            raw(o, "rating", rating());
            raw(o, "rating_5based", std::to_string(pick(5)) + "." + std::to_string(pick(10)));
            str(o, "added", std::to_string(1600000000 + i * 37));
            str(o, "is_adult", "0");
            str(o, "category_id", std::to_string(category));
            raw(o, "category_ids", arrayOf(category));
            // About one movie in twenty has no extension, which takes the script through its "mp4"
            // default. Of the others, two in three are mkv.
            if (pick(20) == 0)
                raw(o, "container_extension", "null");
            else
                str(o, "container_extension", pick(3) ? "mkv" : "mp4");
            str(o, "custom_sid", "");
            str(o, "direct_source", "");
            break;
        case EntryKind::Live:
            str(o, "stream_type", "live");
            raw(o, "stream_id", id(5000 + i));
            str(o, "stream_icon", "http://logos.example.net/channels/" + std::to_string(rng() % 100000) + ".png");
            // The additions bind tighter than the conditional, so this is either null or the whole
            // quoted text, for example "ch7.ae".
            raw(o, "epg_channel_id", pick(2) ? "null" : "\"ch" + std::to_string(i) + ".ae\"");
            str(o, "added", std::to_string(1600000000 + i * 11));
            str(o, "is_adult", "0");
            str(o, "category_id", std::to_string(category));
            raw(o, "category_ids", arrayOf(category));
            str(o, "custom_sid", "");
            raw(o, "tv_archive", std::to_string(pick(2)));
            str(o, "direct_source", "");
            raw(o, "tv_archive_duration", std::to_string(pick(8)));
            break;
        case EntryKind::Series:
            // Series carry series_id and cover where the other kinds have stream_id and
            // stream_icon, so the mapping has to take its second choice for both fields.
            raw(o, "series_id", id(300000 + i));
            str(o, "cover", "https://image.tmdb.org/t/p/w600_and_h900_bestv2/s" + std::to_string(rng()) + ".jpg");
            str(o, "plot", "قصة عائلة تواجه أسرار الماضي. A family faces the secrets of its past in a small town.");
            str(o, "cast", "Actor One, Actor Two, ممثل ثالث");
            str(o, "director", "Director Name");
            str(o, "genre", "Drama / دراما");
            // The month is a single digit after a fixed 0 and the day a single digit after a fixed
            // 1, so the result is a real date with two-digit parts, such as 2003-07-14.
            str(o, "releaseDate", std::to_string(1990 + pick(35)) + "-0" + std::to_string(1 + pick(9)) + "-1" + std::to_string(pick(10)));
            str(o, "last_modified", std::to_string(1600000000 + i * 13));
            raw(o, "rating", rating());
            raw(o, "rating_5based", std::to_string(pick(5)));
            // raw() does no escaping, so the slashes are escaped by hand. This field therefore has
            // \/ even in a file generated without PHP escapes.
            raw(o, "backdrop_path", "[\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w1280\\/b" + std::to_string(rng()) + ".jpg\"]");
            str(o, "youtube_trailer", "");
            str(o, "episode_run_time", std::to_string(20 + pick(40)));
            str(o, "category_id", std::to_string(category));
            raw(o, "category_ids", arrayOf(category));
            break;
        }
        // Turns the last field's comma into the closing brace. This needs at least one field to
        // have been written, which "num" and "name" ensure.
        o.back() = '}';
        return o;
    }
};

QByteArray categoriesJson()
{
    QJsonArray list;
    for (int c = 1; c <= 60; ++c) {
        // The id is text here, as it is in the entries' category_id. Both %1 markers in the name
        // take the same number.
        list.append(QJsonObject{{"category_id", QString::number(c)},
                                {"category_name", QStringLiteral("تصنيف %1 | Category %1").arg(c)},
                                {"parent_id", 0}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Replaces an existing file. The QFile is closed, and so flushed, on return, which lets a process
// started afterwards read the data.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Writes one list and returns its size in bytes, which orchestrate uses as the divisor for the
// memory ratios. A fresh Generator each time keeps a list independent of those generated before
// it.
qint64 generate(const QString &path, EntryKind kind, int count, bool php)
{
    Generator g;
    g.php = php;
    std::string out;
    // Room for 600 bytes an entry avoids most regrowth while appending. It is no limit: longer
    // entries just make the string grow.
    out.reserve(size_t(count) * 600);
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += g.entry(kind, i);
    }
    out += ']';
    writeFile(path, QByteArray::fromStdString(out));
    return qint64(out.size());
}

// ----------------------------------------------------------------------------- child: ours

qint64 residentKb()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    // The second field counts resident pages. With 4096-byte pages each is 4 KiB, so 2,500 pages
    // give 10,000. An unreadable or short file gives 0.
    return parts.size() > 1 ? parts[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The order must match the script's own spot array, because orchestrate compares the two as whole
// arrays and reads the URL at index 2.
QJsonArray spot(const StreamModel &s)
{
    return QJsonArray{s.id, s.name, s.url, s.categoryName, s.iconUrl, s.rating, s.streamType, s.isSeries};
}

// Decodes one file and prints one line of JSON for runChild to parse. Nothing else may follow that
// line on standard output. An unreadable input returns 2, which runChild treats as a failed run.
int runOurs(const QString &file, const QString &kindText, const QString &categoriesFile)
{
    // Taken before any input is read, so that peak minus base leaves out what the process already
    // held at start.
    const qint64 baseKb = residentKb();
    QElapsedTimer timer;
    // Started before the files are opened, because the script's clock also covers reading and
    // parsing both files.
    timer.start();
    QFile cf(categoriesFile);
    QFile f(file);
    if (!cf.open(QIODevice::ReadOnly) || !f.open(QIODevice::ReadOnly))
        return 2;
    const xtream::CategoryMap categories = xtream::decodeCategories(cf.readAll());
    // The body as the network layer hands it over (HttpResponse::body, one QByteArray), decoded
    // through the overload the service calls, on a pool thread as the service does.
    QByteArray body = f.readAll();
    // Covers the category decoding as well as both reads, since the categories are decoded before
    // the body is read.
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    const xtream::Account account(kHost, kUser, kPass);
    // The result is dereferenced without a test, so kindText must be a name kindFromName accepts.
    // orchestrate passes what kindName returns for the same enum.
    const EntryKind kind = *xtream::kindFromName(kindText);
    // The lambda captures locals by reference, which holds only because result() below blocks
    // until the task is done. The body is moved from inside it and must not be used afterwards.
    QFuture<xtream::StreamDecode> future = QtConcurrent::run([&] {
        return xtream::decodeStreams(std::move(body), kind, categories, account);
    });
    const xtream::StreamDecode decoded = future.result();
    const double ms = double(timer.nsecsElapsed()) / 1e6;

    rusage usage{};
    // ru_maxrss is the highest resident size in the life of the process, in KiB on Linux. Read
    // after decoding, it covers the file body and the records together.
    getrusage(RUSAGE_SELF, &usage);
    const StreamList &e = decoded.entries;
    QJsonArray spots;
    // First, middle and last entry, the same indexes the script picks: 0, 50000 and 99999 for
    // 100,000 entries. An empty list yields 0, 0 and -1, all of which the range test drops.
    for (qsizetype i : {qsizetype(0), e.size() / 2, e.size() - 1}) {
        if (i >= 0 && i < e.size())
            spots.append(spot(e[i]));
    }
    // runChild reads ms, peakKb and baseKb by these names and orchestrate reads count, total and
    // spots. The script prints the same keys apart from readMs, so a renamed key must change on
    // both sides.
    const QJsonObject result{{"ms", ms},
                             {"count", e.size()},
                             {"total", decoded.elements},
                             {"readMs", readMs},
                             {"peakKb", qint64(usage.ru_maxrss)},
                             {"baseKb", baseKb},
                             {"spots", spots}};
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

// ----------------------------------------------------------------------------- child: node

const char *kNodeScript = R"JS(
const fs = require('fs');
const baseKb = Math.round(process.memoryUsage().rss / 1024);
const [file, kind, catFile, host, user, pass] = process.argv.slice(2);
const t0 = process.hrtime.bigint();
const cats = new Map();
for (const c of JSON.parse(fs.readFileSync(catFile, 'utf8'))) {
  if (c === null || typeof c !== 'object') continue;
  const k = c.category_id;
  if (!(typeof k === 'string' || typeof k === 'number')) continue;
  const n = c.category_name;
  cats.set(String(k), typeof n === 'string' ? n : typeof n === 'number' ? String(n) : 'Unknown');
}
const arr = JSON.parse(fs.readFileSync(file, 'utf8'));
const enc = encodeURIComponent;
const prefix = host + '/' + kind + '/' + enc(user) + '/' + enc(pass) + '/';
const usable = v => typeof v === 'number' || (typeof v === 'string' && v !== '');
const out = [];
for (const e of arr) {
  if (e === null || typeof e !== 'object' || Array.isArray(e)) continue;
  let idv = e.stream_id;
  if (!usable(idv)) idv = e.series_id;
  if (!usable(idv)) continue;
  const id = kind === 'series' ? 'series_' + String(idv) : String(idv);
  let name = e.name;
  if (name === null || name === undefined) name = 'Unknown';
  else if (typeof name === 'number') name = String(name);
  else if (typeof name !== 'string') continue;
  let url = '';
  if (kind === 'live') url = prefix + enc(id) + '.ts';
  else if (kind === 'movie') {
    const x = e.container_extension;
    url = prefix + enc(id) + '.' + ((typeof x === 'string' && x !== '') ? enc(x) : 'mp4');
  }
  const cid = e.category_id;
  const key = (typeof cid === 'string' || typeof cid === 'number') ? String(cid) : '';
  const categoryName = cats.has(key) ? cats.get(key) : 'عام / General';
  const iconUrl = typeof e.stream_icon === 'string' ? e.stream_icon : typeof e.cover === 'string' ? e.cover : '';
  const r = e.rating;
  const rating = typeof r === 'string' ? r : typeof r === 'number' ? String(r) : '';
  out.push({ id, name, url, streamType: kind, categoryName, iconUrl, rating,
             isSeries: kind === 'series', isFavorite: false, lastPosition: 0, totalDuration: 0 });
}
const ms = Number(process.hrtime.bigint() - t0) / 1e6;
const spot = s => [s.id, s.name, s.url, s.categoryName, s.iconUrl, s.rating, s.streamType, s.isSeries];
const spots = [0, Math.floor(out.length / 2), out.length - 1].filter(i => i >= 0 && i < out.length).map(i => spot(out[i]));
process.stdout.write(JSON.stringify({ ms, count: out.length, total: arr.length,
  peakKb: process.resourceUsage().maxRSS, baseKb, spots }) + '\n');
)JS";

// ------------------------------------------------------------------------------ orchestrator

struct Run {
    double ms = 0;     // read + decode + map, inside the process
    double wallMs = 0; // whole process, start to exit
    qint64 peakKb = 0;
    qint64 baseKb = 0;
    // The whole object the process printed, kept for the checks on counts and spots.
    QJsonObject answer;
};

std::optional<Run> runChild(const QString &program, const QStringList &args)
{
    QProcess p;
    QElapsedTimer wall;
    wall.start();
    p.start(program, args);
    // The limit is ten minutes. A program that cannot be started also ends here, because
    // waitForFinished then returns false.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "child failed: %s %s\n", qPrintable(program), p.readAllStandardError().constData());
        return std::nullopt;
    }
    Run r;
    r.wallMs = double(wall.nsecsElapsed()) / 1e6;
    const QByteArray out = p.readAllStandardOutput().trimmed();
    // Only the last line is parsed, so earlier output does no harm. Without trimming, the final
    // newline would make that last piece empty. Text that is not JSON gives an empty object, whose
    // missing count then fails the check in orchestrate.
    r.answer = QJsonDocument::fromJson(out.split('\n').last()).object();
    r.ms = r.answer.value("ms").toDouble();
    r.peakKb = r.answer.value("peakKb").toInteger();
    r.baseKb = r.answer.value("baseKb").toInteger();
    return r;
}

// Takes a copy because it sorts. For an even number of values it returns the upper middle one: 1,
// 2, 3, 4 gives 3. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

struct Summary {
    double ms = 0, wallMs = 0;
    qint64 peakKb = 0, baseKb = 0;
    QJsonObject answer;
};

// Each figure gets its own median, so the time and the peak may come from different runs. The
// answer is the first run's, so the checks in orchestrate look at that run alone.
Summary summarise(const QList<Run> &runs)
{
    Summary s;
    QList<double> ms, wall, peak, base;
    for (const Run &r : runs) {
        ms.append(r.ms);
        wall.append(r.wallMs);
        peak.append(double(r.peakKb));
        base.append(double(r.baseKb));
    }
    s.ms = median(ms);
    s.wallMs = median(wall);
    s.peakKb = qint64(median(peak));
    s.baseKb = qint64(median(base));
    if (!runs.isEmpty())
        s.answer = runs.first().answer;
    return s;
}

// Generates one file per kind, runs both decoders on it in turn, checks the answers and prints the
// figures. Returns 1 when node is missing, a process fails or a check does not hold.
int orchestrate(int entries, int runs, bool keep)
{
    const QString node = QStandardPaths::findExecutable("node");
    if (node.isEmpty()) {
        std::fprintf(stderr, "node not found\n");
        return 1;
    }
    QTemporaryDir scratch(QDir::tempPath() + "/bench_xtream-XXXXXX");
    // Removal happens in the destructor, so the early returns below clean up too unless --keep was
    // given.
    scratch.setAutoRemove(!keep);
    const QString dir = scratch.path();
    const QString script = dir + "/map.js";
    const QString categories = dir + "/categories.json";
    // The script and the categories are written once and shared by every run of all three kinds.
    writeFile(script, kNodeScript);
    writeFile(categories, categoriesJson());

    struct Kind {
        EntryKind kind;
        const char *file;
        bool php;
    };
    // Series go out as plain UTF-8 and the other two with PHP escapes, so the decoders are timed
    // on both ways of writing strings.
    const Kind kinds[] = {{EntryKind::Movie, "get_vod_streams.json", true},
                          {EntryKind::Series, "get_series.json", false},
                          {EntryKind::Live, "get_live_streams.json", true}};

    std::printf("bench_xtream: %d entries per list, %d cold runs each (fresh process per run), scratch %s\n",
                entries, runs, qPrintable(dir));
    double vodSpeedup = 0, vodMemRatio = 0, vodNodeMemRatio = 0, vodWallSpeedup = 0;
    double seriesSpeedup = 0, liveSpeedup = 0;
    bool allOk = true;
    for (const Kind &k : kinds) {
        const QString path = dir + '/' + k.file;
        const qint64 size = generate(path, k.kind, entries, k.php);
        const QString kindText = xtream::kindName(k.kind);
        std::printf("\n%s: %.1f MB (%s escapes)\n", k.file, double(size) / 1e6,
                    k.php ? "PHP default \\u and \\/" : "unescaped UTF-8");

        QList<Run> ours, theirs;
        for (int i = 0; i < runs; ++i) {
            // Alternate so that neither side always runs on a warmer machine.
            auto a = runChild(QCoreApplication::applicationFilePath(),
                              {"--decode", path, kindText, categories});
            // The script skips the first two arguments, the node program and its own path, and
            // takes the rest by position. This order must match its destructuring line.
            auto b = runChild(node, {script, path, kindText, categories, kHost, kUser, kPass});
            if (!a || !b)
                return 1;
            ours.append(*a);
            theirs.append(*b);
        }
        const Summary o = summarise(ours);
        const Summary n = summarise(theirs);

        const bool countsOk = o.answer.value("count").toInt() == entries
                              && n.answer.value("count").toInt() == entries
                              && o.answer.value("total").toInt() == entries;
        // Compares every field of the three sampled entries. Two answers without spots would also
        // count as equal, but the count check rejects those.
        const bool spotsOk = o.answer.value("spots") == n.answer.value("spots");
        const QJsonArray first = o.answer.value("spots").toArray().first().toArray();
        // The first entry has index 0, so its id is the bare base: 100000 for movies, 5000 for
        // live. The movie text stops at the dot because the extension is random. For series it
        // stays empty, and the URL must then be empty too.
        QString expectedUrl;
        if (k.kind == EntryKind::Movie)
            expectedUrl = kHost + "/movie/" + kUser + '/' + kPass + "/100000.";
        else if (k.kind == EntryKind::Live)
            expectedUrl = kHost + "/live/" + kUser + '/' + kPass + "/5000.ts";
        const bool urlOk = expectedUrl.isEmpty() ? first.at(2).toString().isEmpty()
                                                 : first.at(2).toString().startsWith(expectedUrl);
        const bool ok = countsOk && spotsOk && urlOk;
        allOk = allOk && ok;

        // Node's time over ours, so above 1 means ours is faster: 900 ms against 300 ms gives
        // 3.00. A zero time gives 0 instead of a division by zero.
        const double speedup = o.ms > 0 ? n.ms / o.ms : 0;
        const double wallSpeedup = o.wallMs > 0 ? n.wallMs / o.wallMs : 0;
        // Memory above the base as a multiple of the file size, with KiB turned into bytes first.
        // A peak of 150,000 KiB, a base of 30,000 and a file of 61,440,000 bytes give 120,000 *
        // 1024 / 61,440,000 = 2.00.
        const double ourMem = double(o.peakKb - o.baseKb) * 1024 / double(size);
        const double nodeMem = double(n.peakKb - n.baseKb) * 1024 / double(size);
        std::printf("  ours : %8.1f ms decode (median), %8.1f ms process, peak %7.1f MB (base %.1f MB)\n",
                    o.ms, o.wallMs, double(o.peakKb) / 1024, double(o.baseKb) / 1024);
        std::printf("  node : %8.1f ms decode (median), %8.1f ms process, peak %7.1f MB (base %.1f MB)\n",
                    n.ms, n.wallMs, double(n.peakKb) / 1024, double(n.baseKb) / 1024);
        std::printf("  speed-up %.2fx in-process, %.2fx whole process; memory above base %.2fx file (node %.2fx)\n",
                    speedup, wallSpeedup, ourMem, nodeMem);
        std::printf("  check: counts %s, spot entries equal to node's %s, urls %s\n", countsOk ? "ok" : "FAIL",
                    spotsOk ? "ok" : "FAIL", urlOk ? "ok" : "FAIL");
        std::printf("  sample: %s\n", QJsonDocument(first).toJson(QJsonDocument::Compact).constData());
        if (k.kind == EntryKind::Series)
            seriesSpeedup = speedup;
        if (k.kind == EntryKind::Live)
            liveSpeedup = speedup;
        // The process and memory headline figures come from the movie list alone; the other kinds
        // add only their speed-up.
        if (k.kind == EntryKind::Movie) {
            vodSpeedup = speedup;
            vodWallSpeedup = wallSpeedup;
            vodMemRatio = ourMem;
            vodNodeMemRatio = nodeMem;
        }
    }

    std::printf("\nBENCH json.speedup_vs_node %.2f x\n", vodSpeedup);
    std::printf("BENCH json.series_speedup_vs_node %.2f x\n", seriesSpeedup);
    std::printf("BENCH json.live_speedup_vs_node %.2f x\n", liveSpeedup);
    std::printf("BENCH json.process_speedup_vs_node %.2f x\n", vodWallSpeedup);
    std::printf("BENCH json.mem_vs_file %.2f x\n", vodMemRatio);
    std::printf("BENCH json.node_mem_vs_file %.2f x\n", vodNodeMemRatio);
    // Correctness is a condition of the figures, not a figure: a wrong answer fails the run.
    std::printf("json: answers %s\n", allOk ? "correct" : "WRONG");
    if (!allOk)
        return 1;
    return allOk ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // runChild starts this same program with --decode and three values, five arguments with the
    // program name. This is tested before the options are parsed, so such a process never starts
    // runs of its own.
    if (args.size() == 5 && args[1] == "--decode")
        return runOurs(args[2], args[3], args[4]);

    int entries = 100000;
    int runs = 5;
    bool keep = false;
    for (int i = 1; i < args.size(); ++i) {
        // The value is consumed by the ++i. An option that comes last without a value matches no
        // branch and leaves the default in place.
        if (args[i] == "--entries" && i + 1 < args.size())
            entries = args[++i].toInt();
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == "--keep")
            keep = true;
    }
    // toInt gives 0 for text that is not a number, so "--runs abc" ends up as one run, as do zero
    // and negative values.
    return orchestrate(std::max(entries, 1), std::max(runs, 1), keep);
}
