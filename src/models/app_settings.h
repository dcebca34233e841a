#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>
#include <utility>

// The settings table and the backend snapshot both hold settings as text pairs in this order.
using SettingsPairs = QList<std::pair<QString, QString>>;

// The user's settings. A new record and a record read from an empty map differ on purpose in
// autoPlay (true / false) and subtitleSize (32.0 / 25.0): stored installations rely on it.
struct AppSettings {
    Q_GADGET
    QML_VALUE_TYPE(appSettings)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString defaultQuality MEMBER defaultQuality)
    Q_PROPERTY(bool autoPlay MEMBER autoPlay)
    Q_PROPERTY(bool resumePlayback MEMBER resumePlayback)
    Q_PROPERTY(QString parentalPin MEMBER parentalPin)
    Q_PROPERTY(QStringList blockedCategories MEMBER blockedCategories)
    Q_PROPERTY(QStringList hiddenLiveCategories MEMBER hiddenLiveCategories)
    Q_PROPERTY(QStringList hiddenMovieCategories MEMBER hiddenMovieCategories)
    Q_PROPERTY(QStringList hiddenSeriesCategories MEMBER hiddenSeriesCategories)
    Q_PROPERTY(bool showAdultContent MEMBER showAdultContent)
    Q_PROPERTY(QString playerEngine MEMBER playerEngine)
    Q_PROPERTY(double defaultVolume MEMBER defaultVolume)
    Q_PROPERTY(bool subtitlesEnabled MEMBER subtitlesEnabled)
    Q_PROPERTY(QString subtitleLanguage MEMBER subtitleLanguage)
    Q_PROPERTY(QString layoutMode MEMBER layoutMode)
    Q_PROPERTY(QString liveSortMode MEMBER liveSortMode)
    Q_PROPERTY(QString liveStreamFormat MEMBER liveStreamFormat)
    Q_PROPERTY(QString timeFormat MEMBER timeFormat)
    Q_PROPERTY(double subtitleSize MEMBER subtitleSize)
    Q_PROPERTY(QString subtitleColor MEMBER subtitleColor)
    Q_PROPERTY(QString subtitleBackground MEMBER subtitleBackground)
    Q_PROPERTY(bool pipEnabled MEMBER pipEnabled)
    Q_PROPERTY(bool isParentalEnabled READ isParentalEnabled)

public:
    QString language = QStringLiteral("ar");
    QString defaultQuality = QStringLiteral("auto");
    bool autoPlay = true;
    bool resumePlayback = true;
    QString parentalPin = QStringLiteral("");
    QStringList blockedCategories;
    QStringList hiddenLiveCategories;
    QStringList hiddenMovieCategories;
    QStringList hiddenSeriesCategories;
    bool showAdultContent = false;
    QString playerEngine = QStringLiteral("auto");
    double defaultVolume = 1.0;
    bool subtitlesEnabled = true;
    QString subtitleLanguage = QStringLiteral("ar");
    QString layoutMode = QStringLiteral("grid");
    QString liveSortMode = QStringLiteral("default");
    QString liveStreamFormat = QStringLiteral("auto");
    QString timeFormat = QStringLiteral("24");
    double subtitleSize = 32.0;
    QString subtitleColor = QStringLiteral("white");
    QString subtitleBackground = QStringLiteral("semi");
    bool pipEnabled = true;

    bool isParentalEnabled() const { return !parentalPin.isEmpty(); }

    // Keys that are not settings are ignored.
    static AppSettings fromMap(const QMap<QString, QString> &map);
    // The 22 pairs in their fixed order.
    SettingsPairs toMap() const;
    // Same pairs as a map, for merging and for QML.
    QMap<QString, QString> toMapByKey() const;
    Q_INVOKABLE QVariantMap toVariantMap() const;

    static const QStringList &keys();

    // Shortest text that reads back as the same number, with ".0" on whole values.
    static QString formatReal(double value);

    bool operator==(const AppSettings &) const = default;
};

Q_DECLARE_METATYPE(AppSettings)
