/*
 * Works out which categories are hidden and reports when that changes. New settings, adult marks,
 * a right PIN and lock() each change one input and then call update(), which derives the whole
 * filter again. Tries pass the throttle first, timed by a replaceable clock.
 */
#include "parental_lock.h"

#include <QDateTime>

ParentalLock::ParentalLock(QObject *parent)
    : QObject(parent),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

void ParentalLock::setSettings(const AppSettings &settings)
{
    // A new PIN starts closed; removing it leaves nothing to open.
    if (settings.parentalPin != m_settings.parentalPin)
        m_unlocked = false;
    m_settings = settings;
    update();
}

void ParentalLock::setAdultMarked(const QSet<QString> &categories)
{
    m_adultMarked = categories;
    update();
}

QVariantMap ParentalLock::tryPin(const QString &pin)
{
    const qint64 now = m_clock();
    // During a wait the PIN is not compared and the try is not recorded, so it does not count as a
    // failure.
    if (const qint64 wait = m_throttle.waitAt(now); wait > 0)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("wait"), wait}};
    const bool right = enabled() && pin == m_settings.parentalPin;
    const int failuresBefore = m_throttle.failures();
    m_throttle.record(right, now);
    // A right PIN with no failures before it has nothing to clear, so nothing is saved.
    if (m_saveTries && (!right || failuresBefore > 0))
        m_saveTries(m_throttle.saved());
    if (right && !m_unlocked) {
        m_unlocked = true;
        update();
    }
    return {{QStringLiteral("ok"), right}, {QStringLiteral("wait"), 0}};
}

int ParentalLock::secondsToWait() const
{
    return int(m_throttle.waitAt(m_clock()));
}

void ParentalLock::lock()
{
    if (!m_unlocked)
        return;
    m_unlocked = false;
    update();
}

QString ParentalLock::refusal(int waitSeconds, bool arabic)
{
    if (waitSeconds > 0)
        return arabic ? QStringLiteral("محاولات كثيرة، انتظر %1 ث").arg(waitSeconds)
                      : QStringLiteral("Too many tries, wait %1 s").arg(waitSeconds);
    return arabic ? QStringLiteral("رمز خاطئ") : QStringLiteral("Wrong PIN");
}

void ParentalLock::update()
{
    const parental::Filter next = parental::filterOf(m_settings, m_unlocked, m_adultMarked);
    const bool filterMoved = next != m_filter;
    m_filter = next;
    // The new filter is already in place here, so handlers of both signals read the current state.
    emit changed();
    if (filterMoved)
        emit filterChanged();
}
