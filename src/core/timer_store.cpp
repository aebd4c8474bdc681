#include "timer_store.h"

#include <algorithm>
#include <cmath>

#include "clock.h"
#include "key_value_store.h"
#include "session_store.h"
#include "settings_store.h"
#include "usage_events.h"

namespace budtick::core {

using Json = nlohmann::ordered_json;

std::string_view toString(TimerStatus status)
{
    switch (status) {
    case TimerStatus::Idle:
        return "idle";
    case TimerStatus::Running:
        return "running";
    case TimerStatus::Paused:
        return "paused";
    case TimerStatus::Completed:
        return "completed";
    }
    return "idle";
}

std::optional<TimerStatus> timerStatusFromString(std::string_view text)
{
    for (const TimerStatus status :
         {TimerStatus::Idle, TimerStatus::Running, TimerStatus::Paused, TimerStatus::Completed}) {
        // Reading goes through toString(), so the two directions cannot drift apart. The spelling
        // has to match exactly.
        if (toString(status) == text)
            return status;
    }
    return std::nullopt;
}

TimerStore::TimerStore(KeyValueStore* storage, UsageEvents& events, const WallClock& clock, TickSource& ticks,
                       SessionStore& sessions, SettingsStore& settings)
    : m_entry(storage, storage_key::TimerStore)
    , m_attemptEntry(storage, storage_key::SessionStart)
    , m_events(events)
    , m_clock(clock)
    , m_ticks(ticks)
    , m_sessions(sessions)
    , m_settings(settings)
{
    if (const std::optional<Json> state = m_entry.load())
        load(*state);
    loadAttempt();
}

// RepeatingTimer is only declared in the header, and unique_ptr needs the full type to destroy it,
// so the destructor has to be defined here.
TimerStore::~TimerStore() = default;

void TimerStore::loadAttempt()
{
    m_attempt.reset();
    const std::optional<Json> state = m_attemptEntry.load();
    if (!state || !state->is_object() || state->empty())
        return;
    try {
        Attempt attempt;
        attempt.startedMs = static_cast<std::int64_t>(storedNumber(state->at("startedAt")));
        attempt.utcOffsetSeconds = static_cast<int>(storedNumber(state->at("utcOffset")));
        attempt.preset = storedString(state->at("preset"));
        attempt.plant = storedString(state->at("plant"));
        m_attempt = std::move(attempt);
    } catch (const StoredTypeError&) {
        // Ended with the time it counted and the instant it ends at, as one never stored.
    } catch (const Json::exception&) {
    }
}

void TimerStore::saveAttempt()
{
    if (!m_attempt) {
        m_attemptEntry.save(Json::object());  // none under way
        return;
    }
    m_attemptEntry.save(Json{{"startedAt", m_attempt->startedMs},
                             {"utcOffset", m_attempt->utcOffsetSeconds},
                             {"preset", m_attempt->preset},
                             {"plant", m_attempt->plant}});
}

void TimerStore::endAttempt(SessionOutcome outcome, bool planCompleted)
{
    const double elapsed = std::max(0.0, m_sessionLength - std::max(0.0, m_timeLeft));
    const bool open = m_attempt.has_value();
    // A session counted only in a countdown stored before the history was kept (or with its
    // start lost) still counted its time: it is recorded as if run in one go up to now.
    if (elapsed > 0 && std::isfinite(elapsed) && (open || m_sessions.activeSessionIndex())) {
        const std::int64_t now = m_clock.nowMs();
        HistoryRecord record;
        if (open) {
            record.startedMs = m_attempt->startedMs;
            record.utcOffsetSeconds = m_attempt->utcOffsetSeconds;
            record.preset = m_attempt->preset;
            record.plant = m_attempt->plant;
        } else {
            record.startedMs = now - static_cast<std::int64_t>(elapsed * 1000);
            record.utcOffsetSeconds = m_clock.utcOffsetSeconds(record.startedMs);
            record.preset = m_sessions.preset();
            record.plant = m_settings.plant().id;
        }
        record.endedMs = std::max(now, record.startedMs);
        record.type = m_type;
        record.plannedSeconds = m_sessionLength;
        record.elapsedSeconds = elapsed;
        record.outcome = outcome;
        record.planCompleted = planCompleted;
        if (KeyValueStore* storage = m_entry.storage())
            storage->appendHistory(std::move(record));
    }
    if (open) {
        m_attempt.reset();
        saveAttempt();
    }
}

void TimerStore::load(const Json& state)
{
    // Members this store does not know are dropped: the next save writes only its own four.
    const std::string_view key = m_entry.key();
    for (const auto& [member, value] : state.items()) {
        if (member == "timeLeft") {
            // Each reader below assigns only once its value has been read, so a value that throws
            // leaves the member unchanged.
            loadField(key, member, value, [this](const Json& v) { m_timeLeft = storedNumber(v); });
        } else if (member == "sessionLength") {
            loadField(key, member, value, [this](const Json& v) { m_sessionLength = storedNumber(v); });
        } else if (member == "type") {
            loadField(key, member, value, [this](const Json& v) { m_type = storedString(v); });
        } else if (member == "status") {
            loadField(key, member, value, [this](const Json& v) {
                const std::optional<TimerStatus> status = timerStatusFromString(storedString(v));
                if (!status)
                    throw StoredTypeError{"a timer status", {}};
                // Nothing ticks after a restart, so a countdown can only come back paused.
                m_status = *status == TimerStatus::Running ? TimerStatus::Paused : *status;
            });
        }
    }
}

Json TimerStore::storedState() const
{
    // Only the saved text says paused; m_status itself stays Running. The time left saved with it
    // is the point from which the countdown can go on after a restart.
    const TimerStatus stored = m_status == TimerStatus::Running ? TimerStatus::Paused : m_status;
    return Json{
        {"timeLeft", m_timeLeft}, {"sessionLength", m_sessionLength}, {"type", m_type}, {"status", toString(stored)}};
}

void TimerStore::takeStored(bool planIsThisRuns)
{
    if (!planIsThisRuns) {
        stopTick();
        if (const std::optional<Json> state = m_entry.load())
            load(*state);
        loadAttempt();
    } else {
        saveAttempt();
    }
    commit();
}

void TimerStore::commit()
{
    // Listeners run inside this call and read the getters, so the fields have to be consistent
    // before commit() is called.
    m_entry.save(storedState());
    changed.notify();
}

void TimerStore::stopTick()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
}

