#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "history.h"
#include "model.h"
#include "persistence.h"
#include "signal.h"

namespace budtick::core {

class KeyValueStore;
class RepeatingTimer;
class SessionStore;
class SettingsStore;
class TickSource;
class UsageEvents;
class WallClock;

enum class TimerStatus { Idle = 0, Running = 1, Paused = 2, Completed = 3 };

[[nodiscard]] std::string_view toString(TimerStatus status);
[[nodiscard]] std::optional<TimerStatus> timerStatusFromString(std::string_view text);

inline constexpr int TICK_PERIOD_MS = 1000;

// The one countdown of the program. While it runs, a repeating tick recomputes the remaining
// time from the start instant, so late or lost firings never skew it.
//
// Each session that ends having counted time (run out, skipped, restarted, or replaced by
// another plan or a reset) leaves one record in the focus history, saved with the store change
// that ends it. When it was first started is kept in an entry of its own ("session-start")
// until then, so a session can go on across a restart of the program.
class TimerStore {
public:
    TimerStore(KeyValueStore* storage, UsageEvents& events, const WallClock& clock, TickSource& ticks,
               SessionStore& sessions, SettingsStore& settings);
    ~TimerStore();

    TimerStore(const TimerStore&) = delete;
    TimerStore& operator=(const TimerStore&) = delete;

    [[nodiscard]] double timeLeft() const { return m_timeLeft; }
    [[nodiscard]] double sessionLength() const { return m_sessionLength; }
    [[nodiscard]] const SessionType& type() const { return m_type; }
    [[nodiscard]] TimerStatus status() const { return m_status; }
    [[nodiscard]] bool hasTick() const { return m_timer != nullptr; }

    // Load a session, or none; the session under way ends as replaced.
    void setTimer(double seconds, const SessionType& type);
    void clearTimer();
    void startTimer();
    void pauseTimer();
    void resetTimer();

    // Plan bridges: advance the plan and load its next session, or restart it.
    bool goToNextSession();
    void resetSessionsAndTimer();

    [[nodiscard]] nlohmann::ordered_json storedState() const;
    // For a key/value store that opened late: the countdown belongs to the plan, so it stays
    // this run's when the plan is (`planIsThisRuns`) and is loaded from the store otherwise.
    // Saved either way.
    void takeStored(bool planIsThisRuns);

    Signal<> changed;

private:
    struct Run {
        std::int64_t startMs = 0;
        double startingRemainder = 0;
        double sessionLength = 0;
        SessionType type;
    };
    // When the session under way was first started, and what its record will name.
    struct Attempt {
        std::int64_t startedMs = 0;
        int utcOffsetSeconds = 0;
        std::string preset;
        std::string plant;
    };

    void load(const nlohmann::ordered_json& state);
    void commit();
    void stopTick();
    void tick(const Run& run);
    void complete(const Run& run);
    void loadSession(const std::optional<Session>& session);
    void setCountdown(double seconds, const SessionType& type);
    void clearCountdown();
    bool advance();
    // The session under way ends: its record, when it counted any time, goes to the history.
    void endAttempt(SessionOutcome outcome, bool planCompleted = false);
    void loadAttempt();
    void saveAttempt();

    PersistedEntry m_entry;
    PersistedEntry m_attemptEntry;
    UsageEvents& m_events;
    const WallClock& m_clock;
    TickSource& m_ticks;
    SessionStore& m_sessions;
    SettingsStore& m_settings;

    double m_timeLeft = 0;
    double m_sessionLength = 0;
    SessionType m_type{session_type::Focus};
    TimerStatus m_status = TimerStatus::Idle;
    std::unique_ptr<RepeatingTimer> m_timer;
    std::optional<Attempt> m_attempt;
};

}  // namespace budtick::core
