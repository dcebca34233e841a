#pragma once

#include "database_service.h"
#include "detached.h"
#include "server_model.h"
#include "stream_model.h"
#include "xtream_service.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// Steps shared by the catalogue's loading flows (start-up, activation, the background download).
//
// GCC 12 destroys temporaries of a `co_await` expression twice: every awaited task is a named
// local first.
namespace loading {

inline const QString kLive = QStringLiteral("live");
inline const QString kMovie = QStringLiteral("movie");
inline const QString kSeries = QStringLiteral("series");
inline const QString kDashboard = QStringLiteral("dashboard");

// A playlist holds the whole catalogue: its save completes every type.
inline QStringList allTypes()
{
    return {kLive, kMovie, kSeries};
}

// Waits of the loading flows; tests shorten them.
struct CatalogueTimings {
    std::chrono::milliseconds backgroundDelay{4'000};
    std::chrono::milliseconds betweenTypes{3'000};
    std::chrono::milliseconds sampleWait{12'000};
    std::chrono::milliseconds portionPause{50};
    std::chrono::milliseconds workerTimeout{120'000};
};

// The address of a profile's whole playlist: its own link, else an Xtream account's export.
QString wholePlaylistUrl(const ServerProfile &profile);

// Awaits a downloaded list and saves it when it holds entries; true when it did. The list is the
// whole catalogue of the types in `completes`. Stops without saving once `owner` is gone.
//
// Catalogue-sized lists are moved into saveStreams, and the tasks that produced them end first:
// the database thread then holds the last reference and frees the records there, never the UI
// thread.
QCoro::Task<bool> saveWhenAny(QPointer<QObject> owner, DatabaseService *db,
                              QCoro::Task<StreamList> fetching, QStringList completes);

// Downloads one entries list of the client's account (its categories first) and saves it as the
// whole catalogue of the types in `completes` while it is decoded, a portion at a time, so that
// the decoded list is never held whole; true when it saved any entry. A list cut off in transit
// saves nothing. Stops without saving once `owner` is gone, or when `wanted` says the list is no
// longer wanted once it has come (another playlist was activated meanwhile).
QCoro::Task<bool> saveListWhenAny(QPointer<QObject> owner, DatabaseService *db, XtreamService client,
                                  QString type, QStringList completes, std::function<bool()> wanted = {});

// Keeps the server's category order of a type; a failure is ignored (the order is a nicety).
QCoro::Task<> storeCategoryOrder(DatabaseService *db, QString type, xtream::CategoryMap categories);

// Waits for the task at most `limit`; the task carries on past the limit.
QCoro::Task<> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit);

// Closed when the holder starts going away: every pause of a detached flow ends at once, and the
// flow stops instead of waiting on a timer that would never fire (its frame would never be freed).
class FlowGate : public QObject {
    Q_OBJECT
public:
    bool isClosed() const { return m_closed; }
    void close();
    // Waits `duration`, or until the gate closes; callers check isClosed() afterwards.
    QCoro::Task<> pause(std::chrono::milliseconds duration);

signals:
    void closed();

private:
    bool m_closed = false;
};

} // namespace loading
