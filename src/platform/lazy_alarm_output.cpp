#include "lazy_alarm_output.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/bundled_files.h"
#include "core/log.h"
#include "core/result.h"
#include "log_category.h"
#include "platform/audio/alarm_module.h"

namespace budtick::platform {
namespace fs = std::filesystem;

namespace {

// The module's lines, into the program's log.
void logFromModule(int level, const char* category, std::size_t categorySize, const char* text, std::size_t size)
{
    const core::log::Category from{std::string_view(category, categorySize)};
    const std::string_view line(text, size);
    switch (static_cast<core::log::Level>(level)) {
    case core::log::Level::Info:
        core::log::info(from, line);
        return;
    case core::log::Level::Warning:
        core::log::warning(from, line);
        return;
    case core::log::Level::Error:
        core::log::error(from, line);
        return;
    }
    // A level that matches no case above is logged as an error, so the line is not lost.
    core::log::error(from, line);
}

std::atomic<bool> g_threadLeft{false};

// From the module's players, on the window's thread.
void noteThreadLeft() { g_threadLeft = true; }

std::string dlError()
{
    // dlerror() gives null when nothing has failed since it was last called, and a std::string
    // must not be built from null.
    const char* why = ::dlerror();
    return why ? why : "unknown error";
}

}  // namespace

// Loads the module once, at the first play of any of the output's players.
class LazyAlarmOutput::Loader {
public:
    explicit Loader(std::vector<fs::path> candidates)
        : m_candidates(std::move(candidates))
    {
    }

    // The module's output, or why there is none.
    core::Result<core::AlarmOutput*> output()
    {
        if (!m_loaded)
            m_loaded = load();
        // Two layers: the optional says whether a load was tried, the Result inside it whether
        // that worked. A failure is kept too, so the disk is not searched again.
        if (!*m_loaded)
            return m_loaded->error();
        // Borrowed: the Loader keeps ownership, so the pointer is good only while the Loader
        // lives.
        return m_loaded->value().get();
    }

private:
    core::Result<std::unique_ptr<core::AlarmOutput>> load() const
    {
        // The error_code overload does not throw; a path that cannot be examined counts as absent
        // and the search moves on.
        const auto found = std::find_if(m_candidates.begin(), m_candidates.end(), [](const fs::path& path) {
            std::error_code ignored;
            return fs::is_regular_file(path, ignored);
        });
        if (found == m_candidates.end()) {
            std::string looked;
            for (const fs::path& path : m_candidates)
                looked += (looked.empty() ? "" : ", ") + path.string();
            return core::Error{"the audio module " + std::string(BUDTICK_AUDIO_MODULE_FILE) + " is missing (looked for "
                               + (looked.empty() ? "nothing" : looked) + ")"};
        }
        const std::string path = found->string();
        // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not in
        // the middle of an alarm. If this file fails to load, later candidates are not tried.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return core::Error{"cannot load the audio module: " + dlError()};
        const auto factory = reinterpret_cast<AlarmModuleFactory>(::dlsym(module, ALARM_MODULE_FACTORY));
        core::AlarmOutput* output = factory ? factory(ALARM_MODULE_VERSION, logFromModule, noteThreadLeft) : nullptr;
        // A missing factory symbol and a factory that returns null end here alike. This is the one
        // path that closes the module, as no output came from it.
        if (!output) {
            ::dlclose(module);
            return core::Error{"the audio module " + path + " does not belong to this build of the program"};
        }
        // Never closed: see the class comment.
        return std::unique_ptr<core::AlarmOutput>(output);
    }

    std::vector<fs::path> m_candidates;
    std::optional<core::Result<std::unique_ptr<core::AlarmOutput>>> m_loaded;  // after the first try
};

namespace {

class LazyAlarmPlayer final : public core::AlarmPlayer {
public:
    LazyAlarmPlayer(std::shared_ptr<LazyAlarmOutput::Loader> loader, std::string src)
        : m_loader(std::move(loader))
        , m_source(std::move(src))
    {
    }

    const std::string& source() const override { return m_source; }

    void setSource(const std::string& src) override
    {
        m_source = src;
        if (m_real)
            m_real->setSource(src);
    }

    void setVolume(double volume) override
    {
        m_volume = volume;
        if (m_real)
            m_real->setVolume(volume);
    }

    // A player not made yet starts from the beginning anyway.
    void rewind() override
    {
        if (m_real)
            m_real->rewind();
    }

    core::Result<void> play() override
    {
        // When loading fails m_real stays null, so the next play() comes back here and gets the
        // remembered error.
        if (!m_real) {
            core::Result<core::AlarmOutput*> output = m_loader->output();
            if (!output)
                return output.error();
            m_real = (*output)->createPlayer(m_source);
            // Without a setVolume() call the real player is left at its own default.
            if (m_volume)
                m_real->setVolume(*m_volume);
        }
        return m_real->play();
    }

private:
    // Must stay declared before m_real: members are destroyed in reverse order, so the real player
    // goes while the output that made it still exists.
    std::shared_ptr<LazyAlarmOutput::Loader> m_loader;  // keeps the module's output for m_real
    std::string m_source;
    std::optional<double> m_volume;  // until set, the real player's own
    std::unique_ptr<core::AlarmPlayer> m_real;  // made by the first play
};

}  // namespace

LazyAlarmOutput::LazyAlarmOutput()
    : LazyAlarmOutput(alarmModuleCandidates())
{
}

LazyAlarmOutput::LazyAlarmOutput(std::vector<fs::path> candidates)
    : m_loader(std::make_shared<Loader>(std::move(candidates)))
{
}

LazyAlarmOutput::~LazyAlarmOutput() = default;

std::unique_ptr<core::AlarmPlayer> LazyAlarmOutput::createPlayer(const std::string& src)
{
    return std::make_unique<LazyAlarmPlayer>(m_loader, src);
}

std::vector<fs::path> alarmModuleCandidates()
{
    core::Result<std::vector<fs::path>> candidates =
        core::bundledFileCandidates(BUDTICK_AUDIO_MODULE_FILE, BUDTICK_AUDIO_MODULE_INSTALL_DIR);
    // A failed lookup becomes an empty list, which the first play() then reports as "looked for
    // nothing".
    return candidates ? std::move(*candidates) : std::vector<fs::path>{};
}

bool audioThreadLeftRunning() { return g_threadLeft; }

}  // namespace budtick::platform
