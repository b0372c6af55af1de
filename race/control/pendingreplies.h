#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace rigvane {

// Callbacks waiting for a peer's answer, one per key, each given up after its own timeout.
// The timeouts run on the owner's context object, so none fires after the owner is gone.
template<typename Key, typename Callback>
class PendingReplies
{
public:
    explicit PendingReplies(QObject *context) : m_context(context) {}

    // Waits for the key's answer; after timeoutMs onExpire gets the callback unless it was
    // taken first. Returns the wait's sequence number for take(key, seq).
    quint64 add(const Key &key, Callback done, int timeoutMs, Qt::TimerType timerType,
                std::function<void(const Callback &)> onExpire)
    {
        const quint64 seq = m_nextSeq++;
        m_waiting.insert(key, Waiting{seq, std::move(done)});
        QTimer::singleShot(timeoutMs, timerType, m_context,
                           [this, key, seq, onExpire = std::move(onExpire)] {
                               if (const Callback expired = take(key, seq))
                                   onExpire(expired);
                           });
        return seq;
    }

    // The callback waiting for the key (no longer waited for); empty when none is.
    Callback take(const Key &key)
    {
        const auto it = m_waiting.find(key);
        if (it == m_waiting.end())
            return Callback();
        const Callback done = it->done;
        m_waiting.erase(it);
        return done;
    }

    // As take(key), but only the wait that add() numbered seq, not one that replaced it.
    Callback take(const Key &key, quint64 seq)
    {
        const auto it = m_waiting.find(key);
        if (it == m_waiting.end() || it->seq != seq)
            return Callback();
        return take(key);
    }

    QList<Callback> takeAll()
    {
        QList<Callback> all;
        for (const Waiting &waiting : std::exchange(m_waiting, {}))
            all.append(waiting.done);
        return all;
    }

private:
    struct Waiting
    {
        quint64 seq = 0;
        Callback done;
    };

    QObject *m_context;
    QHash<Key, Waiting> m_waiting;
    quint64 m_nextSeq = 1;
};

} // namespace rigvane
