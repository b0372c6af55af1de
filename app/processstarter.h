#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace rigvane {

// Starts a program detached from this process (arguments, empty working directory) and says
// whether it started. The window restarts itself through one; tests give a recorder.
using ProcessStarter = std::function<bool(const QString &program, const QStringList &arguments)>;

// QProcess::startDetached.
bool startDetachedProcess(const QString &program, const QStringList &arguments);

} // namespace rigvane
