#include "face/lottie/lottie_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <rlottie.h>

#include <QLoggingCategory>
#include <QTimer>

#include "core/clock.h"
#include "face/lottie/kept_picture.h"
#include "face/lottie/loaded_animation.h"
#include "face/lottie/time_stretch.h"
#include "face/mapped_pixels.h"

namespace budtick::face {

namespace {

Q_LOGGING_CATEGORY(lottieLog, "budtick.face.lottie")

// A playing player wakes when its next hundredth of a frame is due, but not sooner than it
// takes to move a quarter frame, with that wait kept between the display's refresh (16 ms) and
// 250 ms: the bloom ticks at display rate, a plant growing over a session a few times a second.
constexpr double DISPLAY_INTERVAL_MS = 16;
constexpr double SLOW_INTERVAL_MS = 250;
constexpr double FRAMES_PER_WAKE_UP = 0.25;
// A plant growing over a whole session moves a hundredth of a frame in under a second; drawing
// each of those costs a full render for a change nobody can see. Below SLOW_RATE frames a
// second the shown frame moves in steps of about SLOW_STEP_SECONDS of playback instead, and of
// at least SLOW_STEP_FRAMES: a plant growing over a whole plan takes a quarter of a minute for
// a quarter frame, a change of less than a pixel, and each step is most of what a running
// session costs.
constexpr double SLOW_RATE = 1.0;
constexpr double SLOW_STEP_SECONDS = 4.0;
constexpr double SLOW_STEP_FRAMES = 0.25;
// Even a nearly stopped player looks at the clock now and then.
constexpr double LONGEST_INTERVAL_MS = 60'000;
// A picture at rest goes to the keeper this long after it was drawn: a burst of them (a pause,
// a skip and a reset in a row) is written once.
constexpr int KEEP_DELAY_MS = 1000;

// rlottie samples image layers without smoothing; drawing at twice the size (or more for small
// faces, where a picture shrinks the most) and scaling down smoothly hides that. Past
// SUPERSAMPLE_MAX_SIDE pixels a side the extra detail is not worth the memory.
constexpr int SUPERSAMPLE = 2;
constexpr int SUPERSAMPLE_MIN_SIDE = 224;
constexpr int SUPERSAMPLE_LIMIT = 8;
constexpr int SUPERSAMPLE_MAX_SIDE = 2048;

int supersampleFactor(QSize pixels)
{
    const int side = std::max(pixels.width(), pixels.height());
    if (side > SUPERSAMPLE_MAX_SIDE)
        return 1;
    return std::clamp((SUPERSAMPLE_MIN_SIDE + side - 1) / side, SUPERSAMPLE, SUPERSAMPLE_LIMIT);
}

// The mean of each factor × factor block of the premultiplied `canvas`, written into `image`
// (already of the smaller size) from the block at `origin` on, in the smaller picture's pixels:
// the smooth downscale of a supersampled frame, done here because QImage::scaled hands a picture
// of this size to worker threads. Each byte is a channel; the four are averaged alike. Returns
// the bounds of the pixels whose value it changed in `image`.
QRect downscaleInto(const QImage& canvas, int factor, QPoint origin, QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    const qsizetype first = static_cast<qsizetype>(origin.x()) * factor * 4;
    const auto row = [&](int y) { return canvas.constScanLine((origin.y() + y) * factor) + first; };
    QRect changed;  // the bounds of the pixels written with another value
    if (factor == 1) {
        for (int y = 0; y < height; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(row(y));
            auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            int left = 0;
            while (left < width && in[left] == out[left])
                ++left;
            if (left == width)
                continue;
            int right = width - 1;
            while (in[right] == out[right])
                --right;
            std::copy(in + left, in + right + 1, out + left);
            changed |= QRect(QPoint(left, y), QPoint(right, y));
        }
        return changed;
    }
    if (factor == 2) {
        // The usual factor, a pixel at a time: the two pairs of channels of four pixels are
        // summed in 16-bit lanes (4 × 255 + 2 fits), then halved twice. Four times faster than
        // the byte-wise loop below, and the same to the bit.
        constexpr std::uint32_t LANES = 0x00FF00FF;
        constexpr std::uint32_t ROUNDING = 0x00020002;
        for (int y = 0; y < height; ++y) {
            const auto* top = reinterpret_cast<const std::uint32_t*>(row(y));
            const auto* bottom = reinterpret_cast<const std::uint32_t*>(row(y) + canvas.bytesPerLine());
            auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            int left = -1;
            int right = -1;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t a = top[2 * x];
                const std::uint32_t b = top[2 * x + 1];
                const std::uint32_t c = bottom[2 * x];
                const std::uint32_t d = bottom[2 * x + 1];
                const std::uint32_t even = (a & LANES) + (b & LANES) + (c & LANES) + (d & LANES) + ROUNDING;
                const std::uint32_t odd =
                    ((a >> 8) & LANES) + ((b >> 8) & LANES) + ((c >> 8) & LANES) + ((d >> 8) & LANES) + ROUNDING;
                const std::uint32_t mean = ((even >> 2) & LANES) | (((odd >> 2) & LANES) << 8);
                if (out[x] != mean) {
                    if (left < 0)
                        left = x;
                    right = x;
                    out[x] = mean;
                }
            }
            if (left >= 0)
                changed |= QRect(QPoint(left, y), QPoint(right, y));
        }
        return changed;
    }
    const int count = factor * factor;
    std::vector<std::uint8_t> mean(static_cast<std::size_t>(255 * count + 1));
    for (std::size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = static_cast<std::uint8_t>((static_cast<int>(sum) + count / 2) / count);
    const int bytes = width * 4;
    const int blockBytes = factor * 4;
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(bytes));
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0U);
        for (int line = 0; line < factor; ++line) {
            const uchar* in = row(y) + line * canvas.bytesPerLine();
            for (int x = 0; x < width; ++x) {
                std::uint32_t* sum = sums.data() + x * 4;
                const uchar* block = in + x * blockBytes;
                for (int k = 0; k < blockBytes; k += 4) {
                    sum[0] += block[k];
                    sum[1] += block[k + 1];
                    sum[2] += block[k + 2];
                    sum[3] += block[k + 3];
                }
            }
        }
        uchar* out = image.scanLine(y);
        int left = -1;
        int right = -1;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t* sum = sums.data() + x * 4;
            const std::array<uchar, 4> pixel{mean[sum[0]], mean[sum[1]], mean[sum[2]], mean[sum[3]]};
            if (std::memcmp(out + x * 4, pixel.data(), 4) != 0) {
                if (left < 0)
                    left = x;
                right = x;
                std::memcpy(out + x * 4, pixel.data(), 4);
            }
        }
        if (left >= 0)
            changed |= QRect(QPoint(left, y), QPoint(right, y));
    }
    return changed;
}

