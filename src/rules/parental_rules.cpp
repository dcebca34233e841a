/*
 * Decides which categories are hidden and how long a PIN try must wait. `filterOf` condenses the
 * settings into a `Filter`, whose `locks` falls back on `isAdultName` for categories that carry no
 * mark. `Throttle` reads no clock: the caller passes the time in, asks `waitAt` before a try and
 * reports the result through `record`.
 */
#include "parental_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace parental {

bool isAdultName(QStringView category)
{
    // Whole words only: "Adult Swim" is for children, "Adults" is not; "xxx" and "18+" are
    // marks whatever surrounds them.
    static const QRegularExpression marks(
        QStringLiteral(R"((xxx|18\s*\+|\+\s*18|١٨\s*\+|\+\s*١٨|\bporn|\berotic|\bfor adults\b|\badults\b|\badult(?!\s*swim)\b|للكبار|للبالغين|بالغين))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return marks.match(category).hasMatch();
}

Filter filterOf(const AppSettings &settings, bool unlocked, const QSet<QString> &adultMarked)
{
    Filter f;
    if (!settings.isParentalEnabled() || unlocked)
        return f;
    f.blocked = QSet<QString>(settings.blockedCategories.begin(), settings.blockedCategories.end());
    f.adult = !settings.showAdultContent;
    // Copied only when adult categories are hidden, so a change of marks does not make two filters
    // unequal while adult content is allowed.
    if (f.adult)
        f.adultMarked = adultMarked;
    f.active = !f.blocked.isEmpty() || f.adult;
    return f;
}

qint64 Throttle::waitAt(qint64 nowMs) const
{
    // Rounds up to whole seconds: 1 ms left gives 1, 1001 ms give 2, so 0 is returned only once
    // the wait is really over.
    return nowMs >= m_untilMs ? 0 : (m_untilMs - nowMs + 999) / 1000;
}

qint64 Throttle::waitSecondsAfter(int failures)
{
    if (failures < kFreeTries)
        return 0;
    // The third wrong try waits 15 s, then 30, 60, 120 and 240; the eighth would give 480 and is
    // cut to 300. Capping the doublings keeps the shift small however large the count grows.
    const int doublings = std::min(failures - kFreeTries, 5);
    return std::min<qint64>(qint64(15) << doublings, kLongestWaitSeconds);
}

void Throttle::record(bool right, qint64 nowMs)
{
    if (right) {
        m_failures = 0;
        m_lastWrongMs = 0;
        m_untilMs = 0;
        return;
    }
    ++m_failures;
    m_lastWrongMs = nowMs;
    if (const qint64 seconds = waitSecondsAfter(m_failures); seconds > 0)
        m_untilMs = nowMs + seconds * 1000;
}

QString Throttle::saved() const
{
    return QString::number(m_failures) + QLatin1Char(':') + QString::number(m_lastWrongMs);
}

void Throttle::restore(const QString &saved, qint64 nowMs)
{
    const QStringList parts = saved.split(QLatin1Char(':'));
    bool countOk = false;
    bool timeOk = false;
    // value() yields an empty string for a missing part, so text without a colon fails the number
    // check instead of reading out of range.
    const int failures = parts.value(0).toInt(&countOk);
    const qint64 lastWrong = parts.value(1).toLongLong(&timeOk);
    if (parts.size() != 2 || !countOk || !timeOk || failures < 0)
        return;
    m_failures = failures;
    m_lastWrongMs = lastWrong;
    const qint64 seconds = waitSecondsAfter(failures);
    // The end of the wait is not saved but worked out again from the count and the time of the
    // last wrong try.
    m_untilMs = seconds > 0 ? std::min(lastWrong + seconds * 1000, nowMs + kLongestWaitSeconds * 1000) : 0;
}

} // namespace parental
