// The player's pictures against lottie-web's (the reference frames in tests/fixtures/lottie are
// made by tools/reference-frames: canvas renderer, 380 × 380, transparent background) and
// against rlottie's own drawing of the unstretched documents.
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include <rlottie.h>

#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

#include "face/animation_player.h"
#include "face/lottie/lottie_player.h"
#include "lottie_test_support.h"

namespace budtick::face {
namespace {

using testing::FakeClock;
using testing::plantDocument;

// The player is asked for this size too, so pictures are compared pixel by pixel without scaling.
constexpr int REFERENCE_SIZE = 380;
// On the 0 … 1 scale of rmse(), this is about 5 of 255 levels per channel.
constexpr double MAX_RMSE = 0.02;

QImage referenceFrame(const std::string& plant, const std::string& frame)
{
    // The frame stays text because it is part of the file name, as in peace-lily-24.5.png. A file
    // that cannot be read gives a null image, which is still null after the conversion and which
    // the caller can test for.
    const std::string path = std::string(BUDTICK_FIXTURES_DIR) + "/lottie/" + plant + "-" + frame + ".png";
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Root-mean-square difference over all four premultiplied channels, 0 … 1.
double rmse(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // 1 is the largest difference possible, so pictures of different sizes, or a missing one
    // against a drawn one, fail the limit.
    if (x.size() != y.size())
        return 1;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // Shifts of 0, 8, 16 and 24 take the four bytes of a pixel in turn, alpha included, so
            // a wrong outline counts as much as a wrong colour.
            for (int shift = 0; shift < 32; shift += 8) {
                // The cast moves the subtraction into double; with unsigned numbers a p smaller
                // than q would wrap around to a huge value.
                const double d = ((p[column] >> shift) & 0xff) - static_cast<double>((q[column] >> shift) & 0xff);
                sum += d * d;
            }
        }
    }
    // Four values per pixel are averaged before the root. If every channel were off by 51, the
    // result would be 51 / 255 = 0.2.
    return std::sqrt(sum / (4.0 * x.width() * x.height())) / 255.0;
}

// Pixels that are (nearly) solid: rlottie draws opaque pictures with an alpha of 253 or so.
int solidPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) >= 250 ? 1 : 0;
    return count;
}

struct PlantFrame {
    const char* plant;
    const char* frame;  // as in the reference file's name
};

// GoogleTest finds this function by the argument's type and uses it to name the parameter in its
// messages.
void PrintTo(const PlantFrame& value, std::ostream* out) { *out << value.plant << " frame " << value.frame; }

class reference_frames_test : public ::testing::TestWithParam<PlantFrame> {
protected:
    QImage ours(const char* plant, double frame)
    {
        LottiePlayer player(clock);
        player.load(plantDocument(plant));
        player.goToAndStop(frame);
        return wholeFrame(player.render(QSize(REFERENCE_SIZE, REFERENCE_SIZE)), QSize(REFERENCE_SIZE, REFERENCE_SIZE));
    }

    FakeClock clock;
};

TEST_P(reference_frames_test, matches_lottie_web)
{
    const auto [plant, frame] = GetParam();
    const QImage reference = referenceFrame(plant, frame);
    ASSERT_FALSE(reference.isNull()) << "missing reference for " << plant << " " << frame;
    ASSERT_EQ(reference.size(), QSize(REFERENCE_SIZE, REFERENCE_SIZE));

    // The same text picks the reference file and, as a number, the frame to draw, so the two
    // cannot drift apart.
    const double difference = rmse(ours(plant, std::stod(frame)), reference);
    // Written to the test report on a pass too, which shows how close each frame comes to the
    // limit: 0.02 appears as 2 percent.
    RecordProperty("rmse_percent", std::to_string(difference * 100));
    EXPECT_LE(difference, MAX_RMSE);
}

INSTANTIATE_TEST_SUITE_P(plants, reference_frames_test,
                         ::testing::Values(PlantFrame{"peace-lily", "0"}, PlantFrame{"peace-lily", "24.5"},
                                           PlantFrame{"peace-lily", "31.38"}, PlantFrame{"peace-lily", "51"},
                                           PlantFrame{"peace-lily", "96"}, PlantFrame{"peace-lily", "102"},
                                           PlantFrame{"peace-lily", "143"}, PlantFrame{"snake-plant", "0"},
                                           PlantFrame{"snake-plant", "9.5"}, PlantFrame{"snake-plant", "95.38"},
                                           PlantFrame{"snake-plant", "200.25"}, PlantFrame{"snake-plant", "310"},
                                           PlantFrame{"snake-plant", "428.3"}),
                         [](const ::testing::TestParamInfo<PlantFrame>& info) {
                             // GoogleTest takes only letters, digits and underscores here, and
                             // each name must be unique. "peace-lily" with "24.5" becomes
                             // peace_lily_24_5.
                             std::string name = std::string(info.param.plant) + "_" + info.param.frame;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return c == '-' || c == '.'; }, '_');
                             return name;
                         });

