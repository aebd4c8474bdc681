#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <QObject>

namespace budtick::sync {

// Events between windows. Payloads travel as JSON text and every delivery goes through the
// event loop, in send order; nothing is delivered inside the sender's call.
class EventBus final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const std::string& payloadText)>;

    explicit EventBus(QObject* parent = nullptr);

    // Listens on behalf of the window `label`. Returns the id that stops the listener.
    std::uint64_t listen(const std::string& label, const std::string& event, Handler handler);
    // Stops a listener of window `label`; returns false (and stops nothing) when `id` is not one
    // of that window's listeners.
    bool unlisten(const std::string& label, std::uint64_t id);
    void unlistenAll(const std::string& label);

    // Whether a send would reach anyone: a payload nobody listens to need not be written out.
    [[nodiscard]] bool hasListener(const std::string& event, const std::string* target = nullptr) const;

    // To every listener of the event, or only to those of window `target`.
    void emitToAll(const std::string& event, const std::string& payloadText);
    void emitTo(const std::string& target, const std::string& event, const std::string& payloadText);

private:
    struct Listener {
        std::string label;
        std::string event;
        Handler handler;
    };

    void post(const std::string* target, const std::string& event, const std::string& payloadText);

    std::map<std::uint64_t, Listener> m_listeners;
    std::uint64_t m_nextId = 1;
};

}  // namespace budtick::sync
