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
// A disconnected slot is forgotten at once, or, when it goes during an emission, as the
// outermost emission ends: connecting and disconnecting for as long as the program runs keeps
// the list as short as the connections that are live.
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
        int emitting = 0;  // emissions running, nested ones included; entries keep their places
        bool dropped = false;  // an entry was emptied during an emission and waits to be removed

        void drop(std::size_t id)
        {
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->id != id)
                    continue;
                if (emitting > 0) {
                    it->slot = nullptr;
                    dropped = true;
                } else {
                    entries.erase(it);
                }
                return;
            }
        }
        void removeDropped()
        {
            std::erase_if(entries, [](const Entry& entry) { return !entry.slot; });
            dropped = false;
        }
    };

public:
    class Connection {
    public:
        Connection() = default;
        void disconnect()
        {
            if (auto state = m_state.lock())
                state->drop(m_id);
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
        const Emitting emitting(*state);
        const std::size_t count = state->entries.size();
        for (std::size_t i = 0; i < count && state->alive; ++i) {
            Slot slot = state->entries[i].slot;
            if (slot)
                slot(args...);
        }
    }

    /// How many connections it holds: the live ones, and those dropped during an emission that
    /// is still running.
    [[nodiscard]] std::size_t connectionCount() const { return m_state->entries.size(); }

private:
    // Marks an emission; the outermost one removes what was dropped while it ran.
    class Emitting {
    public:
        explicit Emitting(State& state)
            : m_state(state)
        {
            ++m_state.emitting;
        }
        ~Emitting()
        {
            if (--m_state.emitting == 0 && m_state.dropped)
                m_state.removeDropped();
        }
        Emitting(const Emitting&) = delete;
        Emitting& operator=(const Emitting&) = delete;

    private:
        State& m_state;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::size_t m_nextId = 0;
};

}  // namespace budtick::core
