#pragma once

#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace rigvane {

class DialogLauncher;
class RigvaneController;

// One dialog of the window: how it is built and loaded, and what becomes of an accepted edit.
// DialogLauncher runs it modally; snapshot mode builds it only to photograph it.
struct DialogEntry
{
    // Builds the dialog on the heap, not shown yet, with parent as its parent: loaded with a copy
    // of the controller's working record and wired to the launcher's roads (a dialog that opens
    // another one asks the launcher for it). May return null when it cannot be built now. A
    // dialog that keeps a pointer to a record it shows must own that record, never point at a
    // local of the factory.
    using Factory = std::function<QDialog *(DialogLauncher &launcher, QWidget *parent)>;
    // Hands the dialog's edited copy to the controller, which saves it into the active profile.
    using WriteBack = std::function<void(QDialog &dialog, RigvaneController &controller)>;
    // Decides before anything is built whether the dialog may open; when not, it tells the user
    // why (a box over parent) and returns false.
    using Precondition = std::function<bool(RigvaneController &controller, QWidget *parent)>;

    QString name;              // what callers ask for, and the name in the snapshot's file
    Factory factory;           // empty: the window has no such dialog; its snapshot slot stays free
    WriteBack writeBack;       // empty: the dialog applies its changes itself, or has none
    Precondition precondition; // empty: it always opens
};

// Every dialog of the window, in the order the snapshot run photographs them (SnapshotDialogs).
const QList<DialogEntry> &dialogTable();
// The row of that name, else null.
const DialogEntry *findDialog(const QString &name);

} // namespace rigvane
