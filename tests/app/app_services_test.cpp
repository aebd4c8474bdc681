#include "app/app_services.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QResource>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/mapped_files.h"
#include "support/store_fixture.h"

#include "core/json_reader.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/model.h"
#include "core/settings_store.h"
#include "core/stores.h"
#include "storage/sqlite_key_value_store.h"

namespace budtick::app {
namespace {

using testing::mappedIntoThisProcess;

TEST(app_services_test, the_audio_module_is_loaded_by_the_first_alarm_that_plays_and_not_before)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    const char* previousData = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> restoreData =
        previousData ? std::optional<std::string>(previousData) : std::nullopt;
    ::setenv("XDG_DATA_HOME", data.path().toUtf8().constData(), 1);
    std::vector<std::string> errors;
    // The sink holds a reference to `errors`, so the previous sink must be back before `errors`
    // goes out of scope.
    const core::log::Sink previousSink =
        core::log::setSink([&errors](core::log::Level level, std::string_view /*category*/, std::string_view line) {
            if (level == core::log::Level::Error)
                errors.emplace_back(line);
        });

    {
        const core::PlantAnimationsMap plants = testing::testPlants();
        AppServices services(plants);
        core::SettingsStore& settings = services.stores().settings;
        EXPECT_FALSE(mappedIntoThisProcess("budtick-audio.so")) << "loaded at start-up";

        settings.setMuted();
        settings.playSelectedAlarm();
        EXPECT_FALSE(mappedIntoThisProcess("budtick-audio.so")) << "loaded by an alarm that plays nothing";

        // The second call undoes the first, so the next alarm is no longer silent.
        settings.setMuted();
        // Not a sound of the catalogue: the module's player refuses it before it reaches the sound
        // server, which this test program must leave alone.
        settings.setAlarm(core::AlarmSound{"nowhere", "Nowhere", "/alarms/nowhere.mp3"});
        settings.playSelectedAlarm();
        EXPECT_TRUE(mappedIntoThisProcess("budtick-audio.so")) << "not loaded by the first alarm";
        // Comparing the whole list also shows that the muted alarm logged no error.
        EXPECT_EQ(errors,
                  std::vector<std::string>{
                      "Couldn't play audio: not an alarm sound of this program: \"/alarms/nowhere.mp3\""});
    }

    core::log::setSink(previousSink);
    if (restoreData)
        ::setenv("XDG_DATA_HOME", restoreData->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// The program keeps each embedded document where it lies and stores and sends its text as it
// stands (main.cpp): uncompressed, and written as the persisted JSON is.
TEST(app_services_test, the_embedded_plant_documents_are_kept_as_the_program_writes_them)
{
    for (const core::PlantCatalogueEntry& plant : core::PLANT_CATALOGUE) {
        SCOPED_TRACE(std::string(plant.id));
        const QResource resource(QStringLiteral(":/plants/%1.json").arg(QLatin1String(plant.id)));
        ASSERT_TRUE(resource.isValid());
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
        const std::string_view text(reinterpret_cast<const char*>(resource.data()),
                                    static_cast<std::size_t>(resource.size()));
        const core::Result<core::Json> read = core::readJsonText(text);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_TRUE(core::toJsonText(*read) == text) << "not as toJsonText writes it";
    }
}

TEST(app_services_test, opening_the_state_store_makes_the_data_folder_and_the_database)
{
    // XDG_DATA_HOME names a subfolder that does not exist yet, so both it and com.budtick have to
    // be created by the call.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const char* previousData = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> restoreData =
        previousData ? std::optional<std::string>(previousData) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (data.path() + QStringLiteral("/data")).toUtf8().constData(), 1);
    {
        const auto store = openStateStore("com.budtick");
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->write("k", "v"));
    }
    // Looked up after the store is gone, so the file outlives it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data.path().toStdString()) / "data" / "com.budtick"
                                        / "state.sqlite3"));
    if (restoreData)
        ::setenv("XDG_DATA_HOME", restoreData->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace budtick::app
