#include "guide_store.h"

#include "sqlite_db.h"

namespace {

// Rows carry long descriptions: a rowid table with a (channel, start) index writes them several
// times faster than a table clustered on that key.
// Longer programmes than this are not looked for when a new one replaces what it overlaps.
constexpr qint64 kLongestProgramme = 24 * 3600;
constexpr qint64 kBatch = 5000;

const char *const schema = R"(
CREATE TABLE IF NOT EXISTS programmes (
  channel TEXT NOT NULL,
  start INTEGER NOT NULL,
  stop INTEGER NOT NULL,
  title TEXT,
  description TEXT,
  UNIQUE (channel, start)
);
CREATE INDEX IF NOT EXISTS idx_programmes_stop ON programmes(stop);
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

GuideStore::GuideStore(const QString &path)
    : m_db(std::make_unique<sqlite::Database>(path)),
      m_st(std::make_unique<Statements>())
{
    // A guide can be fetched again: a crash may lose the last commits, never the file.
    m_db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    m_db->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // The import and the screens use the file at once: a writer waits for the other's commit.
    m_db->exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    m_db->exec(QString::fromUtf8(schema));
    m_st->clear = m_db->prepare(QStringLiteral("DELETE FROM programmes WHERE channel = ? AND start > ? AND start < ? AND stop > ?"), true);
    m_st->insert = m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO programmes (channel, start, stop, title, description) VALUES (?, ?, ?, ?, ?)"), true);
    m_st->channel = m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO guide_channels VALUES (?, ?)"), true);
}

GuideStore::~GuideStore()
{
    if (m_inTransaction) {
        try {
            m_db->exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // Closing the file rolls the rest back.
        }
    }
}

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

void GuideStore::addProgramme(const GuideProgramme &p)
{
    m_st->clear.bind(1, p.channel).bind(2, p.start - kLongestProgramme).bind(3, p.stop).bind(4, p.start);
    m_st->clear.run();
    m_st->insert.bind(1, p.channel).bind(2, p.start).bind(3, p.stop).bind(4, p.title).bind(5, p.description);
    m_st->insert.run();
}

void GuideStore::addChannel(const QString &key, const QStringList &names)
{
    m_st->channel.bind(1, key).bind(2, names.join(QLatin1Char('\n')));
    m_st->channel.run();
}

qint64 GuideStore::prune(qint64 before)
{
    sqlite::Statement q = m_db->prepare(QStringLiteral("DELETE FROM programmes WHERE stop < ?"));
    q.bind(1, before).run();
    return m_db->scalar(QStringLiteral("SELECT changes()")).toLongLong();
}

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

void GuideStore::clear()
{
    m_db->exec(QStringLiteral("BEGIN; DELETE FROM programmes; DELETE FROM guide_channels; DELETE FROM catalogue_channels; "
                              "DELETE FROM channel_map; DELETE FROM meta; COMMIT"));
}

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
        m_wanted.insert(key);
    }
    m_seen.insert(key);
    m_store.addChannel(key, names);
}

bool GuideImport::wants(const QString &key)
{
    if (!m_wanted.contains(key))
        return false;
    m_seen.insert(key);
    return true;
}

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
      m_reader([this](const QString &id) { return wants(id); },
               [this](const QString &id, const QStringList &names) { onChannel(id, names); },
               [this](GuideProgramme &&p) {
                   m_store.addProgramme(p);
                   ++m_programmes;
                   if (++m_inBatch >= kBatch) {
                       m_store.commit();
                       m_store.begin();
                       m_inBatch = 0;
                   }
               })
{
    m_store.begin();
}

GuideImport::~GuideImport()
{
    try {
        m_store.commit();
    } catch (...) {
        // The store's own destructor tries once more.
    }
}

bool GuideImport::feed(const char *data, qsizetype size)
{
    return m_reader.feed(data, size);
}

bool GuideImport::finish()
{
    const bool complete = m_reader.finish();
    if (!m_catalogue.isEmpty())
        m_store.addMapping(found());
    m_store.commit();
    return complete;
}
