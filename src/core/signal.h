#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace budtick::core {

// A minimal change notification. Slots run synchronously in connection order; a slot may
// disconnect itself or others while the signal is being emitted.
template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    class Connection {
    public:
        Connection() = default;
        void disconnect()
        {
            if (auto slots = m_slots.lock()) {
                for (auto& entry : *slots) {
                    if (entry.id == m_id)
                        entry.slot = nullptr;
                }
            }
        }

    private:
        friend class Signal;
        Connection(std::weak_ptr<std::vector<typename Signal::Entry>> slots, std::size_t id)
            : m_slots(std::move(slots))
            , m_id(id)
        {
        }
        std::weak_ptr<std::vector<typename Signal::Entry>> m_slots;
        std::size_t m_id = 0;
    };

    Connection connect(Slot slot)
    {
        const std::size_t id = ++m_nextId;
        m_slots->push_back(Entry{id, std::move(slot)});
        return Connection(m_slots, id);
    }

    void notify(Args... args) const
    {
        // Index-based: slots connected during emission are not called this time.
        const std::size_t count = m_slots->size();
        for (std::size_t i = 0; i < count; ++i) {
            Slot slot = (*m_slots)[i].slot;
            if (slot)
                slot(args...);
        }
    }

private:
    struct Entry {
        std::size_t id;
        Slot slot;
    };
    std::shared_ptr<std::vector<Entry>> m_slots = std::make_shared<std::vector<Entry>>();
    std::size_t m_nextId = 0;
};

}  // namespace budtick::core
