#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace cadrel {

// Hands the memory the C library holds free back to the system a moment after a burst of work
// that allocated much and freed it again: building a page, a page's fade (which paints the page
// into a window-sized picture every frame). The allocator keeps freed blocks for reuse, and once
// one large picture has been freed it keeps even blocks of that size in its heap, so without this
// the resident size stays at the burst's peak for the rest of the run.
class HeapRelease : public QObject
{
    Q_OBJECT

public:
    // Long enough for the settled page's first paint, short enough that a user switching pages
    // never waits on it: the release itself takes about a millisecond.
    static constexpr int DelayMs = 10;

    explicit HeapRelease(QObject *parent = nullptr);

    // One release DelayMs from now; requests before it runs fold into it.
    void request();
    bool isPending() const { return m_timer.isActive(); }

    // What a release does: the owner gives the engine's return of freed memory (a test counts
    // the calls instead). Without one a release does nothing.
    void setReleaseFunction(std::function<void()> release);

private:
    QTimer m_timer;
    std::function<void()> m_release;
};

} // namespace cadrel
