#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Channel numbers and the number typed on the remote. Pure, tested in test_channel_rules.
namespace channel_rules {

struct Numbering {
    QHash<QString, int> numberOf;
    QHash<int, QString> idOf;
};

// The live channels in the playlist's order with the number it gives each (0: none). A given
// number stays; the others follow the highest given one in order, so numbers never clash with
// given ones (a playlist without numbers gets 1, 2, 3, ...). A number given twice belongs to the
// first channel that has it.
Numbering assign(const QList<std::pair<QString, int>> &ordered);

// A number typed digit by digit: it is taken after `delayMs` without a key, or at once on OK.
class NumberEntry {
public:
    static constexpr int kMaxDigits = 5;
    static constexpr qint64 kDelayMs = 1500;

    explicit NumberEntry(qint64 delayMs = kDelayMs)
        : m_delayMs(delayMs) {}

    // Adds a digit (0-9); false when the entry is full (the digit is dropped).
    bool press(int digit, qint64 nowMs);
    // The number once its time has come; the entry is then empty again.
    std::optional<int> due(qint64 nowMs);
    // The number now (OK); absent when nothing was typed.
    std::optional<int> commit();
    void cancel() { m_digits.clear(); }
    const QString &digits() const { return m_digits; }
    bool active() const { return !m_digits.isEmpty(); }
    // When due() will answer.
    qint64 dueAt() const { return m_lastKeyMs + m_delayMs; }

private:
    QString m_digits;
    qint64 m_lastKeyMs = 0;
    qint64 m_delayMs;
};

} // namespace channel_rules
