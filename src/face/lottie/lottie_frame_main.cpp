// budtick-lottie-frame DOC FRAME SIZE OUT.png
//
// Renders one (possibly fractional) frame of a Lottie document through LottiePlayer, exactly
// as the timer face would draw it, into a square PNG of SIZE pixels.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include <QImage>
#include <QString>

#include "core/clock.h"
#include "face/animation_player.h"
#include "face/lottie/lottie_player.h"

namespace {

constexpr int MAX_SIZE = 4096;

// The player reads time only through a WallClock, so the tool has to supply one even for a still
// frame.
class SystemClock final : public budtick::core::WallClock {
public:
    [[nodiscard]] std::int64_t nowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "budtick-lottie-frame: %s\n", message.c_str());
    return 1;
}

// Succeeds only if the whole text is one number: "12px" stops before the end and is refused, as
// are an empty argument and a value too large for the type.
template <typename Number> bool parseNumber(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: budtick-lottie-frame DOC FRAME SIZE OUT.png\n");
        return 2;
    }
    const std::string docPath = argv[1];
    double frame = 0;
    int size = 0;
    if (!parseNumber(std::string_view(argv[2]), frame) || !std::isfinite(frame))
        return fail("FRAME must be a number, got '" + std::string(argv[2]) + "'");
    if (!parseNumber(std::string_view(argv[3]), size) || size < 1 || size > MAX_SIZE)
        return fail("SIZE must be a whole number of pixels from 1 to " + std::to_string(MAX_SIZE) + ", got '"
                    + std::string(argv[3]) + "'");

    std::ifstream file(docPath, std::ios::binary);
    if (!file)
        return fail("cannot read " + docPath);
    std::ostringstream text;
    text << file.rdbuf();
    const budtick::core::Json document = budtick::core::Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return fail(docPath + " is not JSON");

    SystemClock clock;
    budtick::face::LottiePlayer player(clock);
    player.load(std::make_shared<const budtick::core::AnimationText>(document));
    if (!player.isReady())
        return fail(docPath + " is not a playable Lottie document");
    if (frame < 0 || frame > player.lastFrame() + 1e-9)
        return fail("FRAME " + std::string(argv[2]) + " is outside 0 … " + std::to_string(player.lastFrame()));

    player.goToAndStop(frame);
    const QImage part = player.render(QSize(size, size));
    const QImage image = part.isNull() ? QImage() : budtick::face::wholeFrame(part, QSize(size, size));
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[4]), "PNG"))
        return fail(std::string("cannot write ") + argv[4]);
    return 0;
}
