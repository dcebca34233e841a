#pragma once

#include "app_settings.h"
#include "parental_rules.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

// The parental lock of this run: with a PIN set, blocked and adult categories stay hidden until
// the PIN is given; then everything shows until the program ends or lock() is called. Wrong PINs
// are slowed down (parental::Throttle).
class ParentalLock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The parental lock belongs to AppProvider")

    // A PIN is set.
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    // The PIN was given in this run (and the lock not closed again since).
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY changed)
    // Something is hidden right now.
    Q_PROPERTY(bool hiding READ hiding NOTIFY changed)

public:
    using Clock = std::function<qint64()>; // milliseconds

    explicit ParentalLock(QObject *parent = nullptr);

    bool enabled() const { return m_settings.isParentalEnabled(); }
    bool unlocked() const { return m_unlocked; }
    bool hiding() const { return m_filter.active; }
    const parental::Filter &filter() const { return m_filter; }

    void setSettings(const AppSettings &settings);
    // Categories the panel itself marked adult.
    void setAdultMarked(const QSet<QString> &categories);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Where the wrong tries are kept between runs: `save` gets the state after every try, and
    // restoreTries() takes back what it got in an earlier run.
    void setTriesStore(std::function<void(const QString &)> save) { m_saveTries = std::move(save); }
    void restoreTries(const QString &saved) { m_throttle.restore(saved, m_clock()); }

    // Tries a PIN: a map of "ok" and "wait" (seconds before another try is heard; nothing was
    // checked when it is above 0). A right PIN opens the lock.
    Q_INVOKABLE QVariantMap tryPin(const QString &pin);
    // Seconds before a PIN is heard again.
    Q_INVOKABLE int secondsToWait() const;
    // Closes the lock again (nothing happens without a PIN).
    Q_INVOKABLE void lock();
    // Whether the lock hides this category now.
    Q_INVOKABLE bool locks(const QString &category) const { return m_filter.locks(category); }
    // The message for a refused try, in the language given.
    Q_INVOKABLE static QString refusal(int waitSeconds, bool arabic);

signals:
    void changed();
    // What is hidden changed: the lists must be read again.
    void filterChanged();

private:
    void update();

    AppSettings m_settings;
    QSet<QString> m_adultMarked;
    bool m_unlocked = false;
    parental::Filter m_filter;
    parental::Throttle m_throttle;
    Clock m_clock;
    std::function<void(const QString &)> m_saveTries;
};