void TimerStore::setTimer(double seconds, const SessionType& type)
{
    const KeyValueStore::Transaction batch(m_entry.storage());
    endAttempt(SessionOutcome::Replaced);
    setCountdown(seconds, type);
}

void TimerStore::clearTimer()
{
    const KeyValueStore::Transaction batch(m_entry.storage());
    endAttempt(SessionOutcome::Replaced);
    clearCountdown();
}

void TimerStore::setCountdown(double seconds, const SessionType& type)
{
    stopTick();
    m_sessionLength = seconds;
    m_timeLeft = seconds;
    m_type = type;
    m_status = TimerStatus::Idle;
    commit();
}

void TimerStore::clearCountdown()
{
    stopTick();
    m_timeLeft = 0;
    m_sessionLength = 0;
    m_status = TimerStatus::Idle;
    commit();
}

void TimerStore::startTimer()
{
    const TimerStatus status = m_status;
    Run run{0, m_timeLeft, m_sessionLength, m_type};
    m_events.capture("timer-started", Json{{"duration", m_timeLeft}, {"type", m_type}});
    stopTick();
    if (status == TimerStatus::Running)
        return;

    const KeyValueStore::Transaction batch(m_entry.storage());
    m_status = TimerStatus::Running;
    run.startMs = m_clock.nowMs();
    if (!m_attempt) {
        m_attempt =
            Attempt{run.startMs, m_clock.utcOffsetSeconds(run.startMs), m_sessions.preset(), m_settings.plant().id};
        saveAttempt();
    }
    commit();
    m_timer = m_ticks.startRepeating(TICK_PERIOD_MS, [this, run] { tick(run); });
    commit();
}

void TimerStore::tick(const Run& run)
{
    // Whole seconds since the start, rounded down (also if the wall clock was set back).
    const double elapsed = std::floor(static_cast<double>(m_clock.nowMs() - run.startMs) / TICK_PERIOD_MS);
    // Started at 1500 and fired after 2.7 s, elapsed is 2 and 1498 remain. If firings were held up
    // for a minute, the next one takes off the whole minute. A clock set back to half a second
    // before the start gives floor(-0.5) = -1, so 1501.
    const double remaining = run.startingRemainder - elapsed;
    if (remaining > 0) {
        m_timeLeft = remaining;
        commit();
        return;
    }
    complete(run);
}

void TimerStore::complete(const Run& run)
{
    // The sequence changes "timer-store" and "sessions"; they are saved together, so that a
    // process killed halfway never leaves the plan advanced beside a finished countdown.
    const KeyValueStore::Transaction batch(m_entry.storage());
    m_events.capture("timer-completed", Json{{"duration", run.sessionLength}, {"type", run.type}});
    stopTick();
    m_settings.playSelectedAlarm();
    m_timeLeft = 0;
    m_status = TimerStatus::Completed;
    const std::optional<int> active = m_sessions.activeSessionIndex();
    endAttempt(SessionOutcome::Completed,
               active && static_cast<std::size_t>(*active) + 1 == m_sessions.sessions()->size());
    commit();
    const bool loaded = advance();
    if (m_settings.autoplay() && loaded)
        startTimer();
}

void TimerStore::pauseTimer()
{
    m_events.capture("timer-paused", Json{{"duration", m_timeLeft}, {"type", m_type}});
    stopTick();
    // The time left stays as the last tick set it; the part of a second since then is not taken
    // off.
    m_status = TimerStatus::Paused;
    commit();
}

void TimerStore::resetTimer()
{
    m_events.capture("timer-reset", Json{{"timeSpent", m_timeLeft}, {"resetTo", m_sessionLength}, {"type", m_type}});
    const KeyValueStore::Transaction batch(m_entry.storage());
    endAttempt(SessionOutcome::Restarted);
    stopTick();
    m_timeLeft = m_sessionLength;
    m_status = TimerStatus::Idle;
    commit();
}

void TimerStore::loadSession(const std::optional<Session>& session)
{
    if (session)
        setCountdown(session->duration * 60, session->type);
    else
        clearCountdown();
}

bool TimerStore::goToNextSession()
{
    const KeyValueStore::Transaction batch(m_entry.storage());
    endAttempt(SessionOutcome::Skipped);
    return advance();
}

bool TimerStore::advance()
{
    const KeyValueStore::Transaction batch(m_entry.storage());
    m_sessions.startNextSession();
    const std::optional<Session> next = m_sessions.activeSession();
    loadSession(next);
    return next.has_value();
}

void TimerStore::resetSessionsAndTimer()
{
    const KeyValueStore::Transaction batch(m_entry.storage());
    endAttempt(SessionOutcome::Replaced);
    m_sessions.resetSessions();
    loadSession(m_sessions.activeSession());
}

}  // namespace budtick::core
