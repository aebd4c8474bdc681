#include "model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <locale.h>
#include <wctype.h>

#include "json_text.h"
#include "utf8.h"
#include "uuid.h"

namespace budtick::core {
namespace {

// 'F' makes a focus session and any other letter a break, so {'F', 25} becomes 25 minutes of
// "focus".
std::vector<SessionTemplate> plan(std::initializer_list<std::pair<char, double>> entries)
{
    std::vector<SessionTemplate> sessions;
    for (const auto& [kind, minutes] : entries)
        sessions.push_back({minutes, std::string(kind == 'F' ? session_type::Focus : session_type::Break)});
    return sessions;
}

}  // namespace

bool isFocus(std::string_view type) { return type == session_type::Focus; }

// clang-format off: one row per entry reads best as a table
const std::vector<Preset> PRESET_OPTIONS = {
    {"classic", "Classic Pomodoro", "25/5 cycles \u2014 balanced pace for steady work.",
     plan({{'F', 25}, {'B', 5}, {'F', 25}, {'B', 5}, {'F', 25}, {'B', 5}, {'F', 25}, {'B', 15}}), false},
    {"deep", "Deep Work", "50/10 cycles \u2014 ideal for deep focus sessions.",
     plan({{'F', 50}, {'B', 10}, {'F', 50}, {'B', 10}, {'F', 50}, {'B', 30}}), false},
    {"quick", "Quick Sprint", "15/5 cycles \u2014 best for short tasks or quick starts.",
     plan({{'F', 15}, {'B', 5}, {'F', 15}, {'B', 5}, {'F', 15}, {'B', 10}}), false},
};
// clang-format on

const std::vector<AlarmSound> ALARM_SOUNDS_MAP = {
    {"bell", "Bell", "/alarms/bell.mp3"},
    {"chime", "Chime", "/alarms/chime.mp3"},
    {"digital-alarm", "Digital Alarm", "/alarms/digital-alarm.mp3"},
    {"marimba", "Marimba", "/alarms/marimba.mp3"},
    {"standard", "Standard", "/alarms/standard.mp3"},
};

const AlarmSound* findAlarmSound(std::string_view id)
{
    const auto it = std::find_if(ALARM_SOUNDS_MAP.begin(), ALARM_SOUNDS_MAP.end(),
                                 [id](const AlarmSound& sound) { return sound.id == id; });
    return it == ALARM_SOUNDS_MAP.end() ? nullptr : &*it;
}

const std::vector<PlantCatalogueEntry> PLANT_CATALOGUE = {
    {"peace-lily", "Peace Lily", 102},
    {"snake-plant", "Snake Plant", 310},
};

PlantAnimationsMap::PlantAnimationsMap(std::vector<PlantAnimation> entries)
    : m_entries(std::move(entries))
{
}

// The pointer leads into this map's own vector, so it must not outlive the map.
const PlantAnimation* PlantAnimationsMap::find(std::string_view id) const
{
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const PlantAnimation& plant) { return plant.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

const PlantAnimation& PlantAnimationsMap::at(std::string_view id) const
{
    if (const PlantAnimation* plant = find(id))
        return *plant;
    throw std::out_of_range("unknown plant: " + std::string(id));
}

AnimationText::AnimationText(const Json& document)
    : m_owned(toJsonText(document))
{
}

AnimationText AnimationText::borrowing(std::string_view writtenText)
{
    AnimationText document;
    document.m_borrowed = writtenText;
    return document;
}

Json AnimationText::json() const
{
    const std::string_view written = text();
    Json document = Json::parse(written.begin(), written.end(), nullptr, false);
    return document.is_discarded() ? Json() : document;
}

AnimationDocument emptyAnimationDocument()
{
    static const AnimationDocument empty = std::make_shared<const AnimationText>(AnimationText::borrowing("{}"));
    return empty;
}

PlantAnimationsMap buildPlantAnimationsMap(const std::function<AnimationDocument(std::string_view id)>& documentFor)
{
    std::vector<PlantAnimation> entries;
    for (const PlantCatalogueEntry& entry : PLANT_CATALOGUE) {
        // An empty function is accepted as well as a null result, since calling an empty
        // std::function would throw.
        AnimationDocument document = documentFor ? documentFor(entry.id) : nullptr;
        entries.push_back({std::string(entry.id), std::string(entry.name),
                           document ? std::move(document) : emptyAnimationDocument(), entry.growthEndFrame});
    }
    return PlantAnimationsMap(std::move(entries));
}

// Each call draws a new id, so two sessions from one template differ. The duration is taken as
// given, without the minimum applied.
Session createSession(const SessionTemplate& sessionTemplate)
{
    return {randomUuid(), sessionTemplate.duration, sessionTemplate.type, std::string(session_status::Upcoming)};
}

double normalizeDuration(double duration)
{
    // Comparisons with NaN are false, so std::max alone would give a result that hangs on the
    // order of its arguments. Otherwise 0 and -3 become 0.1, 25 stays 25, and there is no upper
    // limit.
    if (std::isnan(duration))
        return MIN_DURATION;
    return std::max(MIN_DURATION, duration);
}

std::vector<Session> normalizeStagedSessions(const std::vector<Session>& sessions)
{
    std::vector<Session> normalized = sessions;
    for (Session& session : normalized)
        session.duration = normalizeDuration(session.duration);
    return normalized;
}

namespace {

char32_t toUpper(char32_t cp)
{
#if defined(__GLIBC__)
    // The C library's Unicode case table, independent of the process locale (which may not be a
    // UTF-8 one). Made once and kept for the life of the process.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    // newlocale returns a null locale when it fails; then only a to z are changed, as on other C
    // libraries.
    if (utf8)
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), utf8));
#endif
    return cp >= 'a' && cp <= 'z' ? cp - ('a' - 'A') : cp;
}

}  // namespace

std::string capitalizeFirst(std::string_view text)
{
    const auto first = firstCodePoint(text);
    if (!first)
        return std::string(text);  // empty, or not UTF-8 at its start: left as it is
    std::string result;
    // A code point takes 1 to 4 bytes in UTF-8, so replacing the first one adds at most 3.
    result.reserve(text.size() + 3);
    appendUtf8(result, toUpper(first->first));
    // The pair's second part is the byte length of the first character: for "élan" it is 2, and
    // "lan" is appended after "É".
    result += text.substr(first->second);
    return result;
}

// Prebuilt presets come first, so a custom one with the id "deep" is not found. A pointer to a
// custom preset dangles once the caller's vector is changed or destroyed.
const Preset* findPreset(std::string_view id, const std::vector<Preset>& customPresets)
{
    for (const auto* list : {&PRESET_OPTIONS, &customPresets}) {
        for (const Preset& preset : *list) {
            if (preset.id == id)
                return &preset;
        }
    }
    return nullptr;
}

}  // namespace budtick::core
