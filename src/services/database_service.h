#pragma once

#include "app_settings.h"
#include "guide_rules.h"
#include "parental_rules.h"
#include "server_model.h"
#include "stream_model.h"

#include <QException>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

// A failed SQLite operation, with the statement that failed.
class DatabaseError : public QException {
public:
    explicit DatabaseError(QString message)
        : m_message(std::move(message)),
          m_utf8(m_message.toUtf8()) {}
    const char *what() const noexcept override { return m_utf8.constData(); }
    QString message() const { return m_message; }
    void raise() const override { throw *this; }
    DatabaseError *clone() const override { return new DatabaseError(*this); }

private:
    QString m_message;
    QByteArray m_utf8;
};

namespace sqlite {
class Statement;
}
class StreamFeed;

// Ordered category -> count; QMap would re-sort the keys.
using CategoryCounts = QList<std::pair<QString, qint64>>;

// The local SQLite store. One connection, used only on the service's own thread; every
// operation is queued there and awaited by the caller, so the UI thread never touches disk.
//
// Reads of the catalogue, history and favourites never fail (they answer empty values);
// updateWatchProgress swallows its failures; every other operation throws DatabaseError.
class DatabaseService : public QObject {
    Q_OBJECT

public:
    static constexpr int schemaVersion = 4;
    static constexpr int chunkSize = 500;
    // A save this large into an empty catalogue builds the secondary indexes after the rows.
    static constexpr qsizetype bulkLoadSize = 5000;
    static QString fileName() { return QStringLiteral("zavora_v4.db"); }

    // The one instance the application shares; its file lives in the data folder.
    static DatabaseService *shared();

    explicit DatabaseService(QString filePath, QObject *parent = nullptr);
    ~DatabaseService() override;

    QString filePath() const { return m_filePath; }

    // Opens (creating or upgrading) the file on first use; later calls return at once.
    QCoro::Task<> database();

    // Catalogue
    // Saves in transactions of chunkSize rows. `completes` names the types whose whole list
    // this is: each counts as incomplete from the first chunk's commit until the last one's,
    // so a save cut short (a crash, a kill) is known at the next start.
    QCoro::Task<> saveStreams(StreamList streams, QStringList completes = {});
    // The same for a list still being decoded: each portion of the feed is saved (in transactions
    // of at most chunkSize rows) as it arrives, so the whole list is never held at once. The
    // types in `completes` count as incomplete from the first commit until the feed's end, and
    // stay so when the feed stopped early. Answers the entries saved.
    QCoro::Task<qint64> saveStreams(std::shared_ptr<StreamFeed> feed, QStringList completes = {});
    // Types whose last whole-list save never finished.
    QCoro::Task<QStringList> incompleteTypes();
    // Records that `type` is stored in full: its incomplete mark goes and, when given, the
    // setting `flagKey` becomes "true", in one transaction.
    QCoro::Task<> markTypeComplete(QString type, QString flagKey = {});
    QCoro::Task<> saveStream(StreamModel stream);
    // Empties the catalogue (and forgets its incomplete marks).
    QCoro::Task<> clearAllStreams();
    // Deletes the entries of a type whose ids start with `prefix`, except favourites and
    // watched entries, but only when `replacing` (the size of the list that supersedes them) is
    // at least 95 % of their number: a short list never wipes a longer one. Answers how many went.
    QCoro::Task<qint64> removeStreamsByIdPrefix(QString type, QString prefix, qint64 replacing);
    QCoro::Task<qint64> countStreamsByType(QString type);
    // Whether any entry of `type` is stored: one row looked up, not a count of them all.
    QCoro::Task<bool> hasStreams(QString type);
    QCoro::Task<CategoryCounts> getCategoryCounts(QString type);
    QCoro::Task<StreamList> getStreamsByTypeAndCategory(QString type, QString category, int limit);
    QCoro::Task<StreamList> searchStreams(QString type, QString query);
    QCoro::Task<StreamList> getTopRatedStreams(QString type);
    QCoro::Task<StreamList> getNewestStreams(QString type);
    // Per category, the entries of `type` the panel marked adult that the lock hides now (none
    // while it hides no adult content): the category list leaves them out of its counts.
    QCoro::Task<CategoryCounts> getLockedMarkCounts(QString type);
    // One entry by id, unless the lock hides it; absent also on a failed read.
    QCoro::Task<std::optional<StreamModel>> getStreamById(QString id);

    // The lock in force for every read of entries above (counts excepted: the loading flows
    // decide on them). Reads queued after this call see it.
    QCoro::Task<> setLockFilter(parental::Filter filter);

    // Channel numbers: the live entries in stored order with the number the playlist gave each
    // (0: none). The numbers and adult marks a playlist gives replace the previous ones.
    QCoro::Task<QList<std::pair<QString, int>>> liveChannelNumbers();
    QCoro::Task<> replaceChannelMarks(QList<guide_rules::ChannelMark> marks);

    // History and favourites
    // The user's lists as the screens show them, or whole (the backend copy must lose nothing
    // the lock hides).
    enum class LockScope { Shown,
                           All };
    QCoro::Task<StreamList> getHistory(LockScope scope = LockScope::Shown);
    QCoro::Task<> updateWatchProgress(QString id, qint64 position, qint64 duration);
    QCoro::Task<QVariantMap> getWatchProgress(QString id);
    QCoro::Task<> removeFromHistory(QString id);
    QCoro::Task<> clearHistory();
    // The history of the entries of one type; the catalogue tells which ids are of that type.
    QCoro::Task<> clearHistoryOfType(QString type);
    QCoro::Task<StreamList> getFavorites(LockScope scope = LockScope::Shown);
    QCoro::Task<> addFavorite(QString id);
    QCoro::Task<> removeFavorite(QString id);

    // Playlists
    QCoro::Task<QList<ServerProfile>> getServers();
    QCoro::Task<> saveServer(ServerProfile profile);
    QCoro::Task<> setActiveServer(QString id);
    QCoro::Task<> deleteServer(QString id);

    // Settings
    QCoro::Task<std::optional<QString>> getSetting(QString key);
    QCoro::Task<> saveSetting(QString key, QString value);
    QCoro::Task<AppSettings> loadSettings();
    QCoro::Task<> saveSettings(AppSettings settings);

    // One catalogue row whose columns are in StreamModel::keys() order, converted by position
    // with the rules of StreamModel::fromMap (throws RecordError where it would).
    static StreamModel streamFromRow(const sqlite::Statement &row);

private:
    struct Connection;

    // The open connection; database thread only. Opens, creates or upgrades on first use.
    Connection &connection();
    // Queues job(connection) on the database thread; awaiting the future rethrows its failure.
    template <typename Job>
    auto queue(Job job);

    QString m_filePath;
    QThreadPool m_thread; // exactly one thread: the connection's only user
    std::unique_ptr<Connection> m_connection;
};