// Where the snake plant moves fast, a fractional frame must look more like lottie-web's
// drawing of that fraction than like either whole frame around it.
TEST_F(reference_frames_test, fractional_frames_fall_between_whole_frames_where_lottie_web_puts_them)
{
    // For 95.38 the neighbours are frames 95 and 96. A player that rounded to whole frames would
    // draw one of them for the fraction too, the two differences would be equal, and the strict
    // comparison would fail. This test has no parameter, so it must not call GetParam().
    for (const char* frame : {"95.38", "200.25"}) {
        const QImage reference = referenceFrame("snake-plant", frame);
        const double f = std::stod(frame);
        const double exact = rmse(ours("snake-plant", f), reference);
        EXPECT_LT(exact, rmse(ours("snake-plant", std::floor(f)), reference)) << frame;
        EXPECT_LT(exact, rmse(ours("snake-plant", std::ceil(f)), reference)) << frame;
    }
}

// Whole frames of the stretched document draw exactly what rlottie draws for the original.
TEST(lottie_render_test, whole_frames_match_the_unstretched_document_pixel_for_pixel)
{
    // At 250 px the player draws at twice the size and takes the mean of each 2 x 2 block; so does this.
    constexpr int size = 250;
    FakeClock clock;
    struct Case {
        const char* plant;
        int frames[5];
    };
    for (const auto& [plant, frames] :
         {Case{"peace-lily", {0, 24, 49, 96, 143}}, Case{"snake-plant", {0, 9, 95, 309, 428}}}) {
        const auto document = plantDocument(plant);
        auto original =
            rlottie::Animation::loadFromData(std::string(document->text()), std::string(), std::string(), false);
        ASSERT_TRUE(original) << plant;
        LottiePlayer player(clock);
        player.load(document);
        for (const int frame : frames) {
            QImage canvas(2 * size, 2 * size, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(canvas.bits()), 2 * size, 2 * size,
                                     static_cast<std::size_t>(canvas.bytesPerLine()));
            original->renderSync(static_cast<std::size_t>(frame), surface);
            // The mean of each 2 x 2 block, rounded, on the premultiplied values.
            const auto at = [&canvas](int x, int y) {
                return reinterpret_cast<const QRgb*>(canvas.constScanLine(y))[x];
            };
            QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QRgb block[] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                          at(2 * x + 1, 2 * y + 1)};
                    int channel[4] = {};
                    for (const QRgb p : block) {
                        channel[0] += qRed(p);
                        channel[1] += qGreen(p);
                        channel[2] += qBlue(p);
                        channel[3] += qAlpha(p);
                    }
                    reinterpret_cast<QRgb*>(expected.scanLine(y))[x] =
                        qRgba((channel[0] + 2) / 4, (channel[1] + 2) / 4, (channel[2] + 2) / 4, (channel[3] + 2) / 4);
                }
            }

            player.goToAndStop(frame);
            const QImage actual = wholeFrame(player.render(QSize(size, size)), QSize(size, size));
            EXPECT_EQ(actual, expected) << plant << " frame " << frame;
        }
    }
}

