#pragma once

#include "list_models.h"
#include "stream_model.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

class DatabaseService;

// The user's own lists: favourites, watch history, the continue-watching row, and the
// favourites and history of the type being browsed. The lists are stable models; whoever plays
// an entry writes the history through history() and the derived rows follow.
class Library : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library belongs to AppProvider")

    Q_PROPERTY(StreamListModel *favorites READ favorites CONSTANT)
    Q_PROPERTY(StreamListModel *history READ history CONSTANT)
    Q_PROPERTY(StreamListModel *continueWatching READ continueWatching CONSTANT)
    Q_PROPERTY(StreamListModel *favoritesOfType READ favoritesOfType CONSTANT)
    Q_PROPERTY(StreamListModel *historyOfType READ historyOfType CONSTANT)
    // The browsed type that favoritesOfType and historyOfType follow.
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    // Counts every change of the history, the positions in its rows included: a binding that
    // shows a watch progress reads it to follow them.
    Q_PROPERTY(int historyRevision READ historyRevision NOTIFY historyChanged)

public:
    explicit Library(DatabaseService *db, QObject *parent = nullptr);
    ~Library() override;

    StreamListModel *favorites() const { return m_favorites.get(); }
    StreamListModel *history() const { return m_history.get(); }
    StreamListModel *continueWatching() const { return m_continueWatching.get(); }
    StreamListModel *favoritesOfType() const { return m_favoritesOfType.get(); }
    StreamListModel *historyOfType() const { return m_historyOfType.get(); }
    QString type() const { return m_type; }
    void setType(const QString &type);
    const QSet<QString> &favoriteIds() const { return m_favoriteIds; }

    // Adds the entry to the favourites, or removes it; completes once the list is re-read.
    QCoro::Task<> toggleFavorite(StreamModel stream);
    QCoro::Task<> reloadFavorites();
    QCoro::Task<> reloadHistory();
    int historyRevision() const { return m_historyRevision; }
    Q_INVOKABLE bool isFavorite(const QString &id) const { return m_favoriteIds.contains(id); }
    // Watch progress 0..1 of the entry's history record; 0 when it has none.
    Q_INVOKABLE double getWatchProgress(const QString &id) const;
    // Watch progress as the views draw it: the history record's when there is one (the latest
    // place), else the entry's own when its duration is known.
    Q_INVOKABLE double progressOf(const StreamModel &entry) const;

signals:
    void favoritesChanged();
    void historyChanged();
    void typeChanged();

private:
    void refreshDerived();
    // The history row of the entry, or null.
    const StreamModel *historyRecord(const QString &id) const;

    DatabaseService *m_db;
    std::unique_ptr<StreamListModel> m_favorites = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_history = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_continueWatching = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_favoritesOfType = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_historyOfType = std::make_unique<StreamListModel>();
    QSet<QString> m_favoriteIds;
    QString m_type;
    int m_historyRevision = 0;
};
