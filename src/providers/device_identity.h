#pragma once

#include "database_service.h"
#include "machine_identity.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

// The id and key the backend knows this installation by, shown to the user for the portal.
// Both are made once and then kept in the settings table, so they never change under the user.
class DeviceIdentity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device identity belongs to AppProvider")

    Q_PROPERTY(QString macAddress READ macAddress NOTIFY identityChanged)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY identityChanged)

public:
    explicit DeviceIdentity(DatabaseService *db, QObject *parent = nullptr)
        : QObject(parent),
          m_db(db),
          m_source(MachineIdSource::platform())
    {
    }

    QString macAddress() const { return m_macAddress; }
    QString deviceKey() const { return m_deviceKey; }

    // Tests point the machine identity elsewhere.
    void setMachineIdSource(MachineIdSource source) { m_source = std::move(source); }

    // Reads the stored id and key and makes and stores whichever is missing.
    QCoro::Task<> _ensureDeviceIdentity();

    // The machine's identity in MAC form, else a time-based id. Never fails.
    QCoro::Task<QString> _getStableDeviceId();
    // "00:1A:79:" and three bytes of the time in milliseconds, each taken modulo 255.
    static QString _generateMac(qint64 msecsSinceEpoch);
    static QString _generateMac();
    // Six digits from a hash of the id (see docs/BACKEND.md, the portal checks the same);
    // from the time when the id is empty.
    static QString _generateKey(const QString &macAddress, qint64 msecsSinceEpoch);
    static QString _generateKey(const QString &macAddress);

signals:
    void identityChanged();

private:
    DatabaseService *m_db;
    MachineIdSource m_source;
    QString m_macAddress;
    QString m_deviceKey;
};
