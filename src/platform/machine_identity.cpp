/*
 * Derives a MAC-shaped identifier from an id the system already stores. readMachineMac tries the
 * registry tool first, when one is set, then the id files in order, and returns the first result
 * macFromGuid accepts. A tool that does not start, a timeout, an unreadable file or a short id all
 * become an empty string, which means moving on to the next source.
 */
#include "machine_identity.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <qcoro/qcoroprocess.h>

#include <memory>

MachineIdSource MachineIdSource::platform()
{
    MachineIdSource source;
#ifdef Q_OS_WIN
    source.regProgram = QStringLiteral("reg");
#else
    source.idFiles = {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
#endif
    return source;
}

namespace machine_identity {

QString guidFromRegOutput(const QString &output)
{
    // The capture runs to the end of the line and may bring trailing whitespace, which macFromGuid
    // trims.
    static const QRegularExpression pattern(QStringLiteral(R"(MachineGuid\s+REG_SZ\s+(.+))"));
    const QRegularExpressionMatch match = pattern.match(output);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString macFromGuid(const QString &guid)
{
    // For example, 12345678-9abc-def0-1234-56789abcdef0 becomes 32 characters and yields
    // 12:34:56:78:9A:BC. Only the length is checked, not that the characters are hexadecimal.
    const QString plain = guid.trimmed().remove(QLatin1Char('-')).toUpper();
    if (plain.size() < 24)
        return {};
    QStringList pairs;
    for (int i = 0; i < 12; i += 2)
        pairs.append(plain.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

namespace {

// The coroutine owns its copy of the program name and the process, so both outlive each
// suspension. Starting and finishing each get the full timeout, so 5000 ms can add up to nearly 10
// s.
QCoro::Task<QString> queryRegistry(QString program, std::chrono::milliseconds timeout)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments({QStringLiteral("query"), QStringLiteral(R"(HKLM\SOFTWARE\Microsoft\Cryptography)"),
                           QStringLiteral("/v"), QStringLiteral("MachineGuid")});
    auto starting = qCoro(*process).start(QIODevice::ReadOnly, timeout);
    const bool started = co_await starting;
    if (!started)
        co_return QString();
    auto finishing = qCoro(*process).waitForFinished(timeout);
    const bool finished = co_await finishing;
    if (!finished) {
        process->kill();
        // Blocks for up to a second so that the killed process can end before its QProcess is
        // destroyed.
        process->waitForFinished(1000);
        co_return QString();
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return QString();
    co_return guidFromRegOutput(QString::fromLocal8Bit(process->readAllStandardOutput()));
}

QString readIdFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A machine id is one short line; anything longer is not one.
    return QString::fromLatin1(file.read(256));
}

} // namespace

QCoro::Task<std::optional<QString>> readMachineMac(MachineIdSource source)
{
    if (!source.regProgram.isEmpty()) {
        auto querying = queryRegistry(source.regProgram, source.timeout);
        const QString mac = macFromGuid(co_await querying);
        if (!mac.isEmpty())
            co_return mac;
    }
    for (const QString &path : source.idFiles) {
        const QString mac = macFromGuid(readIdFile(path));
        if (!mac.isEmpty())
            co_return mac;
    }
    co_return std::nullopt;
}

} // namespace machine_identity
