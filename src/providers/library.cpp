/*
 * Keeps the user's lists in step with the database and with each other. Reloads and toggles go to
 * the database first and then replace the favourites or history model. The signals of those two
 * models run refreshDerived(), which recomputes the continue-watching row and the lists of the
 * browsed type. Progress lookups read the history model in memory and never wait for the database.
 */
#include "library.h"

#include "database_service.h"
#include "library_rules.h"

#include <QPointer>

#include <algorithm>

Library::Library(DatabaseService *db, QObject *parent)
    : QObject(parent),
      m_db(db)
{
    // The history is written by playback as well; the derived rows follow any change of it.
    for (StreamListModel *list : {m_history.get(), m_favorites.get()}) {
        const bool isHistory = list == m_history.get();
        const auto changed = [this, isHistory] {
            // Refreshed before the signal, so its handlers find derived rows that already match
            // the source list.
            refreshDerived();
            if (isHistory) {
                ++m_historyRevision;
                emit historyChanged();
            } else
                emit favoritesChanged();
        };
        connect(list, &QAbstractItemModel::rowsInserted, this, changed);
        connect(list, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(list, &QAbstractItemModel::rowsMoved, this, changed);
        connect(list, &QAbstractItemModel::dataChanged, this, changed);
        connect(list, &QAbstractItemModel::modelReset, this, changed);
    }
}

Library::~Library() = default;

void Library::setType(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    refreshDerived();
    emit typeChanged();
}

void Library::refreshDerived()
{
    const StreamList &history = m_history->rows();
    m_continueWatching->replace(library::continueWatchingOf(history));
    m_historyOfType->replace(library::ofType(history, m_type));
    m_favoritesOfType->replace(library::ofType(m_favorites->rows(), m_type));
}

QCoro::Task<> Library::reloadFavorites()
{
    // This object may be destroyed while the query runs, so the guard is tested before a member is
    // touched again.
    QPointer<Library> self(this);
    auto reading = m_db->getFavorites();
    const StreamList favs = co_await reading;
    if (!self)
        co_return;
    QSet<QString> ids;
    for (const StreamModel &s : favs)
        ids.insert(s.id);
    // The ids first: views re-read isFavorite while the list model reports its change.
    const bool idsChanged = ids != m_favoriteIds;
    m_favoriteIds = ids;
    m_favorites->replace(favs);
    // The same favourites in another order give an equal set, and this signal is then skipped.
    if (idsChanged)
        emit favoritesChanged();
}

QCoro::Task<> Library::reloadHistory()
{
    QPointer<Library> self(this);
    auto reading = m_db->getHistory();
    const StreamList history = co_await reading;
    if (!self)
        co_return;
    m_history->replace(history);
}

QCoro::Task<> Library::toggleFavorite(StreamModel stream)
{
    QPointer<Library> self(this);
    // The ids of the last reload decide the direction; the set changes only in the reload after
    // the write.
    auto writing = m_favoriteIds.contains(stream.id) ? m_db->removeFavorite(stream.id)
                                                     : m_db->addFavorite(stream.id);
    co_await writing;
    if (!self)
        co_return;
    auto reloading = reloadFavorites();
    co_await reloading;
}

const StreamModel *Library::historyRecord(const QString &id) const
{
    // The result points into the model's rows, so use it at once and do not keep it across a
    // change.
    const auto &rows = m_history->rows();
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const StreamModel &s) { return s.id == id; });
    return it == rows.end() ? nullptr : &*it;
}

double Library::getWatchProgress(const QString &id) const
{
    const StreamModel *record = historyRecord(id);
    return record ? library::progressOf(*record) : 0.0;
}

double Library::progressOf(const StreamModel &entry) const
{
    // The history holds the latest place; a list read earlier may carry an older one.
    if (const StreamModel *record = historyRecord(entry.id))
        return library::progressOf(*record);
    // A duration below 1 counts as unknown. Position 300 of 1200 gives 0.25; 1300 of 1200 is
    // clamped to 1.
    if (entry.totalDuration >= 1)
        return std::clamp(double(entry.lastPosition) / double(entry.totalDuration), 0.0, 1.0);
    return 0.0;
}
