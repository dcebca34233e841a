/*
 * Keeps the category rows and the entry list on screen in step with the database. Counts read for
 * a type pass through the hidden-category and lock filter before they become rows, while category
 * pages are read, put in the live sort order where it applies and handed to the list model.
 * Category reads, searches and type switches share one LatestRequest, which a refresh checks
 * without advancing, so a late answer does not replace a newer choice. After a wait, the code
 * tests that the object still exists before it touches a member.
 */
#include "catalogue_browser.h"

#include "detached.h"
#include "catalogue_names.h"

#include <QPointer>

#include <algorithm>

namespace {

} // namespace

CatalogueBrowser::CatalogueBrowser(DatabaseService *db, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_selectedCategory(allCategory())
{
    // No counts exist yet, so this builds a single "الكل" row with 0 entries, the row that starts
    // out selected.
    rebuildCategories();
}

CatalogueBrowser::~CatalogueBrowser() = default;

void CatalogueBrowser::setCurrentType(const QString &type)
{
    if (type == m_currentType)
        return;
    m_currentType = type;
    emit currentTypeChanged();
}

void CatalogueBrowser::setSelectedCategory(const QString &category)
{
    if (category == m_selectedCategory)
        return;
    m_selectedCategory = category;
    emit selectedCategoryChanged();
}

// Takes the counts as they are to be shown: unlike _showType and _refreshOpenType, this path does
// not run them through the hidden and lock filter.
void CatalogueBrowser::setCategoryCounts(const CategoryCounts &counts)
{
    m_categoryCounts = counts;
    rebuildCategories();
}

void CatalogueBrowser::rebuildCategories()
{
    // "الكل" first, counting every entry of the type, then the categories in display order.
    QList<CategoryRow> rows;
    rows.reserve(m_categoryCounts.size() + 1);
    // The sum covers what the filter left: News 40 and Films 7 give "الكل" 47, even when the lock
    // hides 3 more films.
    qint64 total = 0;
    for (const auto &[name, count] : m_categoryCounts)
        total += count;
    rows.append({allCategory(), total});
    for (const auto &[name, count] : m_categoryCounts)
        rows.append({name, count});
    if (m_lockedEntries > 0 || m_relockable)
        rows.append({lockedRow(), m_lockedEntries});
    m_categories->replace(rows);
}

void CatalogueBrowser::setFilteredStreams(const StreamList &rows)
{
    m_filteredStreams->replace(rows);
}

void CatalogueBrowser::_dropTypeCaches(const QString &type)
{
    // The underscore matches the key built in filterByCategory: "movie_" drops "movie_Action" and
    // leaves "series_Action" alone.
    const QString prefix = type + QLatin1Char('_');
    m_typeCache.removeIf([&](const auto &it) { return it.key().startsWith(prefix); });
}

void CatalogueBrowser::_applySortMode()
{
    if (m_currentType != QLatin1String("live"))
        return;
    const QString &mode = m_settings.liveSortMode;
    // Stays null until a mode picks a text field; a mode other than the two below returns early
    // and leaves the rows in the order they came.
    QString StreamModel::*key = nullptr;
    if (mode == QLatin1String("alphabetical"))
        key = &StreamModel::name;
    else if (mode == QLatin1String("category"))
        key = &StreamModel::categoryName;
    else
        return;
    StreamList rows = m_filteredStreams->rows();
    // Plain UTF-16 code order: upper case before lower case, no locale rules.
    std::sort(rows.begin(), rows.end(), [key](const StreamModel &a, const StreamModel &b) {
        return QString::compare(a.*key, b.*key, Qt::CaseSensitive) < 0;
    });
    setFilteredStreams(rows);
}

QStringList CatalogueBrowser::_getHiddenCategories(const QString &type) const
{
    if (type == QLatin1String("live"))
        return m_settings.hiddenLiveCategories;
    if (type == QLatin1String("movie"))
        return m_settings.hiddenMovieCategories;
    if (type == QLatin1String("series"))
        return m_settings.hiddenSeriesCategories;
    return {};
}

// Only stores the rules. The counts are filtered by them the next time _applyHiddenFilter runs.
void CatalogueBrowser::setLock(const parental::Filter &filter, bool relockable)
{
    m_lock = filter;
    m_relockable = relockable;
}

// Needs unfiltered counts in m_categoryCounts, because it overwrites them with the reduced ones: a
// second run on its own result would subtract the marked entries again. Both callers assign fresh
// counts just before.
void CatalogueBrowser::_applyHiddenFilter(const QString &type)
{
    const QStringList hidden = _getHiddenCategories(type);
    const QSet<QString> hiddenSet(hidden.begin(), hidden.end());
    m_lockedEntries = 0;
    QHash<QString, qint64> marked;
    // Marks read for another type are ignored, since the same category name may occur in both.
    if (m_lock.active && m_markedType == type) {
        for (const auto &[name, count] : std::as_const(m_markedCounts))
            marked.insert(name, count);
    }
    CategoryCounts kept;
    kept.reserve(m_categoryCounts.size());
    for (auto [name, count] : std::as_const(m_categoryCounts)) {
        // Tested before the lock, so a category the user hid adds nothing to the lock's count even
        // if the lock covers it too.
        if (hiddenSet.contains(name))
            continue;
        if (m_lock.locks(name)) {
            m_lockedEntries += count;
            continue;
        }
        // Entries marked adult leave their category's count; a category of nothing else goes.
        const qint64 hidden = std::min(marked.value(name), count);
        m_lockedEntries += hidden;
        if (hidden > 0 && hidden == count)
            continue;
        kept.append({name, count - hidden});
    }
    m_categoryCounts = kept;
    rebuildCategories();
}

QCoro::Task<> CatalogueBrowser::filterByCategory(QString category)
{
    QPointer<CatalogueBrowser> self(this);
    const LatestRequest::Ticket ticket = m_listRequest.start();
    setSelectedCategory(category);
    emit listChanged();

    const QString key = m_currentType + QLatin1Char('_') + category;
    if (const auto it = m_typeCache.constFind(key); it != m_typeCache.cend()) {
        setFilteredStreams(*it);
        // Sorting on each showing covers pages cached unsorted by an overtaken read, and a sort
        // mode changed since the page was cached.
        _applySortMode();
        emit listChanged();
        co_return;
    }
    const QString type = m_currentType;
    // The read itself never fails; an empty answer is the failure case.
    auto reading = m_db->getStreamsByTypeAndCategory(type, category, 200);
    StreamList rows = co_await reading;
    if (!self)
        co_return;
    if (!m_listRequest.isLatest(ticket)) {
        // Overtaken by another category, a search or a type switch: only the cache keeps it.
        m_typeCache.insert(key, rows); // sorted when it is shown
        co_return;
    }
    setFilteredStreams(rows);
    _applySortMode();
    m_typeCache.insert(key, m_filteredStreams->rows());
    emit listChanged();
}

void CatalogueBrowser::search(const QString &query)
{
    if (query.isEmpty()) {
        startDetached(filterByCategory(m_selectedCategory));
        return;
    }
    const LatestRequest::Ticket ticket = m_listRequest.start();
    // The lambda captures nothing and takes its values as parameters: those are kept in the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first wait.
    [](QPointer<CatalogueBrowser> self, QString type, QString q, LatestRequest::Ticket ticket) -> QCoro::Task<> {
        DatabaseService *db = self->m_db;
        auto searching = db->searchStreams(type, q);
        StreamList rows = co_await searching;
        if (!self || !self->m_listRequest.isLatest(ticket))
            co_return;
        self->setFilteredStreams(rows);
        emit self->listChanged();
    }(QPointer<CatalogueBrowser>(this), m_currentType, query, ticket);
}

QCoro::Task<> CatalogueBrowser::readLockedMarks(QString type)
{
    QPointer<CatalogueBrowser> self(this);
    auto reading = m_db->getLockedMarkCounts(type);
    const CategoryCounts marked = co_await reading;
    if (!self)
        co_return;
    // Stored as a pair, so that _applyHiddenFilter can tell which type the marks belong to.
    m_markedCounts = marked;
    m_markedType = type;
}

QCoro::Task<> CatalogueBrowser::_showType(QString type, CategoryCounts counts)
{
    QPointer<CatalogueBrowser> self(this);
    // Taken before the first wait, so reads already under way are outdated from this moment and
    // not only once the rows arrive.
    const LatestRequest::Ticket ticket = m_listRequest.start();
    auto marking = readLockedMarks(type);
    co_await marking;
    if (!self)
        co_return;
    m_categoryCounts = counts;
    _applyHiddenFilter(type);
    rebuildCategories();
    auto reading = m_db->getStreamsByTypeAndCategory(type, allCategory(), 200);
    const StreamList rows = co_await reading;
    if (!self || !m_listRequest.isLatest(ticket))
        co_return;
    m_streams->replace(rows);
    setFilteredStreams(rows);
    _applySortMode();
    setSelectedCategory(allCategory());
}

void CatalogueBrowser::_showNothing()
{
    // The ticket is dropped on purpose: starting a request is enough to make answers still on
    // their way too old to fill the emptied list.
    m_listRequest.start();
    m_streams->replace({});
    setFilteredStreams({});
    m_lockedEntries = 0;
    setCategoryCounts({});
    setSelectedCategory(allCategory());
}

QCoro::Task<> CatalogueBrowser::_refreshOpenType(QString type, bool anyCategory)
{
    QPointer<CatalogueBrowser> self(this);
    if (m_currentType != type)
        co_return;
    auto counting = m_db->getCategoryCounts(type);
    const CategoryCounts counts = co_await counting;
    if (!self || m_currentType != type)
        co_return;
    auto marking = readLockedMarks(type);
    co_await marking;
    if (!self || m_currentType != type)
        co_return;
    m_categoryCounts = counts;
    _applyHiddenFilter(type);
    rebuildCategories();
    const QString category = m_selectedCategory;
    // With "Action" selected and anyCategory false, only the counts are renewed and the entries on
    // screen stay put.
    if (category != allCategory() && !anyCategory)
        co_return;
    // A refresh gives way to whatever the user asks for meanwhile.
    const LatestRequest::Ticket ticket = m_listRequest.latest();
    auto reading = m_db->getStreamsByTypeAndCategory(type, category, 200);
    const StreamList rows = co_await reading;
    if (!self || !m_listRequest.isLatest(ticket) || m_currentType != type || m_selectedCategory != category)
        co_return;
    // m_streams holds the "الكل" page alone; another category's rows go to the filtered list only.
    if (category == allCategory())
        m_streams->replace(rows);
    setFilteredStreams(rows);
    _applySortMode();
}
