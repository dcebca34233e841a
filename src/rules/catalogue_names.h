#pragma once

#include <QString>

// "الكل": the pseudo-category of all entries, heading every category list.
inline QString allCategory()
{
    return QStringLiteral("الكل");
}
