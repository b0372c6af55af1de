#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace rigvane {

class RigvaneController;

// The Telemetry window's list of the sensors the car has sent: their values, greyed when
// stale, a tick to pin one to the main page's telemetry card, renaming and deleting. The rows
// are rebuilt only when the set of sensors changes; otherwise a refresh rewrites texts and
// colours.
class SensorListCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int StaleMs = 2000;

    SensorListCard(RigvaneController *controller, QWidget *parent = nullptr);

    // Called by the window's UI tick; does nothing unless the controller reported a change.
    void refreshSensors();
    void refreshDiscoverButton();
    void showSensorMenu(const QPoint &point);
    void renameSensor(const QString &key);
    void deleteAll();

    QTreeWidget *tree() const { return m_tree; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *discoverButton() const { return m_discover; }
    QPushButton *deleteAllButton() const { return m_deleteAll; }

private:
    void onItemChanged(QTreeWidgetItem *item, int column);

    QPointer<RigvaneController> m_controller;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_discover = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QHash<QString, QTreeWidgetItem *> m_sensorRows;
    bool m_valuesDirty = true;
    bool m_listDirty = true;
    bool m_updatingTree = false;
};

} // namespace rigvane
