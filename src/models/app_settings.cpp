/*
 * Converts the settings between their typed record and the text pairs they are kept as. Reading
 * goes through fromMap, which looks up each key and falls back to a default of its own; writing
 * goes through toMap, and both other map forms are built from its pairs. The two directions must
 * agree on key names and text forms, so a new setting has to be added to keys(), fromMap and toMap
 * together.
 */
#include "app_settings.h"

#include <QLocale>
#include <QVariantMap>
#include <cmath>

namespace {

// Reverses the comma join in toMap: "News,Kids" gives two items, and "a, b" gives "a" and " b".
// Without the empty check, split would turn an empty value into a list holding one empty string. A
// comma inside an item separates it in two on reading.
QStringList splitList(const QString &value)
{
    // Items are kept as written (no trimming); an empty value is an empty list.
    return value.isEmpty() ? QStringList() : value.split(QLatin1Char(','));
}

// Reads what formatReal writes, ignoring surrounding spaces. The three special words are matched
// exactly, after the ordinary number parse has failed; other unreadable text, such as "abc", gives
// the fallback.
double parseReal(const QString &value, double fallback)
{
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (ok)
        return v;
    if (value.trimmed() == QLatin1String("NaN"))
        return std::nan("");
    if (value.trimmed() == QLatin1String("Infinity"))
        return INFINITY;
    if (value.trimmed() == QLatin1String("-Infinity"))
        return -INFINITY;
    return fallback;
}

// fromMap compares with these exact lowercase words, so the spelling must stay the same on both
// sides.
QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString AppSettings::formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole values are printed without an exponent: 25 becomes "25.0". From 1e21 upwards they take
    // the general form below, as do fractions: 0.85 stays "0.85".
    if (value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The names stand in the same order as the pairs of toMap. The list is built on the first call and
// shared afterwards, so the returned reference stays valid.
const QStringList &AppSettings::keys()
{
    static const QStringList k{
        QStringLiteral("language"),
        QStringLiteral("defaultQuality"),
        QStringLiteral("autoPlay"),
        QStringLiteral("resumePlayback"),
        QStringLiteral("parentalPin"),
        QStringLiteral("blockedCategories"),
        QStringLiteral("hiddenLiveCategories"),
        QStringLiteral("hiddenMovieCategories"),
        QStringLiteral("hiddenSeriesCategories"),
        QStringLiteral("showAdultContent"),
        QStringLiteral("playerEngine"),
        QStringLiteral("defaultVolume"),
        QStringLiteral("subtitlesEnabled"),
        QStringLiteral("subtitleLanguage"),
        QStringLiteral("layoutMode"),
        QStringLiteral("liveSortMode"),
        QStringLiteral("liveStreamFormat"),
        QStringLiteral("timeFormat"),
        QStringLiteral("subtitleSize"),
        QStringLiteral("subtitleColor"),
        QStringLiteral("subtitleBackground"),
        QStringLiteral("pipEnabled"),
    };
    return k;
}

AppSettings AppSettings::fromMap(const QMap<QString, QString> &map)
{
    // The default stands in only for an absent key; a value stored as empty text stays empty.
    const auto text = [&](const char *key, const char *missing) {
        const auto it = map.constFind(QLatin1String(key));
        return it == map.cend() ? QString::fromLatin1(missing) : *it;
    };
    // Absent keys and any text other than "true", even "TRUE", read as false.
    const auto onlyTrue = [&](const char *key) {
        return map.value(QLatin1String(key)) == QLatin1String("true");
    };
    // The opposite leaning: only the exact text "false" switches the setting off, so an absent key
    // or "0" reads as true.
    const auto unlessFalse = [&](const char *key) {
        const auto it = map.constFind(QLatin1String(key));
        return it == map.cend() || *it != QLatin1String("false");
    };
    const auto list = [&](const char *key) { return splitList(map.value(QLatin1String(key))); };
    // The same default serves an absent key and a number that can't be read.
    const auto real = [&](const char *key, double missing) {
        const auto it = map.constFind(QLatin1String(key));
        return it == map.cend() ? missing : parseReal(*it, missing);
    };

    // Every stored field is assigned below, so the initial values in the struct never show in a
    // record read from a map.
    AppSettings s;
    s.language = text("language", "ar");
    s.defaultQuality = text("defaultQuality", "auto");
    s.autoPlay = onlyTrue("autoPlay");
    s.resumePlayback = unlessFalse("resumePlayback");
    s.parentalPin = text("parentalPin", "");
    s.blockedCategories = list("blockedCategories");
    s.hiddenLiveCategories = list("hiddenLiveCategories");
    s.hiddenMovieCategories = list("hiddenMovieCategories");
    s.hiddenSeriesCategories = list("hiddenSeriesCategories");
    s.showAdultContent = onlyTrue("showAdultContent");
    s.playerEngine = text("playerEngine", "auto");
    s.defaultVolume = real("defaultVolume", 1.0);
    s.subtitlesEnabled = unlessFalse("subtitlesEnabled");
    s.subtitleLanguage = text("subtitleLanguage", "ar");
    s.layoutMode = text("layoutMode", "grid");
    s.liveSortMode = text("liveSortMode", "default");
    s.liveStreamFormat = text("liveStreamFormat", "auto");
    s.timeFormat = text("timeFormat", "24");
    s.subtitleSize = real("subtitleSize", 25.0);
    s.subtitleColor = text("subtitleColor", "white");
    s.subtitleBackground = text("subtitleBackground", "semi");
    s.pipEnabled = unlessFalse("pipEnabled");
    return s;
}

SettingsPairs AppSettings::toMap() const
{
    const QString comma = QStringLiteral(",");
    return {
        {QStringLiteral("language"), language},
        {QStringLiteral("defaultQuality"), defaultQuality},
        {QStringLiteral("autoPlay"), boolText(autoPlay)},
        {QStringLiteral("resumePlayback"), boolText(resumePlayback)},
        {QStringLiteral("parentalPin"), parentalPin},
        {QStringLiteral("blockedCategories"), blockedCategories.join(comma)},
        {QStringLiteral("hiddenLiveCategories"), hiddenLiveCategories.join(comma)},
        {QStringLiteral("hiddenMovieCategories"), hiddenMovieCategories.join(comma)},
        {QStringLiteral("hiddenSeriesCategories"), hiddenSeriesCategories.join(comma)},
        {QStringLiteral("showAdultContent"), boolText(showAdultContent)},
        {QStringLiteral("playerEngine"), playerEngine},
        {QStringLiteral("defaultVolume"), formatReal(defaultVolume)},
        {QStringLiteral("subtitlesEnabled"), boolText(subtitlesEnabled)},
        {QStringLiteral("subtitleLanguage"), subtitleLanguage},
        {QStringLiteral("layoutMode"), layoutMode},
        {QStringLiteral("liveSortMode"), liveSortMode},
        {QStringLiteral("liveStreamFormat"), liveStreamFormat},
        {QStringLiteral("timeFormat"), timeFormat},
        {QStringLiteral("subtitleSize"), formatReal(subtitleSize)},
        {QStringLiteral("subtitleColor"), subtitleColor},
        {QStringLiteral("subtitleBackground"), subtitleBackground},
        {QStringLiteral("pipEnabled"), boolText(pipEnabled)},
    };
}

QMap<QString, QString> AppSettings::toMapByKey() const
{
    // QMap sorts by key, so the fixed order of toMap is lost here.
    QMap<QString, QString> m;
    for (const auto &[k, v] : toMap())
        m.insert(k, v);
    return m;
}

QVariantMap AppSettings::toVariantMap() const
{
    // The values remain text: a switched-off setting arrives in QML as the string "false", which
    // JavaScript treats as true in a condition.
    QVariantMap m;
    for (const auto &[k, v] : toMap())
        m.insert(k, v);
    return m;
}
