#pragma once

#include "guide_rules.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

class QThread;

// One refresh of the guide: where to read it, which channels to keep, what to prune.
struct GuideJob {
    QString databasePath;
    QStringList urls; // read in order; each adds to (and corrects) what the others gave
    QList<GuideChannel> channels;
    qint64 pruneBefore = 0; // programmes that ended before this go (seconds, UTC)
    std::chrono::milliseconds stallTimeout{60000};
};

struct GuideResult {
    int complete = 0; // sources read to their end
    int failed = 0;   // sources that failed, were cut or were broken (what they gave stays)
    qint64 programmes = 0;
    QString error; // the last failure, redacted
};

// Downloads and stores guides on a thread of its own: each address streams into the XML reader
// as its bytes arrive, so neither the UI thread nor memory ever holds a whole guide. A source
// that fails, is cut or is broken keeps what it gave and the guide stored before.
class GuideFetcher : public QObject {
    Q_OBJECT

public:
    explicit GuideFetcher(QObject *parent = nullptr);
    ~GuideFetcher() override;

    bool isRunning() const { return m_running; }
    // Starts a refresh; false when one is running.
    bool start(const GuideJob &job);
    // Stops a running refresh soon (it still reports finished).
    void cancel();

signals:
    // Bytes read of the current source, its size when known (else -1), which source of how many.
    void progress(qint64 read, qint64 total, int source, int sources);
    void finished(const GuideResult &result);

private:
    QThread *m_thread;
    QObject *m_worker;
    std::atomic_bool m_cancel{false};
    bool m_running = false;
};
