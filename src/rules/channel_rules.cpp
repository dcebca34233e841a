/*
 * Gives live channels their numbers and collects the digits typed on a remote. Numbering takes two
 * passes, because channels without a number can only follow once the highest given one is known.
 * The entry reads no clock: the caller passes in the time.
 */
#include "channel_rules.h"

#include <algorithm>

namespace channel_rules {

Numbering assign(const QList<std::pair<QString, int>> &ordered)
{
    Numbering n;
    n.numberOf.reserve(ordered.size());
    n.idOf.reserve(ordered.size());
    int highest = 0;
    for (const auto &[id, given] : ordered) {
        if (given <= 0 || n.numberOf.contains(id))
            continue;
        n.numberOf.insert(id, given);
        if (!n.idOf.contains(given))
            n.idOf.insert(given, id); // the first channel with the number keeps it
        highest = std::max(highest, given);
    }
    // Given 0, 7, 0, the channels end up with 8, 7 and 9.
    int next = highest;
    for (const auto &[id, given] : ordered) {
        if (n.numberOf.contains(id))
            continue;
        ++next;
        n.numberOf.insert(id, next);
        n.idOf.insert(next, id);
    }
    return n;
}

bool NumberEntry::press(int digit, qint64 nowMs)
{
    if (digit < 0 || digit > 9 || m_digits.size() >= kMaxDigits)
        return false;
    m_digits.append(QChar(u'0' + digit));
    // Each accepted digit restarts the wait; a refused one does not.
    m_lastKeyMs = nowMs;
    return true;
}

std::optional<int> NumberEntry::due(qint64 nowMs)
{
    if (m_digits.isEmpty() || nowMs < dueAt())
        return std::nullopt;
    return commit();
}

std::optional<int> NumberEntry::commit()
{
    if (m_digits.isEmpty())
        return std::nullopt;
    const int number = m_digits.toInt();
    m_digits.clear();
    return number;
}

} // namespace channel_rules