// Whether `count` pixels from `pixels` on are all transparent (premultiplied: all zero).
bool transparent(const std::uint32_t* pixels, int count)
{
    std::uint32_t any = 0;
    for (int x = 0; x < count; ++x)
        any |= pixels[x];
    return any == 0;
}

// The smallest rectangle that holds every pixel of `canvas` with any ink; empty when it has none.
QRect inkBounds(const QImage& canvas)
{
    const int width = canvas.width();
    const auto line = [&canvas](int y) { return reinterpret_cast<const std::uint32_t*>(canvas.constScanLine(y)); };
    int top = 0;
    while (top < canvas.height() && transparent(line(top), width))
        ++top;
    if (top == canvas.height())
        return {};
    int bottom = canvas.height() - 1;
    while (transparent(line(bottom), width))
        --bottom;
    // Each row is looked at only outside the columns already known to hold ink, a block of
    // pixels at a time and then pixel by pixel.
    constexpr int BLOCK = 16;
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* pixels = line(y);
        int x = 0;
        while (x + BLOCK <= left && transparent(pixels + x, BLOCK))
            x += BLOCK;
        while (x < left && pixels[x] == 0)
            ++x;
        left = std::min(left, x);
        x = width - 1;
        while (x - BLOCK >= right && transparent(pixels + x - BLOCK + 1, BLOCK))
            x -= BLOCK;
        while (x > right && pixels[x] == 0)
            --x;
        right = std::max(right, x);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// `image` ready to be drawn over again at `size`: kept when nobody else holds it (the pixels
// stay where they are, so a new frame costs no fresh pages), otherwise made anew.
bool reuseOrAllocate(QImage& image, QSize size)
{
    if (image.size() != size || !image.isDetached() || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return !image.isNull();
}

// A playing plant keeps its supersampled canvas between frames up to this size (a 400 px plant
// at twice the size takes 2.5 MiB); a larger one maps a canvas for each frame.
constexpr std::size_t KEPT_CANVAS_LIMIT = std::size_t{4} << 20;

struct RenderKey {
    std::int64_t stretchedFrame = -1;
    QSize pixels;
    qreal devicePixelRatio = 0;

    bool operator==(const RenderKey&) const = default;
};

}  // namespace

struct LottiePlayer::Private {
    explicit Private(const core::WallClock& wallClock)
        : clock(wallClock)
    {
    }

    const core::WallClock& clock;
    std::unique_ptr<rlottie::Animation> animation;  // loaded with the stretched document
    Timeline timeline;
    double speed = 1;
    double anchorFrame = 0;  // the frame at anchorMs; the current frame while stopped
    std::int64_t anchorMs = 0;
    bool playing = false;
    std::int64_t shownFrame = -1;  // stretched frame last announced, -1 before any
    QTimer timer;
    int wakeUpMs = -1;
    RenderKey cacheKey;
    QImage cache;
    QRect changed;  // what the last new picture changed from the one before it
    std::unique_ptr<MappedPixels> keptCanvas;  // while playing only
    KeptPicture* keeper = nullptr;
    std::uint64_t fingerprint = 0;  // of the document, for the keeper
    // A kept picture stands for the document: it is loaded when another frame must be drawn.
    core::AnimationDocument unloaded;
    std::optional<KeptFrame> kept;  // until the first render after the load
    QSize firstPixels;  // of the first render after the load: what a start draws
    qreal firstRatio = 0;
    QTimer keepTimer;

    [[nodiscard]] bool ready() const { return animation != nullptr || unloaded != nullptr; }
    [[nodiscard]] double lastFrame() const { return std::max(0.0, timeline.totalFrames - 1); }
    [[nodiscard]] double framesPerSecond() const { return timeline.frameRate * speed; }

    [[nodiscard]] double frameAt(std::int64_t nowMs) const
    {
        if (!playing)
            return anchorFrame;
        const double elapsedSeconds = static_cast<double>(std::max<std::int64_t>(0, nowMs - anchorMs)) / 1000.0;
        return std::min(lastFrame(), anchorFrame + elapsedSeconds * framesPerSecond());
    }

    // Moves the anchor to now so that speed changes and pauses take effect from this instant.
    void rebase(std::int64_t nowMs)
    {
        anchorFrame = frameAt(nowMs);
        anchorMs = nowMs;
        if (anchorFrame >= lastFrame())
            playing = false;
    }

    [[nodiscard]] double clampFrame(double frame) const { return std::clamp(frame, 0.0, lastFrame()); }

    // Loads the document that a kept picture stood for; when rlottie refuses it after all, the
    // player is not ready.
    bool loadUnloaded()
    {
        if (!unloaded)
            return false;
        const core::AnimationDocument document = std::exchange(unloaded, nullptr);
        core::Result<LoadedAnimation> loaded = loadAnimation(*document);
        if (loaded) {
            animation = std::move(loaded->animation);
            timeline = loaded->timeline;
            return true;
        }
        qCWarning(lottieLog) << loaded.error().message.c_str();
        timer.stop();
        wakeUpMs = -1;
        playing = false;
        timeline = {};
        return false;
    }
};

LottiePlayer::LottiePlayer(const core::WallClock& clock, QObject* parent)
    : QObject(parent)
    , m_d(std::make_unique<Private>(clock))
{
    m_d->timer.setSingleShot(true);
    connect(&m_d->timer, &QTimer::timeout, this, &LottiePlayer::advance);
    m_d->keepTimer.setSingleShot(true);
    m_d->keepTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_d->keepTimer, &QTimer::timeout, this, &LottiePlayer::keepShown);
}

