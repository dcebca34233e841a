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
        // Finish start-up: load the dashboard rows and wait.
        auto loadingDashboard = _loadDashboard();
        co_await loadingDashboard;
        if (!self)
            co_return;

        m_isInitialized = true;
        m_currentType = QStringLiteral("dashboard");
        m_currentStream.reset();

        // Catalogue download and the dashboard come with catalogue loading; until then a
        // start is ready as soon as the local state is known.
        m_isReady = true;
        notify();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_errorMessage = QStringLiteral("خطأ في التهيئة: ") + QString::fromUtf8(e.what());
        m_isReady = true;
        m_isInitialized = true;
        notify();
    }
}
