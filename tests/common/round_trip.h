#pragma once

#include "common/wait.h"
#include "fakes/fake_server.h"
#include "http_client.h"

#include <QUrl>

namespace test {

// The requests `server` had received before one of the test's own, sent now through the
// application's HTTP client and answered. A request the code under test made earlier was sent
// earlier by the same client, so it is among them: "nothing was asked" is proven against this
// later request instead of by waiting a while.
inline QList<FakeRequest> requestsBefore(FakeServer &server)
{
    static const QString marker = QStringLiteral("/zavora-test-round-trip");
    auto asking = HttpClient::shared()->get(QUrl(server.base() + marker), {}, waitLimit());
    if (wait(std::move(asking)).status == 0)
        qFatal("the fake server did not answer the test's own request");
    QList<FakeRequest> before;
    for (const FakeRequest &r : server.requests()) {
        if (r.path == marker)
            break;
        before << r;
    }
    return before;
}

} // namespace test