LottiePlayer::~LottiePlayer() = default;

void LottiePlayer::load(core::AnimationDocument document)
{
    const bool wasShowing = m_d->ready();
    m_d->timer.stop();
    m_d->wakeUpMs = -1;
    m_d->animation.reset();
    m_d->timeline = {};
    m_d->speed = 1;
    m_d->anchorFrame = 0;
    m_d->playing = false;
    m_d->shownFrame = -1;
    m_d->cacheKey = {};
    m_d->cache = {};
    m_d->keptCanvas.reset();
    m_d->unloaded.reset();
    m_d->kept.reset();
    m_d->firstPixels = {};
    m_d->firstRatio = 0;
    m_d->keepTimer.stop();

    if (document && m_d->keeper) {
        m_d->fingerprint = documentFingerprint(document->text());
        m_d->kept = m_d->keeper->take(m_d->fingerprint);
    }
    if (document && m_d->kept) {
        m_d->timeline = m_d->kept->timeline;
        m_d->unloaded = std::move(document);
    } else if (document) {
        if (core::Result<LoadedAnimation> loaded = loadAnimation(*document)) {
            m_d->animation = std::move(loaded->animation);
            m_d->timeline = loaded->timeline;
        } else {
            qCWarning(lottieLog) << loaded.error().message.c_str();
        }
    }

    if (m_d->ready())
        m_d->shownFrame = stretchedFrame(0);
    if (wasShowing || m_d->ready())
        Q_EMIT frameChanged();
}

