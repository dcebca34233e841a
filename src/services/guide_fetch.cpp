/*
 * Guides are downloaded one after another on a low-priority thread and fed to the store while
 * their bytes arrive. start() queues run() on the worker, which opens a store connection of its
 * own, reads the addresses in turn, prunes, and posts progress and the result back to the
 * fetcher's thread. Both threads share the atomic cancel flag; the running flag stays on the
 * fetcher's thread and falls when the result arrives, so start() refuses until then, even after
 * cancel().
 */
#include "guide_fetch.h"

#include "guide_store.h"
#include "logging.h"
#include "sqlite_db.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace {

// Lives on the fetcher's thread; owns the network manager there.
class Worker : public QObject {
public:
    explicit Worker(std::atomic_bool &cancel)
        : m_cancel(cancel) {}

    // An exception ends the whole job and counts as one more failure, while a bad source only
    // moves on to the next: of three addresses with the second answering 404, complete is 2 and
    // failed is 1.
    void run(const GuideJob &job, GuideFetcher *fetcher)
    {
        GuideResult result;
        try {
            GuideStore store(job.databasePath);
            store.setCatalogueChannels(job.channels);
            for (int i = 0; i < job.urls.size() && !m_cancel; ++i) {
                if (readOne(store, job, i, fetcher, result))
                    ++result.complete;
                else
                    ++result.failed;
            }
            if (job.pruneBefore > 0)
                store.prune(job.pruneBefore);
        } catch (...) {
            result.error = logging::currentError();
            ++result.failed;
        }
        QMetaObject::invokeMethod(
            fetcher, [fetcher, result] { emit fetcher->finished(result); }, Qt::QueuedConnection);
    }

private:
    bool readOne(GuideStore &store, const GuideJob &job, int index, GuideFetcher *fetcher, GuideResult &result)
    {
        // Created on first use because the constructor runs on the fetcher's creator thread, and a
        // network manager must belong to the thread that uses it.
        if (!m_manager)
            m_manager = new QNetworkAccessManager(this);
        const QUrl url(job.urls.at(index));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // Asked by hand, so Qt leaves the bytes compressed: the reader inflates them as they come.
        request.setRawHeader("Accept-Encoding", "gzip");
        request.setRawHeader("User-Agent", "okhttp/4.9.0");
        request.setTransferTimeout(int(job.stallTimeout.count()));

        GuideImport import(store, job.channels);
        QNetworkReply *reply = m_manager->get(request);
        // With the buffer capped at 1 MiB, a feed() that waits for the disk slows the download
        // instead of piling bytes up in memory.
        reply->setReadBufferSize(1 << 20);
        bool statusChecked = false;
        bool broken = false;
        qint64 read = 0;
        qint64 reported = 0;
        QString failure;
        QEventLoop loop;
        const auto take = [&] {
            if (!statusChecked) {
                statusChecked = true;
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status != 200) {
                    failure = QStringLiteral("HTTP %1").arg(status);
                    reply->abort();
                    return;
                }
            }
            while (reply->bytesAvailable() > 0 && !broken) {
                const QByteArray slice = reply->read(256 * 1024);
                read += slice.size();
                if (!import.feed(slice.constData(), slice.size())) {
                    broken = true;
                    failure = import.error();
                    reply->abort();
                }
            }
            if (m_cancel)
                reply->abort();
            // At most one report per MiB read, so a source of 600 KB reports none. The bytes are
            // counted still compressed, as Content-Length counts them.
            if (read - reported >= (1 << 20)) {
                reported = read;
                const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                QMetaObject::invokeMethod(
                    fetcher, [fetcher, read, total, index, n = int(job.urls.size())] {
                        emit fetcher->progress(read, total > 0 ? total : -1, index, n);
                    },
                    Qt::QueuedConnection);
            }
        };
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        m_reply = reply;
        loop.exec();
        m_reply = nullptr;
        // Picks up bytes that came with the end, and checks the status of an answer without a
        // body, for which readyRead never fires.
        if (!broken && failure.isEmpty() && reply->error() == QNetworkReply::NoError)
            take();
        const bool networkOk = reply->error() == QNetworkReply::NoError;
        // A reason set before abort() wins, since the reply itself would then only report a
        // cancelled operation.
        if (failure.isEmpty() && !networkOk)
            failure = reply->errorString();
        reply->deleteLater();

        // finish() stands first so that short-circuiting cannot skip it: it stops the writer and
        // commits what a failed source gave.
        const bool complete = import.finish() && networkOk && failure.isEmpty() && statusChecked;
        if (!complete && failure.isEmpty())
            failure = import.error().isEmpty() ? QStringLiteral("the guide was cut short") : import.error();
        result.programmes += import.programmes();
        if (!complete) {
            result.error = logging::redacted(failure);
            qCWarning(lcGuide) << "guide" << logging::redactedUrl(url) << "not read to its end:" << result.error;
        }
        return complete;
    }

public:
    // Runs on this thread (inside the read's own event loop).
    void abortCurrent()
    {
        if (m_reply)
            m_reply->abort();
    }

private:
    std::atomic_bool &m_cancel;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
};

} // namespace

GuideFetcher::GuideFetcher(QObject *parent)
    : QObject(parent),
      m_thread(new QThread),
      m_worker(new Worker(m_cancel))
{
    qRegisterMetaType<GuideResult>();
    m_thread->setObjectName(QStringLiteral("guide"));
    m_worker->moveToThread(m_thread);
    // The worker is deleted on its own thread, together with the network manager it parents.
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
    // Connected before anyone else can connect, so a slot on finished may call start() again at
    // once.
    connect(this, &GuideFetcher::finished, this, [this] { m_running = false; });
}

GuideFetcher::~GuideFetcher()
{
    // The worker holds a reference to the cancel flag, so the thread must have ended before the
    // members go; cancelling first keeps that wait short.
    cancel();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool GuideFetcher::start(const GuideJob &job)
{
    if (m_running)
        return false;
    m_running = true;
    m_cancel = false;
    auto *worker = static_cast<Worker *>(m_worker);
    QMetaObject::invokeMethod(
        worker, [worker, job, this] { worker->run(job, this); }, Qt::QueuedConnection);
    return true;
}

void GuideFetcher::cancel()
{
    // Set before the abort is posted: when the aborted read returns, run() sees the flag and does
    // not go on to the next address.
    m_cancel = true;
    // A stalled server sends nothing to notice the flag by: the read is aborted on its thread.
    auto *worker = static_cast<Worker *>(m_worker);
    QMetaObject::invokeMethod(
        worker, [worker] { worker->abortCurrent(); }, Qt::QueuedConnection);
}
