#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/alarm_output.h"

namespace budtick::platform {

// The program's alarm output. The real one lives in the module budtick-audio.so with Qt
// Multimedia (platform/audio/alarm_module.h says why); this one loads it only when an alarm
// first plays, so a run without an alarm never maps it. Its players stand in until their first
// play(), keeping the source and volume they are given, and then make the real player.
//
// A module that cannot be loaded is tried once per output: that play and every later one fail
// with the reason, which the caller logs as "Couldn't play audio: …", and nothing sounds.
// Once loaded, the module stays for the rest of the run: threads of its own (and of Qt
// Multimedia) may outlive the players.
class LazyAlarmOutput final : public core::AlarmOutput {
public:
    // Loads the module from the first of alarmModuleCandidates() that exists.
    LazyAlarmOutput();
    // Loads the module from the first of `candidates` that exists.
    explicit LazyAlarmOutput(std::vector<std::filesystem::path> candidates);
    ~LazyAlarmOutput() override;

    LazyAlarmOutput(const LazyAlarmOutput&) = delete;
    LazyAlarmOutput& operator=(const LazyAlarmOutput&) = delete;

    [[nodiscard]] std::unique_ptr<core::AlarmPlayer> createPlayer(const std::string& src) override;

    class Loader;

private:
    std::shared_ptr<Loader> m_loader;  // never null; shared with the players
};

// True once a player of the module went while the sound server held its thread: the program
// should then end at once after saving, since the clean-up at exit would wait for that server.
[[nodiscard]] bool audioThreadLeftRunning();

// Where the module may be, in order: beside the running program (the build tree), then in the
// library folder of the installed layout (<program's folder>/../lib/budtick). Found from the
// program's own path alone, never from the environment. Empty when that path cannot be read.
[[nodiscard]] std::vector<std::filesystem::path> alarmModuleCandidates();

}  // namespace budtick::platform