TEST(lottie_render_test, draws_at_the_device_pixel_ratio_and_reuses_the_last_picture)
{
    FakeClock clock;
    LottiePlayer player(clock);
    player.load(plantDocument("peace-lily"));
    player.goToAndStop(51);

    const QImage first = player.render(QSize(56, 56), 2.0);
    EXPECT_EQ(first.devicePixelRatio(), 2.0);
    EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_GT(solidPixels(first), 112 * 112 / 50) << "the plant is drawn";
    // Only the plant's part of the frame is kept, to its last pixel of ink on every side.
    const QRect kept(first.offset(), first.size());
    EXPECT_TRUE(QRect(0, 0, 112, 112).contains(kept)) << "inside the frame";
    EXPECT_LT(kept.width() * kept.height(), 112 * 112 / 2) << "a plant halfway grown fills less than half";
    const auto inkAlong = [&first](QPoint from, QPoint step, int count) {
        for (int i = 0; i < count; ++i, from += step)
            if (qAlpha(first.pixel(from)) != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(inkAlong({0, 0}, {1, 0}, first.width()) && inkAlong({0, first.height() - 1}, {1, 0}, first.width())
                && inkAlong({0, 0}, {0, 1}, first.height()) && inkAlong({first.width() - 1, 0}, {0, 1}, first.height()))
        << "ink on every edge of what is kept";
    const QImage whole = wholeFrame(first, QSize(112, 112));
    EXPECT_EQ(whole.deviceIndependentSize(), QSizeF(56, 56));
    EXPECT_EQ(whole.pixel(0, 0), 0u) << "around it stays transparent";

    EXPECT_EQ(player.render(QSize(56, 56), 2.0).cacheKey(), first.cacheKey()) << "the same picture again";
    player.goToAndStop(51.001);  // the same hundredth
    EXPECT_EQ(player.render(QSize(56, 56), 2.0).cacheKey(), first.cacheKey());

    const QImage oneX = player.render(QSize(56, 56), 1.0);
    EXPECT_NE(oneX.cacheKey(), first.cacheKey()) << "another size";
    EXPECT_TRUE(QRect(0, 0, 56, 56).contains(QRect(oneX.offset(), oneX.size())));
    player.goToAndStop(51.01);
    EXPECT_NE(player.render(QSize(56, 56), 1.0).cacheKey(), oneX.cacheKey()) << "another hundredth";

    EXPECT_TRUE(player.render(QSize(0, 56)).isNull());
    EXPECT_TRUE(player.render(QSize(56, 56), 0).isNull());
}

// While playing, the player draws each frame over the last one's supersampled canvas: every
// frame must come out as a stopped player draws it from nothing.
TEST(lottie_render_test, a_playing_plant_draws_each_frame_as_a_stopped_one_does)
{
    for (const char* plant : {"peace-lily", "snake-plant"}) {
        FakeClock clock;
        LottiePlayer playing(clock);
        playing.load(plantDocument(plant));
        playing.play();
        for (int step = 0; step < 3; ++step) {
            clock.advanceMs(1'500);
            playing.advance();
            const QImage drawn = wholeFrame(playing.render(QSize(120, 120)), QSize(120, 120));

            FakeClock stoppedClock;
            LottiePlayer stopped(stoppedClock);
            stopped.load(plantDocument(plant));
            stopped.goToAndStop(playing.currentFrame());
            EXPECT_EQ(drawn, wholeFrame(stopped.render(QSize(120, 120)), QSize(120, 120)))
                << plant << " at frame " << playing.currentFrame();
        }
    }
}

// The smallest rectangle holding every pixel where `a` and `b` differ.
QRect differingPixels(const QImage& a, const QImage& b)
{
    QRect bounds;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A new picture tells where it differs from the one before: every changed pixel lies inside, and
// a quarter-frame step of a growing plant changes a small part of its square. Sides of 120 and
// 40 px take the twice and the six times supersampled paths.
TEST(lottie_render_test, a_new_picture_tells_which_pixels_changed)
{
    for (const char* plant : {"peace-lily", "snake-plant"}) {
        for (const int side : {120, 40}) {
            const QSize pixels(side, side);
            FakeClock clock;
            LottiePlayer player(clock);
            player.load(plantDocument(plant));
            player.goToAndStop(30);
            QImage before = wholeFrame(player.render(pixels), pixels);
            EXPECT_EQ(player.changedArea(), QRect(QPoint(), pixels)) << "nothing to tell it against";
            for (const double frame : {30.25, 30.5, 60.0, 60.25, 20.0}) {
                player.goToAndStop(frame);
                const QImage now = wholeFrame(player.render(pixels), pixels);
                const QRect changed = player.changedArea();
                const QRect differs = differingPixels(before, now);
                EXPECT_TRUE(differs.isEmpty() || changed.contains(differs))
                    << plant << " at " << side << " px, frame " << frame;
                if (frame == 30.25 || frame == 60.25) {
                    EXPECT_LT(changed.width() * changed.height(), side * side / 4)
                        << plant << " at " << side << " px, frame " << frame;
                }
                before = now;
            }
            (void)player.render(pixels * 2);
            EXPECT_EQ(player.changedArea(), QRect(QPoint(), pixels * 2)) << "another size: all of it";
        }
    }
}

// drawFrame puts the kept part where the whole frame would have put it, at any pixel ratio and
// within a clip; a frame with no ink keeps a single transparent pixel.
TEST(lottie_render_test, a_kept_part_draws_like_the_whole_frame)
{
    FakeClock clock;
    LottiePlayer player(clock);
    player.load(plantDocument("snake-plant"));
    player.goToAndStop(40);
    const QRectF target(3, 5, 60, 60);
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        for (const QRectF& clip : {QRectF(), QRectF(20, 30, 25, 40)}) {
            const QImage part = player.render(QSize(60, 60), ratio);
            const QImage whole = wholeFrame(part, QSize(60, 60) * ratio);
            const auto paint = [&](const std::function<void(QPainter&)>& draw) {
                QImage canvas(QSize(70, 70) * ratio, QImage::Format_ARGB32_Premultiplied);
                canvas.setDevicePixelRatio(ratio);
                canvas.fill(Qt::white);
                QPainter painter(&canvas);
                draw(painter);
                return canvas;
            };
            const QImage expected = paint([&](QPainter& painter) {
                const QRectF drawn = clip.isEmpty() ? target : target.intersected(clip);
                painter.drawImage(drawn, whole,
                                  QRectF((drawn.topLeft() - target.topLeft()) * ratio, drawn.size() * ratio));
            });
            EXPECT_EQ(paint([&](QPainter& painter) { drawFrame(painter, target, part, clip); }), expected)
                << "ratio " << ratio << (clip.isEmpty() ? "" : ", clipped");
        }
    }

    core::Json blank = plantDocument("snake-plant")->json();
    blank["layers"] = core::Json::array();
    LottiePlayer empty(clock);
    empty.load(std::make_shared<const core::AnimationText>(blank));
    ASSERT_TRUE(empty.isReady());
    const QImage nothing = empty.render(QSize(60, 60), 2.0);
    EXPECT_EQ(nothing.size(), QSize(1, 1));
    EXPECT_EQ(nothing.pixel(0, 0), 0u);
}

}  // namespace
}  // namespace budtick::face
