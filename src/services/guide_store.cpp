/*
 * The guide's SQLite file and the import that fills it. GuideStore wraps one connection and
 * answers programme queries by channel and time; its bulk writes join a transaction already open
 * or make their own. GuideImport parses on the caller's thread, keeps the channels the catalogue
 * wants and passes them in batches through a bounded queue to a writer thread. From the import's
 * construction until finish() or its destructor has stopped that thread, the store belongs to the
 * writer and nobody else may use it. finish() must follow the last feed(), as it hands over the
 * remaining rows and saves the channel mapping.
 */
#include "guide_store.h"

#include "sqlite_db.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Rows carry long descriptions: a rowid table with a (channel, start) index writes them several
// times faster than a table clustered on that key.
// Longer programmes than this are not looked for when a new one replaces what it overlaps.
constexpr qint64 kLongestProgramme = 24 * 3600;
// Programmes per transaction during an import. Other connections see the rows at each commit, and
// a crash loses no more than the open transaction and the latest commits.
constexpr qint64 kBatch = 20000;

// Run at every opening, so each statement must be harmless on a file that already has its tables.
// The UNIQUE constraint supplies the (channel, start) index the queries below walk, and makes a
// second programme with the same start replace the first.
const char *const schema = R"(
CREATE TABLE IF NOT EXISTS programmes (
  channel TEXT NOT NULL,
  start INTEGER NOT NULL,
  stop INTEGER NOT NULL,
  title TEXT,
  description TEXT,
  UNIQUE (channel, start)
);
-- Pruning goes channel by channel along the (channel, start) index: no index on stop to keep.
DROP INDEX IF EXISTS idx_programmes_stop;
CREATE TABLE IF NOT EXISTS guide_channels (
  key TEXT PRIMARY KEY,
  names TEXT
);
CREATE TABLE IF NOT EXISTS catalogue_channels (
  streamId TEXT PRIMARY KEY,
  epgId TEXT,
  name TEXT,
  archiveDays INTEGER,
  catchupMode TEXT,
  catchupSource TEXT,
  url TEXT
);
CREATE TABLE IF NOT EXISTS channel_map (
  streamId TEXT PRIMARY KEY,
  key TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT
);
)";

// Reads by position: a query passed here must select channel, start, stop, title and description
// in this order.
GuideProgramme programmeOf(sqlite::Statement &q)
{
    GuideProgramme p;
    p.channel = q.column(0).toString();
    p.start = q.column(1).toLongLong();
    p.stop = q.column(2).toLongLong();
    p.title = q.column(3).toString();
    p.description = q.column(4).toString();
    return p;
}

} // namespace

struct GuideStore::Statements {
    sqlite::Statement clear;
    sqlite::Statement insert;
    sqlite::Statement channel;
};

// The order matters: page_size has to precede the switch to WAL, after which SQLite no longer
// changes it, and the statements are prepared last because preparing fails while their tables are
// missing.
GuideStore::GuideStore(const QString &path)
    : m_db(std::make_unique<sqlite::Database>(path)),
      m_st(std::make_unique<Statements>())
{
    // The import and the guide's own connection use the file at once: one waits for the other's
    // lock, from the first statement on (two opening a new file both set its journal).
    m_db->exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    // Rows carry descriptions of a few hundred bytes: larger pages hold several (set before the
    // file's first table; an existing file keeps its size).
    m_db->exec(QStringLiteral("PRAGMA page_size=16384"));
    // A guide can be fetched again: a crash may lose the last commits, never the file.
    m_db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Fewer, larger copies from the log into the file while a guide is read.
    m_db->exec(QStringLiteral("PRAGMA wal_autocheckpoint=4096"));
    // A negative size is in KiB, so the page cache is held to about 4 MiB.
    m_db->exec(QStringLiteral("PRAGMA cache_size=-4096"));
    m_db->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    m_db->exec(QString::fromUtf8(schema));
    m_st->clear = m_db->prepare(QStringLiteral("DELETE FROM programmes WHERE channel = ? AND start > ? AND start < ? AND stop > ?"), true);
    m_st->insert = m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO programmes (channel, start, stop, title, description) VALUES (?, ?, ?, ?, ?)"), true);
    m_st->channel = m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO guide_channels VALUES (?, ?)"), true);
}

