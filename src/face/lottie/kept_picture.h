#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>
#include <QSize>

#include "face/lottie/loaded_animation.h"

namespace budtick::face {

/// A picture of a document's frame as the Lottie player drew it, with what it was drawn from.
struct KeptFrame {
    std::uint64_t document = 0;  // documentFingerprint() of the document's text
    Timeline timeline;  // of the document, as loadAnimation reads it
    std::int64_t stretchedFrame = -1;
    QSize pixels;  // the whole frame's, in device pixels
    qreal devicePixelRatio = 0;
    QImage picture;  // as LottiePlayer::render returns it: the part with ink, placed by its offset

    /// Whether this is the picture of `frame` at `pixels` and `ratio`.
    [[nodiscard]] bool shows(std::int64_t frame, QSize size, qreal ratio) const
    {
        return stretchedFrame == frame && pixels == size && devicePixelRatio == ratio;
    }
};

/// A document's text told apart from any other (64 bits of a hash, and its length).
[[nodiscard]] std::uint64_t documentFingerprint(std::string_view text);

/// The plant picture a run last showed at rest, kept in a file between runs: the next start
/// shows it while the animation is still unloaded (loading and drawing the plant is otherwise
/// about a seventh of a start's CPU). The file is a cache: one that is missing, damaged, of another build or of
/// another document is passed over, and written anew the next time a picture is kept.
class KeptPicture {
public:
    /// @param stamp names the build that draws the pictures; a file of another build is not used.
    KeptPicture(std::filesystem::path file, std::string stamp);

    /// What the file holds for `document`, read once: later calls give nothing.
    [[nodiscard]] std::optional<KeptFrame> take(std::uint64_t document);
    /// Writes `frame` over the file (whole or not at all), unless the file holds it already.
    void keep(const KeptFrame& frame);

private:
    [[nodiscard]] std::optional<KeptFrame> read() const;

    std::filesystem::path m_file;
    std::string m_stamp;
    bool m_taken = false;
    // What the file holds, as far as this run knows (without its picture).
    std::optional<KeptFrame> m_held;
};

}  // namespace budtick::face
