#pragma once

#include <QWidget>

namespace cadrel {

// A page of a stacked widget that asks for no height while another page is shown. Qt's stack
// answers a height-for-width question with the tallest page's answer, whatever the pages' size
// policies say, which leaves an empty band under a shorter page of rows that reflow with the
// width.
class StackPage : public QWidget
{
    Q_OBJECT

public:
    explicit StackPage(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
};

} // namespace cadrel
