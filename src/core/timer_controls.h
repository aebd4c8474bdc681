#pragma once

namespace budtick::core {

struct Stores;

// The timer page's controls for every other way in: the tray, the keyboard shortcuts, the command
// line and the bus. Each does what its button does, and only while the page offers the button:
// the session's controls (start, pause, skip, restart) only while there is an active session,
// start only while the timer is not running and pause only while it is. True when it acted.
namespace controls {

bool toggle(Stores& stores);  // the play/pause button: pause while running, start otherwise
bool start(Stores& stores);
bool pause(Stores& stores);
bool skip(Stores& stores);
bool restart(Stores& stores);
// The mute button, pressed only when the sound is not already as asked.
bool setMuted(Stores& stores, bool muted);

}  // namespace controls
}  // namespace budtick::core
