#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace cadrel {

// The header above the pages: an optional back link to the section, the page title and a
// trailing row the window fills with pills.
class PageHeader : public QWidget
{
    Q_OBJECT

public:
    explicit PageHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // "←  " and the section name; hidden for an empty name.
    void setBackText(const QString &sectionName);

    QHBoxLayout *trailingRow() const { return m_trailing; }
    QPushButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }

signals:
    void backClicked();

private:
    QPushButton *m_back;
    QLabel *m_title;
    QHBoxLayout *m_trailing;
};

} // namespace cadrel
