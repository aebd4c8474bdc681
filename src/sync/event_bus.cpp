/*
 * Delivers text payloads to listeners registered under a window label and an event name. Both emit
 * calls go through post(), which notes the ids of the matching listeners and queues one call on
 * the event loop. That call looks up each id again, so a listener stopped in between is skipped,
 * and one added after the send does not receive it.
 */
#include "event_bus.h"

#include <vector>

#include <QMetaObject>
#include <QPointer>

namespace budtick::sync {

EventBus::EventBus(QObject* parent)
    : QObject(parent)
{
}

std::uint64_t EventBus::listen(const std::string& label, const std::string& event, Handler handler)
{
    // Ids rise and are not reused, and the map is ordered by id, so handlers of one event run in
    // the order they were registered.
    const std::uint64_t id = m_nextId++;
    m_listeners.emplace(id, Listener{label, event, std::move(handler)});
    return id;
}

bool EventBus::unlisten(const std::string& label, std::uint64_t id)
{
    const auto it = m_listeners.find(id);
    if (it == m_listeners.end() || it->second.label != label)
        return false;
    m_listeners.erase(it);
    return true;
}

void EventBus::unlistenAll(const std::string& label)
{
    std::erase_if(m_listeners, [&label](const auto& entry) { return entry.second.label == label; });
}

void EventBus::emitToAll(const std::string& event, const std::string& payloadText)
{
    post(nullptr, event, payloadText);
}

bool EventBus::hasListener(const std::string& event, const std::string* target) const
{
    for (const auto& [id, listener] : m_listeners) {
        if (listener.event == event && (!target || listener.label == *target))
            return true;
    }
    return false;
}

void EventBus::emitTo(const std::string& target, const std::string& event, const std::string& payloadText)
{
    post(&target, event, payloadText);
}

// A null target selects the listeners of every window.
void EventBus::post(const std::string* target, const std::string& event, const std::string& payloadText)
{
    // The listeners are chosen when the event is sent; each delivery is queued in order.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, listener] : m_listeners) {
        if (listener.event == event && (!target || listener.label == *target))
            ids.push_back(id);
    }
    // A handler may destroy the bus, so this is checked again before each delivery.
    QPointer<EventBus> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, ids = std::move(ids), payloadText] {
            for (const std::uint64_t id : ids) {
                if (!self)
                    return;
                const auto it = self->m_listeners.find(id);
                if (it == self->m_listeners.end())
                    continue;  // stopped before delivery
                // Copied because the handler may stop its own listener, which would destroy the
                // stored function while it runs.
                Handler handler = it->second.handler;
                handler(payloadText);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace budtick::sync
