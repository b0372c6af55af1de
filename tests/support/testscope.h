#pragma once

#include <QString>
#include <QTemporaryDir>

namespace cadreltest {

// Points HOME, the XDG folders, TMPDIR, QStandardPaths (test mode) and the QSettings store
// at a fresh temporary folder for as long as it lives. Create it before the application object.
class TestScope
{
public:
    TestScope();
    ~TestScope();

    TestScope(const TestScope &) = delete;
    TestScope &operator=(const TestScope &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString tempPath() const;

private:
    QTemporaryDir m_dir;
};

} // namespace cadreltest
