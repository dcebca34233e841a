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
    if (f.adult)
        f.adultMarked = adultMarked;
    f.active = !f.blocked.isEmpty() || f.adult;
    return f;
}

qint64 Throttle::waitAt(qint64 nowMs) const
{
    return nowMs >= m_untilMs ? 0 : (m_untilMs - nowMs + 999) / 1000;
}

void Throttle::record(bool right, qint64 nowMs)
{
    if (right) {
        m_failures = 0;
        m_untilMs = 0;
        return;
    }
    ++m_failures;
    if (m_failures < kFreeTries)
        return;
    const int doublings = std::min(m_failures - kFreeTries, 5);
    const qint64 seconds = std::min<qint64>(qint64(15) << doublings, 300);
    m_untilMs = nowMs + seconds * 1000;
}

} // namespace parental
