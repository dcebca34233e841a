#pragma once

#include "app_settings.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// What the parental lock hides and how wrong PINs are slowed down. Pure, tested in
// test_parental_rules.
namespace parental {

// A category name that announces adult content ("XXX", "Adults", "18+", "للكبار", ...).
bool isAdultName(QStringView category);

// What is hidden while the lock is closed: categories by name. Inactive: nothing is.
struct Filter {
    bool active = false;
    QSet<QString> blocked;     // the user's blocked categories
    bool adult = false;        // adult categories too
    QSet<QString> adultMarked; // categories the panel marked adult

    bool locks(const QString &category) const
    {
        return active
               && (blocked.contains(category)
                   || (adult && (adultMarked.contains(category) || isAdultName(category))));
    }
    bool operator==(const Filter &) const = default;
};

// The filter of these settings: with a PIN set and the lock closed, the blocked categories and,
// unless adult content is allowed, adult ones.
Filter filterOf(const AppSettings &settings, bool unlocked, const QSet<QString> &adultMarked);

// Wrong PINs: three are free, then each further try waits 15 s, doubling up to 5 minutes.
class Throttle {
public:
    static constexpr int kFreeTries = 3;
    static constexpr qint64 kLongestWaitSeconds = 300;
    // Seconds before the next try is heard (0: now).
    qint64 waitAt(qint64 nowMs) const;
    // A try heard at `nowMs`: a wrong one counts, a right one forgets the count.
    void record(bool right, qint64 nowMs);
    int failures() const { return m_failures; }

    // The count and the time of the last wrong try as kept between runs ("count:ms"), so that a
    // restart does not hand out fresh tries.
    QString saved() const;
    // Takes back a saved state. A clock set back since can stretch the wait to the longest one,
    // never further; text that is not a saved state changes nothing.
    void restore(const QString &saved, qint64 nowMs);

private:
    static qint64 waitSecondsAfter(int failures);

    int m_failures = 0;
    qint64 m_lastWrongMs = 0;
    qint64 m_untilMs = 0;
};

} // namespace parental