bool LottiePlayer::isReady() const { return m_d->ready(); }

void LottiePlayer::keepPicturesIn(KeptPicture* keeper) { m_d->keeper = keeper; }

bool LottiePlayer::isLoaded() const { return m_d->animation != nullptr; }

double LottiePlayer::totalFrames() const { return m_d->timeline.totalFrames; }

double LottiePlayer::duration() const
{
    return m_d->ready() ? m_d->timeline.totalFrames / m_d->timeline.frameRate : 0.0;
}

double LottiePlayer::frameRate() const { return m_d->timeline.frameRate; }

double LottiePlayer::lastFrame() const { return m_d->ready() ? m_d->lastFrame() : 0.0; }

void LottiePlayer::setSpeed(double speed)
{
    if (!m_d->ready() || !std::isfinite(speed) || speed < 0 || speed == m_d->speed)
        return;
    m_d->rebase(m_d->clock.nowMs());
    m_d->speed = speed;
    advance();
}

double LottiePlayer::speed() const { return m_d->speed; }

void LottiePlayer::goToAndStop(double frame)
{
    if (!m_d->ready() || !std::isfinite(frame))
        return;
    m_d->anchorFrame = m_d->clampFrame(frame);
    m_d->playing = false;
    advance();
}

void LottiePlayer::goToAndPlay(double frame)
{
    if (!m_d->ready() || !std::isfinite(frame))
        return;
    m_d->anchorFrame = m_d->clampFrame(frame);
    m_d->anchorMs = m_d->clock.nowMs();
    m_d->playing = m_d->anchorFrame < m_d->lastFrame();
    advance();
}

void LottiePlayer::play()
{
    if (!m_d->ready() || m_d->playing || m_d->anchorFrame >= m_d->lastFrame())
        return;
    m_d->anchorMs = m_d->clock.nowMs();
    m_d->playing = true;
    advance();
}

void LottiePlayer::pause()
{
    if (!m_d->ready() || !m_d->playing)
        return;
    m_d->rebase(m_d->clock.nowMs());
    m_d->playing = false;
    advance();
}

double LottiePlayer::currentFrame() const { return m_d->ready() ? m_d->frameAt(m_d->clock.nowMs()) : 0.0; }

bool LottiePlayer::isPlaying() const { return m_d->playing && m_d->frameAt(m_d->clock.nowMs()) < m_d->lastFrame(); }

int LottiePlayer::wakeUpIntervalMs() const { return m_d->wakeUpMs; }

