#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QThread;
class MediaServerWorker;

// Serves the files of one folder over HTTP on 127.0.0.1 (port chosen by the OS), from its own
// thread so a test that blocks its main thread still gets answers. Supports GET and HEAD,
// byte ranges (206 / 416), keep-alive, and faults on demand.
class MediaServer {
public:
    explicit MediaServer(const QString &rootDir);
    ~MediaServer();

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QUrl url(const QString &fileName) const;

    // Answer this status (e.g. 404, 500) with an empty body for the file, or 0 to serve it again.
    void setStatus(const QString &fileName, int status);
    // Close every new connection without an answer.
    void setRefusing(bool refusing);
    // Answer whole files only, ignoring Range (a server without byte ranges).
    void setRangesEnabled(bool enabled);
    // Answer 403 for the file unless the request carries this header with this value (as a
    // locked channel does); several calls add several requirements.
    void requireHeader(const QString &fileName, const QByteArray &name, const QByteArray &value);
    // Serve the file as a live channel does: no length, no ranges, the body ended by closing.
    void setLive(const QString &fileName, bool live);
    // Paths requested so far, in order.
    QStringList requestedPaths() const;
    // Connections accepted so far.
    int connections() const;

    struct Rules {
        QHash<QString, int> statuses;
        QHash<QString, QList<QPair<QByteArray, QByteArray>>> required;
        QSet<QString> live;
        bool refusing = false;
        bool ranges = true;
    };

private:
    friend class MediaServerWorker;
    Rules rules() const;
    void recordRequest(const QString &path);
    void recordConnection();

    QString m_root;
    quint16 m_port = 0;
    QThread *m_thread = nullptr;
    MediaServerWorker *m_worker = nullptr;
    mutable QMutex m_mutex;
    Rules m_rules;
    QStringList m_requests;
    int m_connections = 0;
};
