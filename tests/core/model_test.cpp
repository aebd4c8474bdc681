#include "core/model.h"

#include <cmath>
#include <limits>
#include <numeric>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/uuid.h"

namespace budtick::core {
namespace {

// Fills Session by position as id, duration, type, status. Three of these are strings, so
// reordering the members could still compile and silently mix them up.
Session session(double duration, std::string type = "focus", std::string status = "upcoming", std::string id = "x")
{
    return {std::move(id), duration, std::move(type), std::move(status)};
}

TEST(model_test, normalize_raises_short_or_missing_durations_and_keeps_everything_else)
{
    // NaN stands for a missing duration. Every ordering comparison with it is false, so a bare
    // "less than 0.1" test would let it through.
    const double cleared = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Session> staged = {
        session(0, "focus", "done", "a"),        session(-3, "break", "active", "b"),
        session(0.05, "focus", "upcoming", "c"), session(cleared, "break", "upcoming", "d"),
        session(2.5, "focus", "upcoming", "e"),  session(600, "break", "done", "f")};
    const std::vector<Session> normalized = normalizeStagedSessions(staged);

    ASSERT_EQ(normalized.size(), staged.size());
    // 0, -3, 0.05 and NaN all rise to the minimum of 0.1; 2.5 and 600 already exceed it and stay
    // exact.
    const std::vector<double> expected = {0.1, 0.1, 0.1, 0.1, 2.5, 600};
    for (std::size_t i = 0; i < staged.size(); ++i) {
        EXPECT_EQ(normalized[i].duration, expected[i]) << i;
        EXPECT_EQ(normalized[i].id, staged[i].id);
        EXPECT_EQ(normalized[i].type, staged[i].type);
        EXPECT_EQ(normalized[i].status, staged[i].status);
    }
}

// Lists of sessions and of templates can be mixed, because only duration and type count: a
// different id or status does not make lists unequal, but a different order or length does.
TEST(model_test, sessions_are_equal_compares_duration_and_type_by_position)
{
    const std::vector<Session> none;
    EXPECT_TRUE(sessionsAreEqual(none, std::vector<SessionTemplate>{}));
    EXPECT_TRUE(sessionsAreEqual(std::vector<SessionTemplate>{{25, "focus"}},
                                 std::vector<Session>{session(25, "focus", "done", "other")}));
    EXPECT_FALSE(sessionsAreEqual(std::vector<SessionTemplate>{{25, "focus"}, {5, "break"}},
                                  std::vector<SessionTemplate>{{5, "break"}, {25, "focus"}}));
    EXPECT_FALSE(sessionsAreEqual(std::vector<SessionTemplate>{{25, "focus"}},
                                  std::vector<SessionTemplate>{{25, "focus"}, {5, "break"}}));
    // Durations are compared exactly, without a tolerance: 0.1 + 0.2 is 0.30000000000000004 as a
    // double, which is not 0.3.
    EXPECT_FALSE(sessionsAreEqual(std::vector<SessionTemplate>{{0.1 + 0.2, "focus"}},
                                  std::vector<SessionTemplate>{{0.3, "focus"}}));
}

bool isUuid4(const std::string& id)
{
    // The length is tested first, so the indexes after it are in range. Position 14 holds the
    // version digit; position 19 holds the variant, whose top bits 10 leave only 8, 9, a or b.
    if (id.size() != 36 || id[14] != '4' || std::string("89ab").find(id[19]) == std::string::npos)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // A dash is required at the four separators and refused elsewhere, since it is not among
        // the hex digits. Upper-case digits fail too.
        if (dash ? id[i] != '-' : std::string("0123456789abcdef").find(id[i]) == std::string::npos)
            return false;
    }
    return true;
}

TEST(model_test, create_session_draws_a_fresh_version_4_id)
{
    // Both sessions come from the same template, so the id must be drawn per call and not taken
    // from it.
    const Session a = createSession(DEFAULT_FOCUS_SESSION);
    const Session b = createSession(DEFAULT_FOCUS_SESSION);
    EXPECT_TRUE(isUuid4(a.id)) << a.id;
    EXPECT_TRUE(isUuid4(randomUuid()));
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.status, "upcoming");
    EXPECT_EQ(b.status, "upcoming");
    EXPECT_EQ(a.duration, 25);
    EXPECT_EQ(a.type, "focus");
}

