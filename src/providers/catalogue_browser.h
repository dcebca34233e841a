#pragma once

#include "app_settings.h"
#include "database_service.h"
#include "latest_request.h"
#include "parental_rules.h"
#include "list_models.h"
#include "stream_model.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

// What the browsing screens show of the catalogue: the type being browsed, its categories with
// their counts, the selected category or search, and the list of entries on screen, with a cache
// of the category pages already read.
//
// Reads that a newer request can overtake (a category, a search, a type shown) go through one
// LatestRequest: an older answer never replaces a newer one on screen.
class CatalogueBrowser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The catalogue browser belongs to AppProvider")

    Q_PROPERTY(StreamListModel *streams READ streams CONSTANT)
    Q_PROPERTY(StreamListModel *filteredStreams READ filteredStreams CONSTANT)
    Q_PROPERTY(CategoryListModel *categories READ categories CONSTANT)
    Q_PROPERTY(QString currentType READ currentType NOTIFY currentTypeChanged)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY selectedCategoryChanged)
    // The name of the lock's row among the categories (see lockedRow()).
    Q_PROPERTY(QString lockedRowName READ lockedRow CONSTANT)

public:
    explicit CatalogueBrowser(DatabaseService *db, QObject *parent = nullptr);
    ~CatalogueBrowser() override;

    // The live sort mode and the hidden categories come from here.
    void setSettings(const AppSettings &settings) { m_settings = settings; }
    // The parental lock's categories leave the list like hidden ones; `relockable` (the PIN was
    // given) offers the row that closes the lock again.
    void setLock(const parental::Filter &filter, bool relockable);
    // The row that stands for the lock at the end of the categories: while the lock hides
    // something (its count is that of the entries it hides; choosing it asks for the PIN) and
    // once the PIN was given (choosing it locks again). One row for both, so it keeps its place
    // and its focus when the categories it hid come back.
    static QString lockedRow() { return QStringLiteral("\U0001F512"); }

    StreamListModel *streams() const { return m_streams.get(); }
    StreamListModel *filteredStreams() const { return m_filteredStreams.get(); }
    CategoryListModel *categories() const { return m_categories.get(); }
    QString currentType() const { return m_currentType; }
    void setCurrentType(const QString &type);
    QString selectedCategory() const { return m_selectedCategory; }
    const CategoryCounts &categoryCounts() const { return m_categoryCounts; }
    void setCategoryCounts(const CategoryCounts &counts);
    const QHash<QString, StreamList> &typeCache() const { return m_typeCache; }
    void clearCache() { m_typeCache.clear(); }
    // Forgets the cached pages of one type (its entries changed).
    void _dropTypeCaches(const QString &type);

    // Shows the entries of a category of the current type (from the cache when it was read).
    QCoro::Task<> filterByCategory(QString category);
    // Shows the entries of the current type whose names contain the query; an empty query
    // shows the selected category again.
    Q_INVOKABLE void search(const QString &query);
    // Shows `type` with these counts: its categories and the first page of "الكل".
    QCoro::Task<> _showType(QString type, CategoryCounts counts);
    // Shows an empty type: no categories, no entries.
    void _showNothing();
    // Re-reads the counts and categories of `type` when it is open, and its "الكل" list (or,
    // with `anyCategory`, whichever list is selected). Gives way to any newer request.
    QCoro::Task<> _refreshOpenType(QString type, bool anyCategory);

    // The current list in the live sort order of the settings (live only).
    void _applySortMode();
    QStringList _getHiddenCategories(const QString &type) const;
    // Drops the hidden categories of `type` from the counts.
    void _applyHiddenFilter(const QString &type);

signals:
    void currentTypeChanged();
    void selectedCategoryChanged();
    // A category or search the user asked for was selected or shown. (The loading flows
    // that show a type tell of it themselves, once their whole step is done.)
    void listChanged();

private:
    void setSelectedCategory(const QString &category);
    void setFilteredStreams(const StreamList &rows);
    void rebuildCategories();
    // Reads what the lock hides of `type` beyond whole categories (see m_markedCounts).
    QCoro::Task<> readLockedMarks(QString type);

    DatabaseService *m_db;
    AppSettings m_settings;
    parental::Filter m_lock;
    bool m_relockable = false;
    qint64 m_lockedEntries = 0; // of the type shown
    // Entries the panel marked adult, per category of m_markedType, that the lock hides.
    CategoryCounts m_markedCounts;
    QString m_markedType;
    std::unique_ptr<StreamListModel> m_streams = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_filteredStreams = std::make_unique<StreamListModel>();
    std::unique_ptr<CategoryListModel> m_categories = std::make_unique<CategoryListModel>();
    QString m_currentType = QStringLiteral("dashboard");
    QString m_selectedCategory;
    CategoryCounts m_categoryCounts;
    QHash<QString, StreamList> m_typeCache;
    // The list on screen: a category read, a search or a type switch; the newest one wins.
    LatestRequest m_listRequest;
};
