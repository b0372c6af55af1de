#pragma once

#include <QDialog>

class QKeyEvent;
class QScrollArea;
class QVBoxLayout;

namespace rigvane {

class RaceManager;

// The venue's races, one per track or zone: add, rename and remove them. The rows are built
// again only when races come or go, so renaming one keeps the field being typed in.
class RaceListDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int NameMaxLength = 24;

    RaceListDialog(RaceManager *manager, QWidget *parent = nullptr);

public Q_SLOTS:
    void rebuildList();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    RaceManager *m_manager;
    QVBoxLayout *m_rows;
    QScrollArea *m_scroll = nullptr;
};

} // namespace rigvane