void LottiePlayer::advance()
{
    if (!m_d->ready())
        return;
    const std::int64_t now = m_d->clock.nowMs();
    if (m_d->playing && m_d->frameAt(now) >= m_d->lastFrame())
        m_d->rebase(now);
    if (!m_d->playing)
        m_d->keptCanvas.reset();
    const double frame = m_d->frameAt(now);

    m_d->timer.stop();
    m_d->wakeUpMs = -1;
    const double rate = m_d->framesPerSecond();
    // Stretched frames per visible step: 1 (a hundredth of a frame) unless playing slowly.
    const std::int64_t quantum = m_d->playing && rate > 0 && rate < SLOW_RATE
        ? std::max<std::int64_t>(
            1,
            static_cast<std::int64_t>(std::ceil(std::max(rate * SLOW_STEP_SECONDS, SLOW_STEP_FRAMES) * TIME_STRETCH)))
        : 1;
    // Slow steps count from where playback last started, so starting never jumps back.
    const std::int64_t anchor = stretchedFrame(m_d->anchorFrame);
    const std::int64_t shown = quantum == 1 ? stretchedFrame(frame)
                                            : anchor
            + static_cast<std::int64_t>(
                  std::floor((frame * TIME_STRETCH - static_cast<double>(anchor)) / static_cast<double>(quantum)))
                * quantum;
    if (m_d->playing && rate > 0) {
        // The shown frame changes when the position crosses the next step: half a hundredth of
        // a frame past the shown one, or the next multiple of the slow step.
        const double nextStep = quantum == 1 ? (static_cast<double>(shown) + 0.5) / TIME_STRETCH
                                             : static_cast<double>(shown + quantum) / TIME_STRETCH;
        const double untilStepMs = std::max(0.0, nextStep - frame) / rate * 1000.0;
        const double untilEndMs = (m_d->lastFrame() - frame) / rate * 1000.0;
        const double floorMs = std::clamp(FRAMES_PER_WAKE_UP / rate * 1000.0, DISPLAY_INTERVAL_MS, SLOW_INTERVAL_MS);
        double intervalMs = std::max(floorMs, untilStepMs);
        intervalMs = std::min(intervalMs, std::max(DISPLAY_INTERVAL_MS, untilEndMs));
        intervalMs = std::min(intervalMs, LONGEST_INTERVAL_MS);
        m_d->wakeUpMs = static_cast<int>(std::ceil(intervalMs));
        m_d->timer.setTimerType(m_d->wakeUpMs < SLOW_INTERVAL_MS ? Qt::PreciseTimer : Qt::CoarseTimer);
        m_d->timer.start(m_d->wakeUpMs);
    }

    if (shown != m_d->shownFrame) {
        m_d->shownFrame = shown;
        Q_EMIT frameChanged();
    }
}

