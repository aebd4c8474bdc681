// A plant's Lottie document from the stored settings, on its way to rlottie as the timer face
// takes it: the settings store loads the plant record that holds it, the face's checks and
// rewrites (loadAnimation: timeline, time stretch, embedded pictures) decide whether rlottie gets
// it, and what rlottie takes is drawn at the first, middle and last frames the face can show.
//
// The input is the document's text, stored as the animation of a plant record
// ({"plant":{"id":…,"name":…,"animationData":<input>,"growthEndFrame":…}}). Whatever we hand to
// rlottie must not crash it, hang it or leak; that is all this target checks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <rlottie.h>

#include "core/persistence.h"
#include "core/settings_store.h"
#include "face/lottie/loaded_animation.h"
#include "face/lottie/time_stretch.h"
#include "quiet_log.h"
#include "support/fakes.h"
#include "support/memory_key_value_store.h"
#include "support/recording_usage_events.h"
#include "support/store_fixture.h"

namespace {

using namespace budtick;

// A 32-pixel plant drawn at twice its size, as the face supersamples it.
constexpr std::size_t SIDE = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    budtick::fuzzing::quietLog();
    static const core::PlantAnimationsMap plants = testing::testPlants();

    const std::string_view document(reinterpret_cast<const char*>(data), size);
    std::string entry = R"({"state":{"plant":{"id":"custom","name":"Custom","animationData":)";
    entry += document;
    entry += R"(,"growthEndFrame":100}},"version":0})";
    testing::MemoryKeyValueStore storage;
    (void)storage.write(core::storage_key::Settings, entry);
    testing::RecordingUsageEvents events;
    testing::FakeAlarmOutput alarms;
    const core::SettingsStore settings(&storage, events, alarms, plants);

    core::Result<face::LoadedAnimation> loaded = face::loadAnimation(*settings.plant().animationData);
    if (!loaded)
        return 0;
    // The frames the face shows run from 0 to the last, counted from the in point, each drawn at
    // its stretched frame.
    const double lastFrame = loaded->timeline.totalFrames > 1 ? loaded->timeline.totalFrames - 1 : 0;
    static std::vector<std::uint32_t> pixels(SIDE * SIDE);
    rlottie::Surface surface(pixels.data(), SIDE, SIDE, SIDE * sizeof(std::uint32_t));
    for (const double frame : {0.0, lastFrame / 2, lastFrame}) {
        const std::int64_t stretched = face::stretchedFrame(frame);
        loaded->animation->renderSync(static_cast<std::size_t>(stretched > 0 ? stretched : 0), surface);
    }
    return 0;
}
