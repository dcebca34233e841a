#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

// Every line the program logs while one of these lives, as "<category>: <message>", with the
// given filter rules in force ("zavora.*=true" for everything); the handler and the rules of
// before come back when it goes. Lines may come from any thread.
namespace test {

class LogCapture {
public:
    explicit LogCapture(const QString &rules)
    {
        QLoggingCategory::setFilterRules(rules);
        {
            const QMutexLocker lock(&mutex());
            store().clear();
        }
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        const QMutexLocker lock(&mutex());
        return store();
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &store()
    {
        static QStringList s;
        return s;
    }
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        const QMutexLocker lock(&mutex());
        store().append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message);
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace test
