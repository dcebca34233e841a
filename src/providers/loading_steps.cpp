#include "loading_steps.h"

#include "list_stream.h"
#include "logging.h"
#include "stream_feed.h"

#include <QGlobalStatic>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QThreadPool>
#include <qcoro/qcorosignal.h>

#include <atomic>
#include <memory>

namespace loading {

namespace {

// Signals once, so a waiter can stop waiting early while what it waited for goes on.
class Done : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish()
    {
        done = true;
        emit finished();
    }
signals:
    void finished();
};

QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<Done> done)
{
    try {
        co_await task;
    } catch (...) {
        qCWarning(lcLoader) << "a loading step failed:" << logging::currentError();
        // Nobody waits for the outcome any more, only for the end.
    }
    done->finish();
}

} // namespace

QString wholePlaylistUrl(const ServerProfile &profile)
{
    if (!profile.url.isEmpty() || profile.type != QLatin1String("xtream"))
        return profile.url;
    return xtream::Account(profile.host, profile.username, profile.password).m3uUrl();
}

QCoro::Task<bool> saveWhenAny(QPointer<QObject> owner, DatabaseService *db,
                              QCoro::Task<StreamList> fetching, QStringList completes)
{
    StreamList entries;
    {
        // Scoped: the finished task would keep a second reference to the list, and the save
        // must hold the only one so that the database thread frees it.
        auto task = std::move(fetching);
        entries = co_await task;
    }
    if (!owner || entries.isEmpty())
        co_return false;
    auto saving = db->saveStreams(std::move(entries), std::move(completes));
    co_await saving;
    co_return true;
}

namespace {

// The threads that decode the lists a loading flow saves. At exit a decode waiting on a save
// that will never come is told to stop, so the threads end.
struct ListWorkers {
    std::atomic_bool closing{false};
    QThreadPool pool;
    ListWorkers() { pool.setMaxThreadCount(2); }
    ~ListWorkers()
    {
        closing = true;
        pool.waitForDone();
    }
    ListWorkers(const ListWorkers &) = delete;
    ListWorkers &operator=(const ListWorkers &) = delete;
};
Q_GLOBAL_STATIC(ListWorkers, listWorkers)

// Portions waiting between the decode and the save.
constexpr qsizetype feedCapacity = 8;

} // namespace

QCoro::Task<bool> saveListWhenAny(QPointer<QObject> owner, DatabaseService *db, XtreamService client,
                                  QString type, QStringList completes, std::function<bool()> wanted)
{
    const std::optional<xtream::EntryKind> kind = xtream::kindFromName(type);
    if (!kind)
        co_return false;
    auto fetchingCategories = client.fetchCategories(xtream::categoriesAction(*kind));
    xtream::CategoryMap categories = co_await fetchingCategories;
    if (!owner)
        co_return false;
    ListRequest request;
    request.account = client.account();
    request.categories = std::move(categories);
    request.kind = *kind;
    request.cancelled = &listWorkers()->closing;
    HttpResponse response;
    {
        auto fetching = client.http()->get(QUrl(client.account().actionUrl(xtream::streamsAction(*kind))),
                                           XtreamService::requestHeaders(), client.timeouts().streams);
        response = co_await fetching;
    }
    if (!owner || !response.is(200) || (wanted && !wanted()))
        co_return false;
    auto feed = std::make_shared<StreamFeed>(feedCapacity, request.cancelled);
    startBodyFeed(&listWorkers()->pool, std::move(response.body), response.charset, std::move(request), feed,
                  DatabaseService::chunkSize);
    auto saving = db->saveStreams(std::move(feed), std::move(completes));
    const qint64 saved = co_await saving;
    co_return saved > 0;
}

QCoro::Task<> storeCategoryOrder(DatabaseService *db, QString type, xtream::CategoryMap categories)
{
    try {
        const QByteArray names =
            QJsonDocument(QJsonArray::fromStringList(categories.names())).toJson(QJsonDocument::Compact);
        auto saving = db->saveSetting(QStringLiteral("category_order_") + type, QString::fromUtf8(names));
        co_await saving;
    } catch (...) {
        qCWarning(lcLoader) << "storing the category order failed:" << logging::currentError();
        // The catalogue is usable without it.
    }
}

QCoro::Task<> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<Done>();
    startDetached(runToEnd(std::move(task), done));
    if (done->done)
        co_return;
    auto finishing = qCoro(done.get(), &Done::finished, limit);
    co_await finishing;
}

void FlowGate::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
}

QCoro::Task<> FlowGate::pause(std::chrono::milliseconds duration)
{
    if (m_closed)
        co_return;
    auto done = std::make_unique<Done>();
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, done.get(), &Done::finish);
    connect(this, &FlowGate::closed, done.get(), &Done::finish);
    timer.start(duration);
    auto finishing = qCoro(done.get(), &Done::finished);
    co_await finishing;
}

} // namespace loading

#include "loading_steps.moc"
