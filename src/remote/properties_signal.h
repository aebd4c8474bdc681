#pragma once

#include <cstdint>

#include <QDBusConnection>

namespace budtick::remote {

// Sends the interface's PropertiesChanged for TimeLeft alone, written to the bus by libdbus on the
// calling thread. Through QtDBus the same signal is marshalled from QVariants and handed to
// QtDBus's own thread, which wakes to write it: a running session's costliest step each second.
// A signal sent this way may pass a message that QtDBus still holds (a reply queued a moment
// before), so only this one goes by it: a TimeLeft that passes a property read is told again at
// the next second, while every other change keeps QtDBus's order. False when nothing was sent.
bool sendTimeLeftChanged(const QDBusConnection& connection, std::uint32_t seconds);

}  // namespace budtick::remote
