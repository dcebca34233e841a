/*
 * Lets QML await three coroutines of AppProvider by turning their C++ results into QVariant
 * values. Each wrapper starts a small lambda coroutine that awaits the task and converts the
 * answer. A missing entry becomes an invalid QVariant, and a list becomes a QVariantList, empty
 * when nothing was found.
 */
#include "app_provider.h"

#include <algorithm>

namespace {

QVariant entryOrNull(const std::optional<StreamModel> &entry)
{
    return entry ? QVariant::fromValue(*entry) : QVariant();
}

QVariantList entries(const StreamList &rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const StreamModel &s : rows)
        out.append(QVariant::fromValue(s));
    return out;
}

} // namespace

QCoro::QmlTask AppProvider::smartPickQml(const QString &type)
{
    // The lambda captures nothing: its closure is gone once this statement ends, while its
    // parameters live in the coroutine frame.
    return [](QPointer<AppProvider> self, QString t) -> QCoro::Task<QVariant> {
        auto picking = self->smartPick(t);
        const std::optional<StreamModel> picked = co_await picking;
        co_return entryOrNull(picked);
    }(QPointer<AppProvider>(this), type);
}

QCoro::QmlTask AppProvider::resolveTmdbToLocalQml(const StreamModel &entry)
{
    return [](QPointer<AppProvider> self, StreamModel e) -> QCoro::Task<QVariant> {
        auto resolving = self->resolveTmdbToLocal(e);
        const std::optional<StreamModel> local = co_await resolving;
        co_return entryOrNull(local);
    }(QPointer<AppProvider>(this), entry);
}

QCoro::QmlTask AppProvider::findSimilarLocalQml(const StreamModel &entry)
{
    return [](QPointer<AppProvider> self, StreamModel e) -> QCoro::Task<QVariant> {
        auto finding = self->findSimilarLocal(e);
        const StreamList similar = co_await finding;
        co_return QVariant(entries(similar));
    }(QPointer<AppProvider>(this), entry);
}
