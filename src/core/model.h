#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace budtick::core {

using Json = nlohmann::ordered_json;

// Session types and statuses are texts: stored plans are taken as they are, and every type
// other than "focus" counts as a break.
using SessionType = std::string;
using SessionStatus = std::string;

namespace session_type {
inline constexpr std::string_view Focus = "focus";
inline constexpr std::string_view Break = "break";
}  // namespace session_type

namespace session_status {
inline constexpr std::string_view Upcoming = "upcoming";
inline constexpr std::string_view Active = "active";
inline constexpr std::string_view Done = "done";
}  // namespace session_status

[[nodiscard]] bool isFocus(std::string_view type);

struct Session {
    std::string id;
    double duration = 0;  // minutes
    SessionType type;
    SessionStatus status;

    bool operator==(const Session&) const = default;
};

// A plan as handed out by the session store. Every write stores a new list, so a reader can
// keep the pointer it got and compare pointers to learn whether the plan was replaced.
using SessionList = std::shared_ptr<const std::vector<Session>>;

struct SessionTemplate {
    double duration = 0;  // minutes
    SessionType type;

    bool operator==(const SessionTemplate&) const = default;
};

struct Preset {
    std::string id;
    std::string label;
    std::string description;
    std::vector<SessionTemplate> sessions;
    bool custom = false;  // present (and true) on custom presets only

    bool operator==(const Preset&) const = default;
};

/// A Lottie document kept as its JSON text, written as toJsonText writes it, so that it is stored
/// and sent as it stands; a tree is made of it only while it is used (a player loading it), never
/// kept. The embedded documents' texts are the program's own read-only data, borrowed.
class AnimationText {
public:
    /// The document written out.
    explicit AnimationText(const Json& document);
    /// Borrows `writtenText`, which must outlive this and be one JSON value written as toJsonText
    /// writes it.
    [[nodiscard]] static AnimationText borrowing(std::string_view writtenText);

    [[nodiscard]] std::string_view text() const { return m_borrowed ? *m_borrowed : std::string_view(m_owned); }
    /// The document read anew; a text that is not JSON reads as null.
    [[nodiscard]] Json json() const;

private:
    AnimationText() = default;

    std::string m_owned;
    std::optional<std::string_view> m_borrowed;
};

using AnimationDocument = std::shared_ptr<const AnimationText>;

struct PlantAnimation {
    std::string id;
    std::string name;
    AnimationDocument animationData;  // never null; an empty object until a document is loaded
    double growthEndFrame = 0;
};

struct AlarmSound {
    std::string id;
    std::string label;
    std::string src;

    bool operator==(const AlarmSound&) const = default;
};

struct WindowLabels {
    std::string_view MINI_TIMER;
};
inline constexpr WindowLabels WINDOW_LABELS{"mini-timer"};
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

inline const SessionTemplate DEFAULT_FOCUS_SESSION{25, std::string(session_type::Focus)};
inline const SessionTemplate DEFAULT_BREAK_SESSION{5, std::string(session_type::Break)};
inline constexpr std::string_view CUSTOMIZE_PRESET_ID = "custom";
inline constexpr double MIN_DURATION = 0.1;

// The prebuilt presets, in picker order.
extern const std::vector<Preset> PRESET_OPTIONS;

// The alarm catalogue, in button order.
extern const std::vector<AlarmSound> ALARM_SOUNDS_MAP;
[[nodiscard]] const AlarmSound* findAlarmSound(std::string_view id);

// The plant catalogue without its documents; the documents are media and are handed in by the
// application when it builds the map.
struct PlantCatalogueEntry {
    std::string_view id;
    std::string_view name;
    double growthEndFrame;
};
extern const std::vector<PlantCatalogueEntry> PLANT_CATALOGUE;

class PlantAnimationsMap {
public:
    explicit PlantAnimationsMap(std::vector<PlantAnimation> entries);

    [[nodiscard]] const std::vector<PlantAnimation>& entries() const { return m_entries; }
    [[nodiscard]] const PlantAnimation* find(std::string_view id) const;
    // Throws std::out_of_range for an id that is not in the catalogue.
    [[nodiscard]] const PlantAnimation& at(std::string_view id) const;

private:
    std::vector<PlantAnimation> m_entries;
};

// Builds the plant catalogue in picker order; `documentFor` supplies each plant's animation
// document (it may return null, which leaves an empty document).
[[nodiscard]] PlantAnimationsMap
buildPlantAnimationsMap(const std::function<AnimationDocument(std::string_view id)>& documentFor);

[[nodiscard]] AnimationDocument emptyAnimationDocument();

// Helpers for plans.
[[nodiscard]] Session createSession(const SessionTemplate& sessionTemplate);

template <typename A, typename B> [[nodiscard]] bool sessionsAreEqual(const std::vector<A>& a, const std::vector<B>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].duration == b[i].duration) || a[i].type != b[i].type)
            return false;
    }
    return true;
}

// The editor holds a cleared duration field as NaN; it normalises like zero or any value that
// is not a number.
[[nodiscard]] std::vector<Session> normalizeStagedSessions(const std::vector<Session>& sessions);
[[nodiscard]] double normalizeDuration(double duration);

[[nodiscard]] std::string capitalizeFirst(std::string_view text);

// Looks a preset up among the prebuilt ones and then the custom ones.
[[nodiscard]] const Preset* findPreset(std::string_view id, const std::vector<Preset>& customPresets);

}  // namespace budtick::core
