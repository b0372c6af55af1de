#pragma once

#include <QPoint>
#include <QPointer>
#include <QStackedWidget>

class QVariantAnimation;

namespace cadrel {

class HeapRelease;

// The page container: a switch fades the new page in while it rises 10 px into place.
class PageStack : public QStackedWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *parent = nullptr);

    void setCurrentIndexAnimated(int index);
    // Ends a running fade at once: the page is opaque and in its place.
    void finishTransition();
    bool isTransitioning() const;
    // Asked for once a switch has settled: what building and fading the page took and freed
    // goes back to the system.
    HeapRelease *heapRelease() const { return m_heapRelease; }

protected:
    bool event(QEvent *event) override;
    // Whether switches fade; the kit's motion switch unless a test says otherwise.
    virtual bool motionEnabled() const;

private:
    QVariantAnimation *m_animation;
    HeapRelease *m_heapRelease;
    QPointer<QWidget> m_fadingPage;
    QPoint m_restingPos;
};

} // namespace cadrel
