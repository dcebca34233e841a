/*
 * Settles the id and key of this installation in one pass. Stored values are read first, and
 * whichever is empty is then made, kept in the member and saved. The id comes from the machine
 * when it can be read, otherwise from the clock, and the key is computed from the id, so the id
 * has to be settled before it.
 */
#include "device_identity.h"

#include <QDateTime>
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
    // A setting that is absent and one stored as an empty string end up the same here: both get a
    // new value below.
    m_macAddress = mac.value_or(QString());
    m_deviceKey = key.value_or(QString());

    if (m_macAddress.isEmpty()) {
        auto deriving = _getStableDeviceId();
        QString made = co_await deriving;
        if (!self)
            co_return;
        m_macAddress = std::move(made);
        auto saving = m_db->saveSetting(QStringLiteral("device_id"), m_macAddress);
        co_await saving;
        if (!self)
            co_return;
    }
    if (m_deviceKey.isEmpty()) {
        m_deviceKey = _generateKey(m_macAddress);
        auto saving = m_db->saveSetting(QStringLiteral("device_key"), m_deviceKey);
        co_await saving;
        if (!self)
            co_return;
    }
    // Emitted once, after both values are settled, also when both came from the settings.
    emit identityChanged();
}

QCoro::Task<QString> DeviceIdentity::_getStableDeviceId()
{
    auto reading = machine_identity::readMachineMac(m_source);
    const std::optional<QString> mac = co_await reading;
    co_return mac ? *mac : _generateMac();
}

QString DeviceIdentity::_generateMac(qint64 msecsSinceEpoch)
{
    const quint64 m = quint64(msecsSinceEpoch);
    // The time's three lowest base-255 digits, lowest first, so each byte is 0 to 254: 1000000
    // gives 145, 96 and 15, hence 00:1A:79:91:60:0F.
    const quint64 bytes[] = {m % 255, (m / 255) % 255, (m / 65025) % 255};
    QString id = QStringLiteral("00:1A:79");
    for (quint64 b : bytes)
        id += QLatin1Char(':') + QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return id;
}

QString DeviceIdentity::_generateMac()
{
    return _generateMac(QDateTime::currentMSecsSinceEpoch());
}

QString DeviceIdentity::_generateKey(const QString &macAddress, qint64 msecsSinceEpoch)
{
    if (macAddress.isEmpty())
        return QStringLiteral("%1").arg(quint64(msecsSinceEpoch) % 1'000'000, 6, 10, QLatin1Char('0'));
    // Multiplier 31, the low 32 bits kept, then 100000 + hash mod 900000: always six digits.
    quint32 hash = 0;
    for (const QChar unit : macAddress)
        hash = hash * 31u + unit.unicode();
    // For the id "AB" the hash is 65 * 31 + 66 = 2081, which gives 102081.
    return QString::number(100'000 + hash % 900'000);
}

QString DeviceIdentity::_generateKey(const QString &macAddress)
{
    return _generateKey(macAddress, QDateTime::currentMSecsSinceEpoch());
}
