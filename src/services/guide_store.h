#pragma once

#include "guide_rules.h"
#include "xmltv_reader.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

namespace sqlite {
class Database;
}

// The programme guide, in a database file of its own beside the catalogue's (whose format is
// fixed): programmes by channel key and start time (seconds, UTC), and the guide's channels.
// An object belongs to one thread at a time; the import writes through one, readers open their
// own (WAL lets them read while it writes).
class GuideStore {
public:
    // Opens the file, making it when missing. Throws DatabaseError when it cannot.
    explicit GuideStore(const QString &path);
    ~GuideStore();
    GuideStore(const GuideStore &) = delete;
    GuideStore &operator=(const GuideStore &) = delete;

    // A programme replaces those of its channel that it overlaps (a schedule that moved), so
    // a newer guide wins where it speaks and the older one stays where it does not. A channel
    // known to have nothing stored (`fresh`) skips that search.
    void addProgramme(const GuideProgramme &programme, bool fresh = false);
    // The channels that have programmes stored.
    QSet<QString> storedChannels();
    void addChannel(const QString &key, const QStringList &names);
    // Writes go in transactions of a few thousand programmes: the journal stays small.
    void begin();
    void commit();

    // Removes programmes that ended before `before`; the number removed.
    qint64 prune(qint64 before);

    // The programme on air at `at` and the one after it (either may be missing).
    QList<GuideProgramme> nowAndNext(const QString &channel, qint64 at);
    // The programmes of a channel that overlap [from, to), in order.
    QList<GuideProgramme> between(const QString &channel, qint64 from, qint64 to);
    // The names the guide gives a channel key.
    QStringList channelNames(const QString &key);
    qint64 programmeCount();

    // The catalogue's live channels as the guide knows them (replaced whole).
    void setCatalogueChannels(const QList<GuideChannel> &channels);
    QList<GuideChannel> catalogueChannels();
    // Which guide channel key each catalogue channel (stream id) reads; set entries replace
    // earlier ones, others stay.
    void addMapping(const QHash<QString, QString> &streamToKey);
    QHash<QString, QString> mapping();
    // Small facts about the guide ("source", "refreshedAt", ...).
    QString meta(const QString &key);
    void setMeta(const QString &key, const QString &value);
    // Forgets everything: another playlist's guide.
    void clear();

private:
    struct Statements;
    std::unique_ptr<sqlite::Database> m_db;
    std::unique_ptr<Statements> m_st;
    bool m_inTransaction = false;
};

// Reads an XMLTV document into a store as its bytes arrive: only programmes of `wanted`
// channel keys are kept. What was read before a cut or a fault stays stored.
class GuideImport {
public:
    GuideImport(GuideStore &store, QSet<QString> wanted);
    // Keeps the guide of these catalogue channels: by guide id, else by a display name that
    // matches the channel's name (guide_rules::matchKey). finish() stores which key each
    // channel found.
    GuideImport(GuideStore &store, const QList<GuideChannel> &channels);
    ~GuideImport();
    GuideImport(const GuideImport &) = delete;
    GuideImport &operator=(const GuideImport &) = delete;

    bool feed(const char *data, qsizetype size);
    // Commits what was read; false when the document was cut or broken.
    bool finish();

    qint64 programmes() const { return m_programmes; }
    QString error() const;

    // The key found for each catalogue channel so far.
    QHash<QString, QString> found() const;

private:
    void onChannel(const QString &key, const QStringList &names);
    bool wants(const QString &key);
    // Reading and storing overlap: the read hands batches to a thread that writes them.
    struct Batch;
    struct Writer;
    void hand(bool last);
    void write(Batch &batch);
    void stopWriter();

    GuideStore &m_store;
    QSet<QString> m_wanted;
    QList<GuideChannel> m_catalogue;
    QHash<QString, QList<qsizetype>> m_byName; // match key -> catalogue channels
    QHash<qsizetype, QString> m_nameMatch;     // catalogue channel -> key found by name
    QSet<QString> m_seen;                      // wanted keys met in the guide
    QSet<QString> m_stored;                    // keys with programmes from before this import
    std::atomic<qint64> m_programmes = 0;
    qint64 m_inBatch = 0; // the writer's
    std::unique_ptr<Batch> m_batch;
    std::unique_ptr<Writer> m_writer;
    XmltvReader m_reader;
};
