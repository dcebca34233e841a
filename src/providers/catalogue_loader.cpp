#include "app_provider.h"

QCoro::Task<> AppProvider::_init()
{
    QPointer<AppProvider> self(this);
    try {
        // Hardware decoding where the machine has it; a refusal is harmless.
        m_player->setHwdec(QStringLiteral("auto"));

        auto loadingSettings = m_db->loadSettings();
        AppSettings loaded = co_await loadingSettings;
        if (!self)
            co_return;
        m_settings = loaded;

        auto readingId = m_db->getSetting(QStringLiteral("device_id"));
        const std::optional<QString> mac = co_await readingId;
        auto readingKey = m_db->getSetting(QStringLiteral("device_key"));
        const std::optional<QString> key = co_await readingKey;
        if (!self)
            co_return;
        m_macAddress = mac.value_or(QString());
        m_deviceKey = key.value_or(QString());

        auto readingServers = m_db->getServers();
        const QList<ServerProfile> servers = co_await readingServers;
        if (!self)
            co_return;
        m_servers->replace(servers);
        m_activeServer.reset();
        const auto active = std::find_if(servers.begin(), servers.end(),
                                         [](const ServerProfile &p) { return p.isActive; });
        if (active != servers.end())
            m_activeServer = *active;
        else if (!servers.isEmpty())
            m_activeServer = servers.first();

        auto reloading = reloadFavorites();
        co_await reloading;
        if (!self)
            co_return;
        m_isInitialized = true;
        m_currentType = QStringLiteral("dashboard");
        m_currentStream.reset();

        // Until catalogue loading exists every start is an instant start: the splash goes as
        // soon as the local state is known, and the dashboard fills in behind it (TMDB may
        // take its full wait).
        m_isReady = true;
        notify();
        auto loadingDashboard = _loadDashboard();
        co_await loadingDashboard;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_errorMessage = QStringLiteral("خطأ في التهيئة: ") + QString::fromUtf8(e.what());
        m_isReady = true;
        m_isInitialized = true;
        notify();
    }
}
