#pragma once

#include <QFrame>
#include <QList>
#include <QMap>

class QComboBox;
class QLabel;

namespace rigvane {

// The RF settings page's fixed table for a module that cannot report its parameters: one
// drop-down per setting, starting at its default, whose changes are held (and marked
// "unsaved") until the page writes them blind.
class ManualRfPanel : public QFrame
{
    Q_OBJECT

public:
    struct Row
    {
        int fieldId = 0;
        QComboBox *combo = nullptr;
        QLabel *mark = nullptr;
        int defaultIndex = 0;
    };

    explicit ManualRfPanel(QWidget *parent = nullptr);

    QList<Row> rows() const { return m_rows; }
    int pendingCount() const { return int(m_pendingWrites.size()); }
    // The held writes, field id to value, in field order; none are held after.
    QMap<int, int> takePendingWrites();
    // Without config mode nothing can be sent: the drop-downs wait and the hint says why.
    void setConfigMode(bool config);
    void hideMarks();
    // The changed drop-downs go back to their defaults; nothing is held after.
    void discard();
    // Nothing is held after, the drop-downs stay as they are.
    void clear();

Q_SIGNALS:
    void pendingChanged();

private:
    void onComboChanged(int row, int index);

    QList<Row> m_rows;
    QLabel *m_hint = nullptr;
    QMap<int, int> m_pendingWrites;
};

} // namespace rigvane