TEST(model_test, capitalize_first)
{
    EXPECT_EQ(capitalizeFirst("break"), "Break");
    EXPECT_EQ(capitalizeFirst("focus"), "Focus");
    EXPECT_EQ(capitalizeFirst(""), "");
    // The rest of the word is left as it is, not lowered.
    EXPECT_EQ(capitalizeFirst("aBC"), "ABC");
}

// Text that does not begin with a well-formed UTF-8 character must come back byte for byte, as
// must a first character with no upper case.
TEST(model_test, capitalize_first_upper_cases_the_first_character_not_the_first_byte)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The element type is spelled out because nested braces alone give the loop no type to deduce.
    for (const Case& c : std::initializer_list<Case>{
             {"\u00e9lan", "\u00c9lan"},  // é → É, two bytes
             {"\u03b1\u03b2", "\u0391\u03b2"},  // Greek: only the first letter
             {"\U00010428x", "\U00010400x"},  // four bytes (Deseret)
             {"\u00c9t\u00e9", "\u00c9t\u00e9"},  // already upper case
             {"1st", "1st"},
             {"\xc3", "\xc3"},  // cut short
             {"\xe9lan", "\xe9lan"},  // Latin-1, not UTF-8
             {"\xc0\xa1x", "\xc0\xa1x"},  // overlong
             {"\xed\xa0\x80x", "\xed\xa0\x80x"},  // a surrogate
         })
        EXPECT_EQ(capitalizeFirst(c.in), c.out) << c.in;
}

TEST(model_test, catalogues_hold_the_prebuilt_plans_plants_and_alarms)
{
    struct Expected {
        const char* id;
        const char* label;
        double total;
        std::size_t count;
    };
    const Expected presets[] = {
        {"classic", "Classic Pomodoro", 130, 8}, {"deep", "Deep Work", 200, 6}, {"quick", "Quick Sprint", 65, 6}};
    ASSERT_EQ(PRESET_OPTIONS.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Preset& preset = PRESET_OPTIONS[i];
        EXPECT_EQ(preset.id, presets[i].id);
        EXPECT_EQ(preset.label, presets[i].label);
        EXPECT_EQ(preset.sessions.size(), presets[i].count);
        EXPECT_EQ(std::accumulate(preset.sessions.begin(), preset.sessions.end(), 0.0,
                                  [](double sum, const SessionTemplate& s) { return sum + s.duration; }),
                  presets[i].total);
        EXPECT_NE(preset.description.find(" \u2014 "), std::string::npos) << preset.description;
        EXPECT_FALSE(preset.custom);
    }
    EXPECT_EQ(PRESET_OPTIONS[0].description, "25/5 cycles \u2014 balanced pace for steady work.");

    EXPECT_EQ(findPreset(CUSTOMIZE_PRESET_ID, {Preset{"abc", "Mine", "", {}, true}}), nullptr);
    EXPECT_EQ(findPreset("deep", {})->label, "Deep Work");

    const PlantAnimationsMap plants = buildPlantAnimationsMap(nullptr);
    ASSERT_EQ(plants.entries().size(), 2u);
    EXPECT_EQ(plants.entries()[0].id, "peace-lily");
    EXPECT_EQ(plants.at("peace-lily").growthEndFrame, 102);
    EXPECT_EQ(plants.at("snake-plant").name, "Snake Plant");
    EXPECT_EQ(plants.at("snake-plant").growthEndFrame, 310);
    EXPECT_TRUE(plants.at("snake-plant").animationData->json().is_object());

    ASSERT_EQ(ALARM_SOUNDS_MAP.size(), 5u);
    EXPECT_EQ(findAlarmSound("digital-alarm")->src, "/alarms/digital-alarm.mp3");
    EXPECT_EQ(findAlarmSound("marimba")->label, "Marimba");
    EXPECT_EQ(findAlarmSound("../etc"), nullptr);
}

}  // namespace
}  // namespace budtick::core
