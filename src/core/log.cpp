/*
 * Hands each log line to the installed sink, or prints it to stderr with its level when there is
 * none. The level functions share one write path, and setSink swaps the sink under the same mutex
 * that this path takes to copy it.
 */
#include "log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace budtick::core::log {
namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

Sink& currentSink()
{
    static Sink sink;
    return sink;
}

const char* levelName(Level level)
{
    switch (level) {
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    }
    return "info";
}

void write(Level level, Category category, std::string_view message)
{
    // Working on a copy lets the sink run after the lock is released, so it may log or call
    // setSink itself without deadlock.
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) {
        sink(level, category.name, message);
        return;
    }
    std::string line = "budtick: ";
    line += levelName(level);
    line += ": ";
    line += message;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace

void info(Category category, std::string_view message) { write(Level::Info, category, message); }
void warning(Category category, std::string_view message) { write(Level::Warning, category, message); }
void error(Category category, std::string_view message) { write(Level::Error, category, message); }

Sink setSink(Sink sink)
{
    std::lock_guard lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

}  // namespace budtick::core::log
