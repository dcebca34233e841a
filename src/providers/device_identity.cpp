#include "device_identity.h"

#include <QPointer>

QCoro::Task<> DeviceIdentity::_ensureDeviceIdentity()
{
    QPointer<DeviceIdentity> self(this);
    auto readingId = m_db->getSetting(QStringLiteral("device_id"));
    const std::optional<QString> mac = co_await readingId;
    auto readingKey = m_db->getSetting(QStringLiteral("device_key"));
    const std::optional<QString> key = co_await readingKey;
    if (!self)
        co_return;
    m_macAddress = mac.value_or(QString());
    m_deviceKey = key.value_or(QString());
    emit identityChanged();
}
