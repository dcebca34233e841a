#pragma once

#include <QString>

// JSON written by hand where the receiver sees the order of keys (QJsonObject sorts them).
namespace json_text {

// The string as a JSON string literal: quotes, backslashes and control characters escaped,
// everything else as it is.
void appendString(QString &out, const QString &s);
// "key": (the key is plain ASCII)
void appendKey(QString &out, const char *key);

} // namespace json_text
