#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>

class MainWindow;
class QDialog;

namespace rigvane {

// The 23 dialogs the snapshot run photographs, in the order of its images: rows of the window's
// dialog table, and a few the window opens elsewhere or never, made here with example content.
class SnapshotDialogs
{
    Q_DECLARE_TR_FUNCTIONS(rigvane::SnapshotDialogs)

public:
    struct Entry
    {
        QString name; // the name in the image's file
        // Builds the dialog over the window, not shown yet; null when it cannot be built now.
        // Empty: the window has no such dialog and its slot in the run stays free.
        std::function<QDialog *(MainWindow &window)> build;
    };

    static QList<Entry> all();
    // The named dialog built over the window; null when the run has no such dialog or it
    // cannot be built now.
    static QDialog *build(MainWindow &window, const QString &name);
};

} // namespace rigvane
