#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/alarm_output.h"
#include "core/clock.h"
#include "core/log.h"
#include "support/fake_clock.h"

namespace budtick::testing {

// Repeating timers that fire only when the test says so.
class FakeTickSource final : public core::TickSource {
public:
    struct State {
        std::function<void()> onTick;
        bool running = true;
    };

    // The state is shared between the returned handle and `m_timers`, so the source still knows a
    // timer after its owner destroys it, and sees it as stopped.
    std::unique_ptr<core::RepeatingTimer> startRepeating(int periodMs, std::function<void()> onTick) override
    {
        lastPeriodMs = periodMs;
        auto state = std::make_shared<State>(State{std::move(onTick), true});
        m_timers.push_back(state);
        ++started;
        return std::make_unique<Handle>(state);
    }

    [[nodiscard]] int runningCount() const
    {
        int count = 0;
        for (const auto& timer : m_timers)
            count += timer->running ? 1 : 0;
        return count;
    }

    // Fires every running timer once, as the event loop would.
    void fire()
    {
        // Iterates over a copy because a callback may start a timer, which would grow `m_timers`
        // during the loop. Such a timer first fires on the next call.
        const auto timers = m_timers;
        for (const auto& timer : timers) {
            // Checked just before each call, so a timer stopped by an earlier callback in the same
            // round is skipped.
            if (timer->running) {
                auto callback = timer->onTick;  // the callback may destroy its own timer
                callback();
            }
        }
    }

    int started = 0;
    int lastPeriodMs = 0;

private:
    class Handle final : public core::RepeatingTimer {
    public:
        explicit Handle(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        // Destroying the handle counts as stopping, so `runningCount` falls without an explicit
        // `stop`.
        ~Handle() override { m_state->running = false; }
        void stop() override { m_state->running = false; }

    private:
        std::shared_ptr<State> m_state;
    };

    std::vector<std::shared_ptr<State>> m_timers;
};

// Records what the alarm players were asked to do.
class FakeAlarmOutput final : public core::AlarmOutput {
public:
    struct Log {
        int playersCreated = 0;
        std::vector<std::string> calls;  // "source:…", "volume:…", "rewind", "play"
        // When set, `play` still records the call but returns this text as its error.
        std::optional<std::string> failure;
    };

    std::unique_ptr<core::AlarmPlayer> createPlayer(const std::string& src) override
    {
        ++log->playersCreated;
        log->calls.push_back("create:" + src);
        return std::make_unique<Player>(src, log);
    }

    // One log for all players of this output, so calls from several appear in the order they were
    // made.
    std::shared_ptr<Log> log = std::make_shared<Log>();

private:
    class Player final : public core::AlarmPlayer {
    public:
        Player(std::string src, std::shared_ptr<Log> log)
            : m_source(std::move(src))
            , m_log(std::move(log))
        {
        }
        const std::string& source() const override { return m_source; }
        void setSource(const std::string& src) override
        {
            m_source = src;
            m_log->calls.push_back("source:" + src);
        }
        void setVolume(double volume) override { m_log->calls.push_back("volume:" + std::to_string(volume)); }
        void rewind() override { m_log->calls.push_back("rewind"); }
        core::Result<void> play() override
        {
            m_log->calls.push_back("play:" + m_source);
            if (m_log->failure)
                return core::Error{*m_log->failure};
            return {};
        }

    private:
        std::string m_source;
        std::shared_ptr<Log> m_log;
    };
};

// Captures log lines for the lifetime of the object.
class LogCapture {
public:
    LogCapture()
        : m_previous(
            core::log::setSink([this](core::log::Level level, std::string_view category, std::string_view message) {
                lines.push_back({level, std::string(message), std::string(category)});
            }))
    {
    }
    // Puts the previous sink back, so nested captures must end in reverse order of creation.
    ~LogCapture() { core::log::setSink(std::move(m_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        core::log::Level level;
        std::string text;
        std::string category;
    };
    std::vector<Line> lines;

    [[nodiscard]] std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const Line& line : lines)
            result.push_back(line.text);
        return result;
    }

    // Needs the exact level and the fragment in the text of one line; the category is not
    // searched.
    [[nodiscard]] bool contains(core::log::Level level, std::string_view fragment) const
    {
        for (const Line& line : lines) {
            if (line.level == level && line.text.find(fragment) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    // Declared after `lines`, so that the vector already exists when initialising this member
    // installs the sink.
    core::log::Sink m_previous;
};

}  // namespace budtick::testing
