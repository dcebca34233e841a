#pragma once

#include "stream_model.h"

#include <QStringList>

// Compact views of record lists for test comparisons.
namespace test {

inline QStringList idsOf(const StreamList &rows)
{
    QStringList out;
    for (const StreamModel &s : rows)
        out << s.id;
    return out;
}

inline QStringList namesOf(const StreamList &rows)
{
    QStringList out;
    for (const StreamModel &s : rows)
        out << s.name;
    return out;
}

} // namespace test
