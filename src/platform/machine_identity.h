#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// Where this machine's identity is read: on Windows the registry's MachineGuid through the
// "reg" tool, elsewhere the system's machine-id file. Both give a value that survives
// reinstalling the program.
struct MachineIdSource {
    QString regProgram;  // the registry tool; empty: none
    QStringList idFiles; // files holding a machine id, tried in order
    std::chrono::milliseconds timeout{5000};

    static MachineIdSource platform();
};

namespace machine_identity {

// The MachineGuid value in the registry tool's output, or empty.
QString guidFromRegOutput(const QString &output);

// The GUID trimmed, without "-", upper case; its first 12 characters as six pairs joined by
// ":". Empty when fewer than 24 characters remain.
QString macFromGuid(const QString &guid);

// The machine's identity in MAC form, or nothing when no source answers with a usable value.
// The registry tool runs with the program's environment, its arguments given one by one.
QCoro::Task<std::optional<QString>> readMachineMac(MachineIdSource source);

} // namespace machine_identity
