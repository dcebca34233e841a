#include "app_provider.h"
#include "api_security.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <algorithm>

namespace {

constexpr double kFinishedRatio = 0.95;
constexpr int kContinueWatchingMax = 15;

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

bool AppProvider::wireHomeLists()
{
    // Every notification may have changed history, favourites or the current type.
    connect(this, &AppProvider::changed, this, &AppProvider::refreshHomeLists);
    return true;
}

void AppProvider::refreshHomeLists()
{
    const StreamList &history = m_history->rows();
    m_continueWatching->replace(continueWatchingOf(history));
    m_historyOfType->replace(ofType(history, m_currentType));
    m_favoritesOfType->replace(ofType(m_favorites->rows(), m_currentType));
}

StreamList AppProvider::continueWatchingOf(const StreamList &history)
{
    StreamList out;
    for (const StreamModel &s : history) {
        if (s.lastPosition <= 0 || s.totalDuration <= 0
            || double(s.lastPosition) / double(s.totalDuration) >= kFinishedRatio)
            continue;
        out.append(s);
        if (out.size() == kContinueWatchingMax)
            break;
    }
    return out;
}

StreamList AppProvider::ofType(const StreamList &rows, const QString &type)
{
    StreamList out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [&](const StreamModel &s) { return s.streamType == type; });
    return out;
}

double AppProvider::progressOf(const StreamModel &entry) const
{
    if (entry.totalDuration >= 1)
        return std::clamp(double(entry.lastPosition) / double(entry.totalDuration), 0.0, 1.0);
    return getWatchProgress(entry.id);
}

QString AppProvider::portalUrl() const
{
    return ApiSecurity::current().portalUrl;
}

QCoro::QmlTask AppProvider::smartPickQml(const QString &type)
{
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

void AppProvider::copyToClipboard(const QString &text) const
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool AppProvider::openInBrowser(const QString &url) const
{
    // The address comes from the installation settings; anything but a web address (a local
    // file, a program) is refused.
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(u);
}
