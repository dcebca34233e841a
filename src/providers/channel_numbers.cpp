/*
 * Keeps the numbers of the stored live channels in memory and turns digit keys into a chosen
 * number. The database gives the ordered channels, channel_rules::assign numbers them, and lookups
 * in both directions then read m_numbering; storing new marks leads to another read. Database work
 * runs in coroutines, so a QPointer taken before a wait tells whether the object outlived it.
 * NumberEntry works apart from this: it hands keys and the wall clock to m_entry and lets a timer
 * find the end of typing.
 */
#include "channel_numbers.h"

#include "database_service.h"
#include "detached.h"

#include <QDateTime>
#include <QPointer>

ChannelNumbers::ChannelNumbers(DatabaseService *db, QObject *parent)
    : QObject(parent),
      m_db(db)
{
    m_reloadTimer.setSingleShot(true);
    // A zero interval fires on return to the event loop, and restarting a pending timer still
    // gives one timeout, so a burst of requests costs one read.
    m_reloadTimer.setInterval(0);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] { startDetached(reload()); });
}

void ChannelNumbers::scheduleReload()
{
    if (m_db)
        m_reloadTimer.start();
}

QCoro::Task<> ChannelNumbers::reload()
{
    QPointer<ChannelNumbers> self(this);
    auto reading = m_db->liveChannelNumbers();
    const QList<std::pair<QString, int>> ordered = co_await reading;
    if (!self)
        co_return;
    m_numbering = channel_rules::assign(ordered);
    // Raised before the signal, so a binding woken by changed() already reads the new revision and
    // numbering.
    ++m_revision;
    emit changed();
}

void ChannelNumbers::takeMarks(QList<guide_rules::ChannelMark> marks)
{
    if (!m_db || marks.isEmpty())
        return;
    QPointer<ChannelNumbers> self(this);
    startDetached([](QPointer<ChannelNumbers> self, DatabaseService *db, QList<guide_rules::ChannelMark> marks) -> QCoro::Task<> {
        auto writing = db->replaceChannelMarks(std::move(marks));
        co_await writing;
        if (!self)
            co_return;
        self->scheduleReload();
        // The reload has only been scheduled here, so listeners run while m_numbering still holds
        // the previous numbers.
        emit self->marksStored();
    }(self, m_db, std::move(marks)));
}

QCoro::Task<std::optional<StreamModel>> ChannelNumbers::entryOf(int number)
{
    // An unassigned number gives an empty id, which ends the lookup without a query.
    const QString id = m_numbering.idOf.value(number);
    if (id.isEmpty() || !m_db)
        co_return std::nullopt;
    auto reading = m_db->getStreamById(id);
    std::optional<StreamModel> entry = co_await reading;
    if (entry && entry->streamType != QLatin1String("live"))
        entry.reset();
    co_return entry;
}

QCoro::QmlTask ChannelNumbers::entryOfQml(int number)
{
    return [](ChannelNumbers *self, int number) -> QCoro::Task<QVariant> {
        auto finding = self->entryOf(number);
        const std::optional<StreamModel> entry = co_await finding;
        co_return entry ? QVariant::fromValue(*entry) : QVariant();
    }(this, number);
}

NumberEntry::NumberEntry(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fire(m_entry.due(QDateTime::currentMSecsSinceEpoch())); });
}

void NumberEntry::setDelay(int ms)
{
    // A new delay means a new m_entry, which would drop digits already typed, so it is refused
    // during an entry.
    if (ms == m_delay || m_entry.active())
        return;
    m_delay = ms;
    m_entry = channel_rules::NumberEntry(ms);
    emit delayChanged();
}

bool NumberEntry::press(int key)
{
    int digit = -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        digit = key - Qt::Key_0;
    if (digit < 0)
        return false;
    if (m_entry.press(digit, QDateTime::currentMSecsSinceEpoch()))
        emit digitsChanged();
    // Restarted even when the digits did not change, so the delay counts from the last digit key.
    m_timer.start(m_delay);
    return true;
}

void NumberEntry::commit()
{
    m_timer.stop();
    fire(m_entry.commit());
}

void NumberEntry::cancel()
{
    m_timer.stop();
    if (!m_entry.active())
        return;
    m_entry.cancel();
    emit digitsChanged();
}

void NumberEntry::fire(std::optional<int> number)
{
    // No number while digits are held means the timer came early: 3 ms before the due time it
    // restarts for 3 ms, and at least for 1.
    if (!number) {
        // The timer may run a hair early against the wall clock: try again at the due time.
        if (m_entry.active())
            m_timer.start(int(std::max<qint64>(1, m_entry.dueAt() - QDateTime::currentMSecsSinceEpoch())));
        return;
    }
    emit digitsChanged();
    emit chosen(*number);
}
