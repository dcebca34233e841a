#pragma once

#include "map_reading.h"

#include <QObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

// One catalogue entry: live channel, movie, series or episode.
struct StreamModel {
    Q_GADGET
    QML_VALUE_TYPE(streamModel)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString streamType MEMBER streamType)
    Q_PROPERTY(QString categoryName MEMBER categoryName)
    Q_PROPERTY(QString iconUrl MEMBER iconUrl)
    Q_PROPERTY(QString rating MEMBER rating)
    Q_PROPERTY(bool isSeries MEMBER isSeries)
    Q_PROPERTY(bool isFavorite MEMBER isFavorite)
    Q_PROPERTY(qint64 lastPosition MEMBER lastPosition)
    Q_PROPERTY(qint64 totalDuration MEMBER totalDuration)

public:
    QString id;
    QString name;
    QString url;
    QString streamType;
    QString categoryName;
    QString iconUrl;
    QString rating;
    bool isSeries = false;
    bool isFavorite = false;
    qint64 lastPosition = 0;
    qint64 totalDuration = 0;
    // HTTP header fields the playlist asks to send with `url` (stream_headers.h); not one of the
    // map's keys: the catalogue keeps them in a column of its own.
    QString httpHeaders;

    // Throws RecordError when a text field holds another kind of value.
    static StreamModel fromMap(const QVariantMap &map);
    // The one conversion behind fromMap, also used by readers that have no map: cellAt(i)
    // gives the value of keys()[i] as a mapread::Cell. Throws RecordError like fromMap.
    template <typename CellAt>
    static StreamModel fromCells(CellAt &&cellAt);
    Q_INVOKABLE QVariantMap toMap() const;

    // Column order of the streams table.
    static const QStringList &keys();

    bool operator==(const StreamModel &) const = default;
};

using StreamList = QList<StreamModel>;

template <typename CellAt>
StreamModel StreamModel::fromCells(CellAt &&cellAt)
{
    const QStringList &k = keys();
    StreamModel s;
    s.id = mapread::anyTextOf(cellAt(0));
    s.name = mapread::textOf(cellAt(1), k[1]);
    s.url = mapread::textOf(cellAt(2), k[2]);
    s.streamType = mapread::textOf(cellAt(3), k[3]);
    s.categoryName = mapread::textOf(cellAt(4), k[4]);
    s.iconUrl = mapread::textOf(cellAt(5), k[5]);
    s.rating = mapread::textOf(cellAt(6), k[6]);
    s.isSeries = mapread::flagOf(cellAt(7));
    s.isFavorite = mapread::flagOf(cellAt(8));
    s.lastPosition = mapread::integerOf(cellAt(9), k[9]);
    s.totalDuration = mapread::integerOf(cellAt(10), k[10]);
    return s;
}

Q_DECLARE_METATYPE(StreamModel)
