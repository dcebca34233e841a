#pragma once

#include <QString>
#include <stdexcept>

// Thrown by fromMap when a stored or received value has the wrong kind.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};