QImage LottiePlayer::render(QSize logicalSize, qreal devicePixelRatio)
{
    if (!m_d->ready() || logicalSize.isEmpty() || !(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        return {};
    const QSize pixels(static_cast<int>(std::lround(logicalSize.width() * devicePixelRatio)),
                       static_cast<int>(std::lround(logicalSize.height() * devicePixelRatio)));
    if (pixels.isEmpty())
        return {};
    const RenderKey key{m_d->shownFrame, pixels, devicePixelRatio};
    if (key == m_d->cacheKey)
        return m_d->cache;
    if (m_d->firstPixels.isEmpty()) {
        m_d->firstPixels = pixels;
        m_d->firstRatio = devicePixelRatio;
    }
    if (std::optional<KeptFrame> kept = std::exchange(m_d->kept, std::nullopt);
        kept && kept->shows(m_d->shownFrame, pixels, devicePixelRatio)) {
        m_d->cache = std::move(kept->picture);
        m_d->cacheKey = key;
        m_d->changed = QRect(QPoint(), pixels);
        return m_d->cache;
    }
    if (!m_d->animation && !m_d->loadUnloaded())
        return {};
    // The picture before, which the new one is told against when it is of the same size.
    const bool sameSize =
        m_d->cacheKey.pixels == pixels && m_d->cacheKey.devicePixelRatio == devicePixelRatio && !m_d->cache.isNull();
    const QRect before(m_d->cache.offset(), m_d->cache.size());
    m_d->changed = QRect(QPoint(), pixels);

    // The frame is drawn on a canvas in pages of its own (at the supersampled size, or at the
    // frame's own past SUPERSAMPLE_MAX_SIDE); only the part with ink is kept. A plant fills a
    // tenth to a third of its square, and the rest would stay in memory as transparent pixels.
    const int factor = supersampleFactor(pixels);
    m_d->cacheKey = {};
    const QSize canvasSize = pixels * factor;
    const std::size_t bytesPerLine = static_cast<std::size_t>(canvasSize.width()) * 4;
    const std::size_t length = bytesPerLine * static_cast<std::size_t>(canvasSize.height());
    // Declared before the picture that draws into them, so that they outlive it.
    std::unique_ptr<MappedPixels> oneFrame;
    const MappedPixels* canvasPixels = nullptr;
    if (m_d->playing && length <= KEPT_CANVAS_LIMIT) {
        // Drawn over as it is: rlottie clears the surface before it draws (a test holds it to that).
        if (!m_d->keptCanvas || m_d->keptCanvas->length() != length || !m_d->keptCanvas->data())
            m_d->keptCanvas = std::make_unique<MappedPixels>(length, MappedPixels::Use::FOR_PLAYING);
        canvasPixels = m_d->keptCanvas.get();
    } else {
        m_d->keptCanvas.reset();
        oneFrame = std::make_unique<MappedPixels>(length, MappedPixels::Use::FOR_ONE_FRAME);
        canvasPixels = oneFrame.get();
    }
    if (!canvasPixels->data())
        return {};
    QImage canvas(canvasPixels->data(), canvasSize.width(), canvasSize.height(), static_cast<qsizetype>(bytesPerLine),
                  QImage::Format_ARGB32_Premultiplied);
    rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(canvas.bits()), static_cast<std::size_t>(canvas.width()),
                             static_cast<std::size_t>(canvas.height()),
                             static_cast<std::size_t>(canvas.bytesPerLine()));
    m_d->animation->renderSync(static_cast<std::size_t>(std::max<std::int64_t>(0, m_d->shownFrame)), surface);
    // The ink's bounds in the frame's pixels; a frame without any keeps one transparent pixel.
    const QRect ink = inkBounds(canvas);
    const QRect kept = ink.isEmpty()
        ? QRect(0, 0, 1, 1)
        : QRect(QPoint(ink.left() / factor, ink.top() / factor), QPoint(ink.right() / factor, ink.bottom() / factor));
    // Drawn over the picture before where it covers the same part: then the pixels that change
    // are known; otherwise it is all of both parts.
    const bool overBefore = sameSize && kept == before && m_d->cache.isDetached();
    if (!reuseOrAllocate(m_d->cache, kept.size()))
        return {};
    const QRect redrawn = downscaleInto(canvas, factor, kept.topLeft(), m_d->cache);
    if (overBefore)
        m_d->changed = redrawn.translated(kept.topLeft());
    else if (sameSize)
        m_d->changed = before.united(kept);
    m_d->cache.setOffset(kept.topLeft());
    m_d->cache.setDevicePixelRatio(devicePixelRatio);
    m_d->cacheKey = key;
    // For the benchmark that counts how often the plant is drawn anew (BUDTICK_TRACE_PAINTS=1 or
    // =plant).
    static const bool tracePaints = [] {
        const QString trace = qEnvironmentVariable("BUDTICK_TRACE_PAINTS");
        return trace == QLatin1String("1") || trace == QLatin1String("plant");
    }();
    if (tracePaints)
        std::fprintf(stderr, "paint: plant\n");
    if (m_d->keeper && !m_d->playing && pixels == m_d->firstPixels && devicePixelRatio == m_d->firstRatio)
        m_d->keepTimer.start(KEEP_DELAY_MS);
    return m_d->cache;
}

QRect LottiePlayer::changedArea() const { return m_d->changed; }

void LottiePlayer::keepShown()
{
    m_d->keepTimer.stop();
    const RenderKey& shown = m_d->cacheKey;
    if (!m_d->keeper || m_d->playing || m_d->cache.isNull() || shown.stretchedFrame != m_d->shownFrame
        || shown.pixels != m_d->firstPixels || shown.devicePixelRatio != m_d->firstRatio)
        return;
    m_d->keeper->keep(KeptFrame{m_d->fingerprint, m_d->timeline, shown.stretchedFrame, shown.pixels,
                                shown.devicePixelRatio, m_d->cache});
}

}  // namespace budtick::face
