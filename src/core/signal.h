#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace budtick::core {

// A minimal change notification. Slots run synchronously in connection order. A slot may
// disconnect itself or others, connect new slots (called from the next emission on), emit
// again, or destroy the object that owns the signal; the slots after it are then skipped.
template <typename... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;

private:
    struct Entry {
        std::size_t id;
        Slot slot;
    };
    struct State {
        std::vector<Entry> entries;
        bool alive = true;  // false once the signal is destroyed, even inside an emission
    };

public:
    class Connection {
    public:
        Connection() = default;
        void disconnect()
        {
            if (auto state = m_state.lock()) {
                for (auto& entry : state->entries) {
                    if (entry.id == m_id)
                        entry.slot = nullptr;
                }
            }
            m_state.reset();
        }

    private:
        friend class Signal;
        Connection(std::weak_ptr<State> state, std::size_t id)
            : m_state(std::move(state))
            , m_id(id)
        {
        }
        std::weak_ptr<State> m_state;
        std::size_t m_id = 0;
    };

    // A connection that disconnects when it goes: a view keeps one per signal it follows, so it
    // stops listening when it is destroyed.
    class ScopedConnection {
    public:
        ScopedConnection() = default;
        ScopedConnection(Connection connection)  // NOLINT(google-explicit-constructor)
            : m_connection(std::move(connection))
        {
        }
        ~ScopedConnection() { m_connection.disconnect(); }
        ScopedConnection(ScopedConnection&& other) noexcept
            : m_connection(std::exchange(other.m_connection, {}))
        {
        }
        ScopedConnection& operator=(ScopedConnection&& other) noexcept
        {
            if (this != &other) {
                m_connection.disconnect();
                m_connection = std::exchange(other.m_connection, {});
            }
            return *this;
        }
        ScopedConnection(const ScopedConnection&) = delete;
        ScopedConnection& operator=(const ScopedConnection&) = delete;

    private:
        Connection m_connection;
    };

    Signal() = default;
    ~Signal() { m_state->alive = false; }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Slot slot)
    {
        const std::size_t id = ++m_nextId;
        m_state->entries.push_back(Entry{id, std::move(slot)});
        return Connection(m_state, id);
    }

    void notify(Args... args) const
    {
        // The local reference keeps the list alive should a slot destroy this signal. Index-based:
        // slots connected during emission are not called this time.
        const std::shared_ptr<State> state = m_state;
        const std::size_t count = state->entries.size();
        for (std::size_t i = 0; i < count && state->alive; ++i) {
            Slot slot = state->entries[i].slot;
            if (slot)
                slot(args...);
        }
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::size_t m_nextId = 0;
};

}  // namespace budtick::core
