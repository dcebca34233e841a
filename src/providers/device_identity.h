#pragma once

#include "database_service.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

// The id and key the backend knows this installation by, shown to the user for the portal.
class DeviceIdentity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device identity belongs to AppProvider")

    Q_PROPERTY(QString macAddress READ macAddress NOTIFY identityChanged)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY identityChanged)

public:
    explicit DeviceIdentity(DatabaseService *db, QObject *parent = nullptr)
        : QObject(parent),
          m_db(db)
    {
    }

    QString macAddress() const { return m_macAddress; }
    QString deviceKey() const { return m_deviceKey; }

    // Reads the stored id and key; creating missing ones comes with the device identity itself.
    QCoro::Task<> _ensureDeviceIdentity();

signals:
    void identityChanged();

private:
    DatabaseService *m_db;
    QString m_macAddress;
    QString m_deviceKey;
};
