#pragma once

#include "channel_rules.h"
#include "guide_rules.h"
#include "stream_model.h"

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcoroqmltask.h>

#include <optional>

class DatabaseService;

// The number of every live channel (channel_rules::assign over the stored order and the numbers
// the playlist gave), and the channel behind a number typed on the remote.
class ChannelNumbers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Channel numbers belong to AppProvider")

    // Changes whenever the numbers do: bindings that show one read it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit ChannelNumbers(DatabaseService *db, QObject *parent = nullptr);

    int revision() const { return m_revision; }
    // 0 when the channel has none (not a stored live channel).
    Q_INVOKABLE int numberOf(const QString &id) const { return m_numbering.numberOf.value(id); }
    // The channel of a number, unless there is none or the parental lock hides it.
    QCoro::Task<std::optional<StreamModel>> entryOf(int number);
    // The same for QML: the entry, or null.
    Q_INVOKABLE QCoro::QmlTask entryOfQml(int number);

    // The numbers and adult marks a playlist gives; none changes nothing. Answers whether the
    // adult marks may have changed (what the lock hides then changes too).
    void takeMarks(QList<guide_rules::ChannelMark> marks);
    // Reads the numbers again soon (several calls, one read).
    void scheduleReload();
    QCoro::Task<> reload();

signals:
    void changed();
    // New marks are stored: entries marked adult may have come or gone.
    void marksStored();

private:
    DatabaseService *m_db;
    channel_rules::Numbering m_numbering;
    int m_revision = 0;
    QTimer m_reloadTimer;
};

// A number typed on the remote, for the screens: digits come in through press(), the number goes
// out through `chosen` 1.5 s after the last key or at once on commit().
class NumberEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString digits READ digits NOTIFY digitsChanged)
    Q_PROPERTY(bool active READ active NOTIFY digitsChanged)
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)

public:
    explicit NumberEntry(QObject *parent = nullptr);

    QString digits() const { return m_entry.digits(); }
    bool active() const { return m_entry.active(); }
    int delay() const { return m_delay; }
    void setDelay(int ms);

    // Takes a digit key (the main row or the keypad); false for any other key.
    Q_INVOKABLE bool press(int key);
    Q_INVOKABLE void commit();
    Q_INVOKABLE void cancel();

signals:
    void digitsChanged();
    void delayChanged();
    void chosen(int number);

private:
    void fire(std::optional<int> number);

    int m_delay = int(channel_rules::NumberEntry::kDelayMs);
    channel_rules::NumberEntry m_entry{channel_rules::NumberEntry::kDelayMs};
    QTimer m_timer;
};
