/*
 * Redirects the process's home, configuration, data and temporary paths into one new folder tree,
 * through environment variables first and then Qt's own settings. The constructor does all of it,
 * so it has to run before code that looks up such a path.
 */
#include "testscope.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace cadreltest {

namespace {
QString makeDir(const QString &root, const QString &name)
{
    const QString p = root + QLatin1Char('/') + name;
    QDir().mkpath(p);
    return p;
}
} // namespace

// The root is named before TMPDIR changes below, so it lies in the temporary folder the process
// started with.
TestScope::TestScope()
    : m_dir(QDir::tempPath() + QStringLiteral("/cadrel-test-XXXXXX"))
{
    const QString root = m_dir.path();
    qputenv("HOME", makeDir(root, QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", makeDir(root, QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", makeDir(root, QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", makeDir(root, QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", makeDir(root, QStringLiteral("state")).toLocal8Bit());
    const QString runtime = makeDir(root, QStringLiteral("runtime"));
    // The XDG rules want this folder open to its owner alone (0700), and Qt warns about other
    // permissions.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("TMPDIR", makeDir(root, QStringLiteral("tmp")).toLocal8Bit());

    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Quennel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quennel Cadrel"));
    const QString settings = makeDir(root, QStringLiteral("settings"));
    // Each format has its own path, so both are set.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    QSettings::setDefaultFormat(QSettings::NativeFormat);
}

TestScope::~TestScope() = default;

QString TestScope::tempPath() const
{
    return m_dir.path() + QStringLiteral("/tmp");
}

} // namespace cadreltest