GuideStore::~GuideStore()
{
    // An open transaction is committed, not dropped, so that rows from an interrupted import are
    // kept. Nothing may be thrown out of a destructor.
    if (m_inTransaction) {
        try {
            m_db->exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // Closing the file rolls the rest back.
        }
    }
}

// Does nothing inside an open transaction, since SQLite refuses a nested BEGIN. The flag changes
// only after the statement succeeded, here and in commit(), so a failed COMMIT is tried again by
// the destructor.
void GuideStore::begin()
{
    if (m_inTransaction)
        return;
    m_db->exec(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void GuideStore::commit()
{
    if (!m_inTransaction)
        return;
    m_db->exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

// Removes what the new programme overlaps, then inserts it. For a new 20:00 to 21:00, a stored
// 19:30 to 20:15 goes, while 19:00 to 20:00 and 21:00 to 22:00 only touch it and stay. The lower
// bound on start keeps the index scan to one day. With fresh set, the delete is skipped to save
// time, and only an equal start is replaced.
void GuideStore::addProgramme(const GuideProgramme &p, bool fresh)
{
    if (!fresh) {
        m_st->clear.bind(1, p.channel).bind(2, p.start - kLongestProgramme).bind(3, p.stop).bind(4, p.start);
        m_st->clear.run();
    }
    m_st->insert.bind(1, p.channel).bind(2, p.start).bind(3, p.stop).bind(4, p.title).bind(5, p.description);
    m_st->insert.run();
}

// Names share one column, separated by line feeds; channelNames() splits them the same way.
void GuideStore::addChannel(const QString &key, const QStringList &names)
{
    m_st->channel.bind(1, key).bind(2, names.join(QLatin1Char('\n')));
    m_st->channel.run();
}

QSet<QString> GuideStore::storedChannels()
{
    QSet<QString> out;
    sqlite::Statement q = m_db->prepare(QStringLiteral("SELECT DISTINCT channel FROM programmes"));
    while (q.step())
        out.insert(q.column(0).toString());
    return out;
}

// A programme goes only if it ended strictly before the limit: with 1000, one that stops at 999 is
// deleted and one that stops at 1000 stays. The condition on start adds no restriction for a
// programme that stops after it starts, but bounds the index range. Answers the number of rows
// deleted.
qint64 GuideStore::prune(qint64 before)
{
    const bool own = !m_inTransaction;
    if (own)
        begin();
    sqlite::Statement q = m_db->prepare(QStringLiteral("DELETE FROM programmes WHERE channel = ? AND start < ? AND stop < ?"));
    qint64 removed = 0;
    for (const QString &channel : storedChannels()) {
        q.bind(1, channel).bind(2, before).bind(3, before).run();
        // changes() counts the rows of the latest delete, so it must be read before the next
        // channel's delete runs.
        removed += m_db->scalar(QStringLiteral("SELECT changes()")).toLongLong();
    }
    if (own)
        commit();
    return removed;
}

// The first two programmes still to end after the given time. In a gap between programmes both lie
// ahead, so the first is on air only if its start has passed.
QList<GuideProgramme> GuideStore::nowAndNext(const QString &channel, qint64 at)
{
    QList<GuideProgramme> out;
    sqlite::Statement q = m_db->prepare(QStringLiteral(
        "SELECT channel, start, stop, title, description FROM programmes "
        "WHERE channel = ? AND stop > ? AND start > ? ORDER BY start LIMIT 2"));
    q.bind(1, channel).bind(2, at).bind(3, at - kLongestProgramme);
    while (q.step())
        out.append(programmeOf(q));
    return out;
}

// Programmes that overlap the span, even partly: for 18:00 to 20:00, one from 17:30 to 18:30 is
// included, but one ending at 18:00 or starting at 20:00 is not.
QList<GuideProgramme> GuideStore::between(const QString &channel, qint64 from, qint64 to)
{
    QList<GuideProgramme> out;
    sqlite::Statement q = m_db->prepare(QStringLiteral(
        "SELECT channel, start, stop, title, description FROM programmes "
        "WHERE channel = ? AND start < ? AND stop > ? AND start > ? ORDER BY start"));
    q.bind(1, channel).bind(2, to).bind(3, from).bind(4, from - kLongestProgramme);
    while (q.step())
        out.append(programmeOf(q));
    return out;
}

QStringList GuideStore::channelNames(const QString &key)
{
    sqlite::Statement q = m_db->prepare(QStringLiteral("SELECT names FROM guide_channels WHERE key = ?"));
    q.bind(1, key);
    if (!q.step())
        return {};
    return q.column(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qint64 GuideStore::programmeCount()
{
    return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM programmes")).toLongLong();
}

// Replaces the whole list in one transaction, so another connection sees the old list or the new
// one, not a mixture. Rows go in by list order, which catalogueChannels() gives back through
// rowid.
void GuideStore::setCatalogueChannels(const QList<GuideChannel> &channels)
{
    const bool own = !m_inTransaction;
    if (own)
        begin();
    m_db->exec(QStringLiteral("DELETE FROM catalogue_channels"));
    sqlite::Statement q = m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO catalogue_channels VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const GuideChannel &c : channels) {
        q.bind(1, c.streamId).bind(2, c.epgId).bind(3, c.name).bind(4, qint64(c.archiveDays)).bind(5, c.catchupMode).bind(6, c.catchupSource).bind(7, c.url);
        q.run();
    }
    if (own)
        commit();
}

QList<GuideChannel> GuideStore::catalogueChannels()
{
    QList<GuideChannel> out;
    sqlite::Statement q = m_db->prepare(QStringLiteral(
        "SELECT streamId, epgId, name, archiveDays, catchupMode, catchupSource, url FROM catalogue_channels ORDER BY rowid"));
    while (q.step()) {
        GuideChannel c;
        c.streamId = q.column(0).toString();
        c.epgId = q.column(1).toString();
        c.name = q.column(2).toString();
        c.archiveDays = int(q.column(3).toLongLong());
        c.catchupMode = q.column(4).toString();
        c.catchupSource = q.column(5).toString();
        c.url = q.column(6).toString();
        out.append(c);
    }
    return out;
}

// Adds to the stored mapping and overwrites equal stream ids; entries from earlier sources that
// this one did not match remain.
void GuideStore::addMapping(const QHash<QString, QString> &streamToKey)
{
    const bool own = !m_inTransaction;
    if (own)
        begin();
    sqlite::Statement q = m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO channel_map VALUES (?, ?)"));
    for (auto it = streamToKey.cbegin(); it != streamToKey.cend(); ++it) {
        q.bind(1, it.key()).bind(2, it.value());
        q.run();
    }
    if (own)
        commit();
}

QHash<QString, QString> GuideStore::mapping()
{
    QHash<QString, QString> out;
    sqlite::Statement q = m_db->prepare(QStringLiteral("SELECT streamId, key FROM channel_map"));
    while (q.step())
        out.insert(q.column(0).toString(), q.column(1).toString());
    return out;
}

QString GuideStore::meta(const QString &key)
{
    sqlite::Statement q = m_db->prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    q.bind(1, key);
    return q.step() ? q.column(0).toString() : QString();
}

void GuideStore::setMeta(const QString &key, const QString &value)
{
    sqlite::Statement q = m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO meta VALUES (?, ?)"));
    q.bind(1, key).bind(2, value).run();
}

// Begins its own transaction, so it must not be called while another is open on this connection.
void GuideStore::clear()
{
    m_db->exec(QStringLiteral("BEGIN; DELETE FROM programmes; DELETE FROM guide_channels; DELETE FROM catalogue_channels; "
                              "DELETE FROM channel_map; DELETE FROM meta; COMMIT"));
}

// What the read hands over at a time: enough that handing over costs little, few enough that
// memory stays flat.
struct GuideImport::Batch {
    std::vector<GuideProgramme> programmes;
    std::vector<std::pair<QString, QStringList>> channels;
};

// The mutex covers the queue and the closing flag. One condition serves both sides: the writer
// waits on it for work, the parsing thread for room. closing means that no further batch is taken;
// the parser sets it at the end, the writer when it fails.
struct GuideImport::Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch> queue;
    bool closing = false;
    QString error;
    std::thread thread;
};

namespace {
// With three batches waiting, one being written and one being filled, about 10000 programmes are
// in memory at most.
constexpr size_t kHandOver = 2000; // programmes per batch
constexpr size_t kQueued = 3;      // batches waiting at most
} // namespace

// The delegated constructor has already started the writer; the fields filled here are used by the
// parsing thread alone. Channels that have a guide id are indexed by name too, so they can still
// be matched when the guide lacks that id.
GuideImport::GuideImport(GuideStore &store, const QList<GuideChannel> &channels)
    : GuideImport(store, QSet<QString>())
{
    m_catalogue = channels;
    for (qsizetype i = 0; i < m_catalogue.size(); ++i) {
        const GuideChannel &c = m_catalogue.at(i);
        if (!c.epgId.isEmpty())
            m_wanted.insert(c.epgId);
        const QString key = guide_rules::matchKey(c.name);
        if (!key.isEmpty())
            m_byName[key].append(i);
    }
}

void GuideImport::onChannel(const QString &key, const QStringList &names)
{
    if (!m_wanted.contains(key)) {
        // A guide channel no catalogue id names: kept when one of its names is a catalogue
        // channel's name (the first guide channel to claim a catalogue channel keeps it).
        bool claimed = false;
        for (const QString &name : names) {
            const auto hit = m_byName.constFind(guide_rules::matchKey(name));
            if (hit == m_byName.cend())
                continue;
            for (const qsizetype i : *hit) {
                if (!m_nameMatch.contains(i)) {
                    m_nameMatch.insert(i, key);
                    claimed = true;
                }
            }
        }
        if (!claimed)
            return;
        // Lets the programmes of this channel that follow in the guide pass wants(); those of an
        // unclaimed channel are turned away there.
        m_wanted.insert(key);
    }
    m_seen.insert(key);
    m_batch->channels.emplace_back(key, names);
}

bool GuideImport::wants(const QString &key)
{
    if (!m_wanted.contains(key))
        return false;
    // Noted here as well as in onChannel(), so a channel that has programmes but no entry of its
    // own still counts as found.
    m_seen.insert(key);
    return true;
}

// An id the guide really contained wins over a match by name; a catalogue channel with neither is
// left out, which keeps its earlier mapping.
QHash<QString, QString> GuideImport::found() const
{
    QHash<QString, QString> out;
    for (qsizetype i = 0; i < m_catalogue.size(); ++i) {
        const GuideChannel &c = m_catalogue.at(i);
        if (!c.epgId.isEmpty() && m_seen.contains(c.epgId))
            out.insert(c.streamId, c.epgId);
        else if (const auto it = m_nameMatch.constFind(i); it != m_nameMatch.cend())
            out.insert(c.streamId, *it);
    }
    return out;
}

GuideImport::GuideImport(GuideStore &store, QSet<QString> wanted)
    : m_store(store),
      m_wanted(std::move(wanted)),
      m_batch(std::make_unique<Batch>()),
      m_writer(std::make_unique<Writer>()),
      m_reader([this](const QString &id) { return wants(id); },
               [this](const QString &id, const QStringList &names) { onChannel(id, names); },
               [this](GuideProgramme &&p) {
                   // hand() may block here until the writer catches up, which in turn holds back
                   // the caller of feed().
                   m_batch->programmes.push_back(std::move(p));
                   if (m_batch->programmes.size() >= kHandOver)
                       hand(false);
               })
{
    // Read before the writer owns the store, and not updated later: a channel that gets its first
    // rows from this import counts as new until the import ends.
    m_stored = m_store.storedChannels();
    m_store.begin();
    m_batch->programmes.reserve(kHandOver);
    // The store is the writer's alone until it stops.
    m_writer->thread = std::thread([this] {
        Writer &w = *m_writer;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(w.mutex);
                w.changed.wait(lock, [&] { return !w.queue.empty() || w.closing; });
                // Leaves only when the queue is empty, so batches queued before closing are still
                // written.
                if (w.queue.empty())
                    return;
                batch = std::move(w.queue.front());
                w.queue.pop_front();
            }
            // Room has been made: wakes a hand() that waits on a full queue. The batch is written
            // outside the lock, so parsing goes on meanwhile.
            w.changed.notify_all();
            // An exception leaving a thread function would end the process, so it is kept as text.
            // Setting closing also releases a hand() waiting for room that would never come; it
            // then throws the stored error.
            try {
                write(batch);
            } catch (const std::exception &e) {
                const std::lock_guard lock(w.mutex);
                w.error = QString::fromUtf8(e.what());
                w.queue.clear();
                w.closing = true;
                w.changed.notify_all();
                return;
            } catch (...) {
                const std::lock_guard lock(w.mutex);
                w.error = QStringLiteral("the guide could not be stored");
                w.queue.clear();
                w.closing = true;
                w.changed.notify_all();
                return;
            }
        }
    });
}

GuideImport::~GuideImport()
{
    // After finish() this and the commit do nothing. For an import given up early, queued batches
    // are still written, but the one being filled is dropped.
    stopWriter();
    try {
        m_store.commit();
    } catch (...) {
        // The store's own destructor tries once more.
    }
}

void GuideImport::write(Batch &batch)
{
    for (const auto &[key, names] : batch.channels)
        m_store.addChannel(key, names);
    for (const GuideProgramme &p : batch.programmes) {
        // A channel new to the file has nothing a programme could overlap.
        m_store.addProgramme(p, !m_stored.contains(p.channel));
        ++m_programmes;
        // The count runs on across batches: with 2000 programmes each, every tenth full batch ends
        // in a commit.
        if (++m_inBatch >= kBatch) {
            m_store.commit();
            m_store.begin();
            m_inBatch = 0;
        }
    }
}

void GuideImport::hand(bool last)
{
    Writer &w = *m_writer;
    std::unique_lock lock(w.mutex);
    w.changed.wait(lock, [&] { return w.queue.size() < kQueued || w.closing; });
    if (!w.error.isEmpty())
        throw std::runtime_error(w.error.toStdString()); // stops the read
    if (w.closing)
        return;
    if (!m_batch->programmes.empty() || !m_batch->channels.empty()) {
        // A moved-from batch has unspecified contents, so it is reset before it is filled again.
        w.queue.push_back(std::move(*m_batch));
        *m_batch = Batch();
        m_batch->programmes.reserve(kHandOver);
    }
    // Set under the same lock as the last push, so the writer cannot see closing and leave before
    // that batch is queued.
    if (last)
        w.closing = true;
    lock.unlock();
    w.changed.notify_all();
}

void GuideImport::stopWriter()
{
    // Makes a second call harmless: after the join the thread is no longer joinable.
    if (!m_writer->thread.joinable())
        return;
    {
        const std::lock_guard lock(m_writer->mutex);
        m_writer->closing = true;
    }
    m_writer->changed.notify_all();
    m_writer->thread.join();
}

bool GuideImport::feed(const char *data, qsizetype size)
{
    return m_reader.feed(data, size);
}

QString GuideImport::error() const
{
    // A storage failure comes first, because it is what made the reader stop.
    const QString stored = m_writer->error;
    return stored.isEmpty() ? m_reader.error() : stored;
}

// The reader ends first, as it may still deliver programmes; then the partly filled batch is
// handed over and the writer joined, which returns the store to this thread for the mapping and
// the commit. Both are done for an incomplete guide too, so what it gave stays usable.
bool GuideImport::finish()
{
    bool complete = m_reader.finish();
    try {
        hand(true);
    } catch (...) {
        complete = false;
    }
    stopWriter();
    if (!m_writer->error.isEmpty())
        complete = false;
    if (!m_catalogue.isEmpty())
        m_store.addMapping(found());
    m_store.commit();
    return complete;
}
