#pragma once

#include "guide_store.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

// The guide file's one connection, on one thread of its own: every read and write of the
// guide is queued there and awaited, so no SQLite call runs on the UI thread. (The import
// writes through a connection of its own on the fetcher's thread; WAL lets both work.)
class GuideDatabase {
public:
    explicit GuideDatabase(QString path);
    ~GuideDatabase();
    GuideDatabase(const GuideDatabase &) = delete;
    GuideDatabase &operator=(const GuideDatabase &) = delete;

    // Runs job(GuideStore &) on the guide's thread, in the order queued. The file is opened by
    // the first job; when it cannot be, every job fails with the DatabaseError that said why.
    template <typename Job>
    auto queue(Job job)
    {
        return QtConcurrent::run(&m_thread, [this, job = std::move(job)]() { return job(store()); });
    }

private:
    GuideStore &store();

    QString m_path;
    std::unique_ptr<GuideStore> m_store; // the thread's alone
    QThreadPool m_thread;                // exactly one thread
};
