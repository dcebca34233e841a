#pragma once

#include "home_rules.h"
#include "list_models.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The portrait layout's and the summary screens' decisions, for QML: each call hands over to a
// rule of home_rules.h, where they are tested.
class HomeRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HomeRules(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    Q_INVOKABLE bool isPortrait(double width, double height) const { return home_rules::isPortrait(width, height); }
    Q_INVOKABLE int portraitColumns(double width) const { return home_rules::portraitColumns(width); }
    Q_INVOKABLE QVariantList chips(bool showFavorites, bool showHistory, const QString &category, bool arabic) const
    {
        return home_rules::chips(showFavorites, showHistory, category, arabic);
    }
    Q_INVOKABLE QVariantMap stats(StreamListModel *history, bool arabic) const
    {
        return home_rules::stats(history ? history->rows() : StreamList(), arabic);
    }
    Q_INVOKABLE QVariantList favoriteSections(StreamListModel *favorites) const
    {
        return home_rules::favoriteSections(favorites ? favorites->rows() : StreamList());
    }
};
