// The stores loading their stored entries, as the program does at its start, then what it does
// next with what they loaded: save it, run the countdown and move through the plan.
//
// The input is one stored value. When it starts with an entry's key and a line break
// ("sessions\n{…}"), the rest is stored under that key; any other input is stored under all three
// ("sessions", "settings", "timer-store").
//
// Besides crashes, it checks that what a store saves from its loaded state loads back to the same
// saved text: a value that could be read once must never be lost or changed at the next start.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "core/persistence.h"
#include "quiet_log.h"
#include "support/store_fixture.h"

namespace {

using namespace budtick;

constexpr std::string_view KEYS[] = {core::storage_key::Sessions, core::storage_key::Settings,
                                     core::storage_key::TimerStore};

struct SavedTexts {
    std::string sessions;
    std::string settings;
    std::string timer;
};

SavedTexts savedTexts(const core::Stores& stores)
{
    return {core::StoredEnvelope::toText(stores.sessions.storedState()),
            core::StoredEnvelope::toText(stores.settings.storedState()),
            core::StoredEnvelope::toText(stores.timer.storedState())};
}

void expectSame(std::string_view key, const std::string& first, const std::string& again)
{
    if (first == again)
        return;
    std::fprintf(stderr, "the saved \"%.*s\" does not load back to itself:\n  saved:   %s\n  reloaded: %s\n",
                 static_cast<int>(key.size()), key.data(), first.c_str(), again.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    budtick::fuzzing::quietLog();

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    testing::StoreFixture f;
    bool keyed = false;
    for (const std::string_view key : KEYS) {
        if (input.size() > key.size() && input.starts_with(key) && input[key.size()] == '\n') {
            (void)f.storage.write(key, input.substr(key.size() + 1));
            keyed = true;
        }
    }
    if (!keyed) {
        for (const std::string_view key : KEYS)
            (void)f.storage.write(key, input);
    }

    core::Stores& stores = f.open();
    const SavedTexts first = savedTexts(stores);

    testing::StoreFixture again;
    (void)again.storage.write(core::storage_key::Sessions, first.sessions);
    (void)again.storage.write(core::storage_key::Settings, first.settings);
    (void)again.storage.write(core::storage_key::TimerStore, first.timer);
    const SavedTexts reloaded = savedTexts(again.open());
    expectSame(core::storage_key::Sessions, first.sessions, reloaded.sessions);
    expectSame(core::storage_key::Settings, first.settings, reloaded.settings);
    expectSame(core::storage_key::TimerStore, first.timer, reloaded.timer);

    // The loaded countdown started, one second of it, then to its end and on through the plan
    // (the alarm, autoplay, the next session); then the plan restarted.
    stores.timer.startTimer();
    f.tickAfterMs(1000);
    f.tickAfterMs(24 * 60 * 60 * 1000);
    f.tickAfterMs(24 * 60 * 60 * 1000);
    stores.timer.pauseTimer();
    stores.timer.resetTimer();
    stores.timer.resetSessionsAndTimer();
    (void)stores.sessions.activeSession();
    return 0;
}
