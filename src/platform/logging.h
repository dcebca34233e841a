#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

// One category per part of the core. All are silent unless QT_LOGGING_RULES switches them on
// (for example QT_LOGGING_RULES="zavora.*=true", or "zavora.http.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcXtream)
Q_DECLARE_LOGGING_CATEGORY(lcM3u)
Q_DECLARE_LOGGING_CATEGORY(lcTmdb)
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
Q_DECLARE_LOGGING_CATEGORY(lcLoader)
Q_DECLARE_LOGGING_CATEGORY(lcDownload)
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcGuide)

namespace logging {

// The URL as it may be written to a log: user-info, credential query values and the account
// segments of Xtream stream paths are replaced by "***".
QString redactedUrl(const QUrl &url);

// The text with every http(s) URL in it redacted as above.
QString redacted(const QString &text);

// What the exception being handled says, redacted; call only inside a catch block.
QString currentError();

} // namespace logging
