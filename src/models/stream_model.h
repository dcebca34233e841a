#pragma once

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

    // Throws RecordError when a text field holds another kind of value.
    static StreamModel fromMap(const QVariantMap &map);
    Q_INVOKABLE QVariantMap toMap() const;

    // Column order of the streams table.
    static const QStringList &keys();

    bool operator==(const StreamModel &) const = default;
};

using StreamList = QList<StreamModel>;

Q_DECLARE_METATYPE(StreamModel)
