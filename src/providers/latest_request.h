#pragma once

#include <QtGlobal>

// Orders the requests of one flow that a newer request can overtake (the list on screen: a
// category, a search, a type). Each request takes a ticket when it starts; when its answer
// arrives, it applies it only if no newer request has started since. An answer that comes back
// late never replaces a newer one.
class LatestRequest {
public:
    using Ticket = quint64;

    // Starts a request; every ticket handed out before is outdated from now on.
    Ticket start() { return ++m_latest; }
    // The newest ticket, for a refresh that must give way to any request started after it
    // without outdating the ones already running.
    Ticket latest() const { return m_latest; }
    bool isLatest(Ticket ticket) const { return ticket == m_latest; }

private:
    Ticket m_latest = 0;
};
