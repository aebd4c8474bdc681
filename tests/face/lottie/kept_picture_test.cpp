// A plant picture kept from one run for the next: a start shows it without loading the plant,
// and anything that does not match it exactly draws the plant as before.
#include "face/lottie/kept_picture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <QTest>
#include <gtest/gtest.h>

#include "face/lottie/lottie_player.h"
#include "face/lottie/time_stretch.h"
#include "lottie_test_support.h"
#include "support/state_folder_test.h"

namespace budtick::face {
namespace {

using testing::documentFrom;
using testing::FakeClock;
using testing::plantDocument;

const QSize FACE(200, 200);
constexpr double FRAME = 30.25;
// Where the kept part's x ends in a file of the stamp "1.0": after the magic line, the stamp's
// length and text, the document, the frame rate, the length, the frame, the width, the height and
// the pixel ratio.
constexpr std::streamoff X_LAST_BYTE = 23 + 4 + 3 + 8 + 8 + 8 + 8 + 4 + 4 + 8 + 3;

QSize devicePixels(QSize size, qreal ratio)
{
    return QSize(static_cast<int>(std::lround(size.width() * ratio)),
                 static_cast<int>(std::lround(size.height() * ratio)));
}

class kept_picture_test : public budtick::testing::StateFolderTest {
public:  // the cases of a table call them
    [[nodiscard]] std::filesystem::path file() const { return folder() / "cache" / "plant-picture"; }

    // What a player that keeps nothing draws, and how long it says the plant is.
    double totalFrames(const char* plant)
    {
        LottiePlayer player(clock);
        player.load(plantDocument(plant));
        return player.totalFrames();
    }
    QImage drawn(const char* plant, double frame, QSize size = FACE, qreal ratio = 1)
    {
        LottiePlayer player(clock);
        player.load(plantDocument(plant));
        player.goToAndStop(frame);
        return player.render(size, ratio);
    }

    // A run that shows `plant` at rest at `frame` and keeps that picture.
    void keepRun(const char* plant, double frame = FRAME, QSize size = FACE, qreal ratio = 1, const char* stamp = "1.0")
    {
        KeptPicture keeper(file(), stamp);
        LottiePlayer player(clock);
        player.keepPicturesIn(&keeper);
        player.load(plantDocument(plant));
        player.goToAndStop(frame);
        ASSERT_FALSE(player.render(size, ratio).isNull());
        player.keepShown();
        ASSERT_TRUE(std::filesystem::exists(file()));
    }

    FakeClock clock;
};

void expectSamePicture(const QImage& actual, const QImage& expected, const std::string& what)
{
    ASSERT_FALSE(actual.isNull()) << what;
    EXPECT_EQ(actual.offset(), expected.offset()) << what;
    EXPECT_EQ(actual.devicePixelRatio(), expected.devicePixelRatio()) << what;
    EXPECT_TRUE(actual == expected) << what << ": the pixels differ";
}

TEST_F(kept_picture_test, a_start_shows_the_kept_picture_and_loads_the_plant_only_to_move_it)
{
    for (const char* plant : {"peace-lily", "snake-plant"}) {
        for (const qreal ratio : {1.0, 1.5}) {
            const std::string what = std::string(plant) + " at " + std::to_string(ratio);
            std::filesystem::remove_all(file());
            keepRun(plant, FRAME, FACE, ratio);

            KeptPicture keeper(file(), "1.0");
            LottiePlayer player(clock);
            player.keepPicturesIn(&keeper);
            player.load(plantDocument(plant));
            ASSERT_TRUE(player.isReady()) << what;
            EXPECT_FALSE(player.isLoaded()) << what;
            EXPECT_DOUBLE_EQ(player.totalFrames(), totalFrames(plant)) << what;
            player.goToAndStop(FRAME);
            expectSamePicture(player.render(FACE, ratio), drawn(plant, FRAME, FACE, ratio), what);
            EXPECT_FALSE(player.isLoaded()) << what << ": nothing else was drawn";
            EXPECT_EQ(player.changedArea(), QRect(QPoint(), devicePixels(FACE, ratio))) << what;

            player.goToAndStop(60);
            expectSamePicture(player.render(FACE, ratio), drawn(plant, 60, FACE, ratio), what + ", moved on");
            EXPECT_TRUE(player.isLoaded()) << what;
        }
    }
}

TEST_F(kept_picture_test, a_kept_picture_of_anything_else_is_passed_over)
{
    struct Case {
        const char* what;
        std::function<void(kept_picture_test&)> keep;
        const char* plant = "peace-lily";
        double frame = FRAME;
        QSize size = FACE;
        qreal ratio = 1;
    };
    const auto damage = [](const std::filesystem::path& path, std::streamoff at, char byte) {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(at);
        out.put(byte);
    };
    const Case cases[] = {
        {"another frame", [](kept_picture_test& t) { t.keepRun("peace-lily"); }, "peace-lily", 31},
        {"another size", [](kept_picture_test& t) { t.keepRun("peace-lily"); }, "peace-lily", FRAME, QSize(201, 201)},
        {"another pixel ratio", [](kept_picture_test& t) { t.keepRun("peace-lily"); }, "peace-lily", FRAME, FACE, 2},
        {"another plant", [](kept_picture_test& t) { t.keepRun("snake-plant"); }},
        {"another build", [](kept_picture_test& t) { t.keepRun("peace-lily", FRAME, FACE, 1, "0.9"); }},
        {"a file cut short",
         [](kept_picture_test& t) {
             t.keepRun("peace-lily");
             std::filesystem::resize_file(t.file(), std::filesystem::file_size(t.file()) - 1);
         }},
        {"a damaged header",
         [&damage](kept_picture_test& t) {
             t.keepRun("peace-lily");
             damage(t.file(), 3, 'X');
         }},
        {"a part said to lie outside its frame",
         [&damage](kept_picture_test& t) {
             t.keepRun("peace-lily");
             damage(t.file(), X_LAST_BYTE, '\x7f');
         }},
        {"an empty file",
         [](kept_picture_test& t) {
             std::filesystem::create_directories(t.file().parent_path());
             std::ofstream(t.file()).flush();
         }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(file());
        c.keep(*this);
        KeptPicture keeper(file(), "1.0");
        LottiePlayer player(clock);
        player.keepPicturesIn(&keeper);
        player.load(plantDocument(c.plant));
        ASSERT_TRUE(player.isReady()) << c.what;
        player.goToAndStop(c.frame);
        expectSamePicture(player.render(c.size, c.ratio), drawn(c.plant, c.frame, c.size, c.ratio), c.what);
        EXPECT_TRUE(player.isLoaded()) << c.what;

        // And the file holds this run's picture from then on.
        player.keepShown();
        KeptPicture next(file(), "1.0");
        const std::optional<KeptFrame> kept = next.take(documentFingerprint(plantDocument(c.plant)->text()));
        ASSERT_TRUE(kept) << c.what;
        EXPECT_TRUE(kept->shows(stretchedFrame(c.frame), devicePixels(c.size, c.ratio), c.ratio)) << c.what;
    }
}

TEST_F(kept_picture_test, only_a_picture_at_rest_at_the_first_size_is_kept)
{
    KeptPicture keeper(file(), "1.0");
    LottiePlayer player(clock);
    player.keepPicturesIn(&keeper);
    player.load(plantDocument("peace-lily"));
    player.goToAndStop(FRAME);
    ASSERT_FALSE(player.render(FACE).isNull());

    player.goToAndStop(40);
    ASSERT_FALSE(player.render(QSize(260, 260)).isNull());
    player.keepShown();
    EXPECT_FALSE(std::filesystem::exists(file())) << "a resized face is not what a start draws";

    player.setSpeed(50);
    player.goToAndPlay(50);
    ASSERT_FALSE(player.render(FACE).isNull());
    player.keepShown();
    EXPECT_FALSE(std::filesystem::exists(file())) << "a playing plant is not kept";

    // The player keeps it by itself, a moment after the picture.
    player.pause();
    ASSERT_FALSE(player.render(FACE).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(file()), 5000);
}

TEST_F(kept_picture_test, a_plant_that_rlottie_refuses_after_its_kept_picture_leaves_the_player_not_ready)
{
    // It has a timeline, so its picture could have been kept; rlottie refuses it (no version).
    const std::string text = R"({"fr":24,"ip":0,"op":10,"w":10,"h":10,"layers":[]})";
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    {
        KeptPicture keeper(file(), "1.0");
        keeper.keep(KeptFrame{documentFingerprint(documentFrom(text)->text()), Timeline{24, 10}, 0, QSize(56, 56), 1.0,
                              picture});
    }
    KeptPicture keeper(file(), "1.0");
    LottiePlayer player(clock);
    player.keepPicturesIn(&keeper);
    player.load(documentFrom(text));
    ASSERT_TRUE(player.isReady()) << "the kept picture stands for it";
    EXPECT_TRUE(player.render(QSize(56, 56)) == picture);

    player.goToAndStop(5);
    EXPECT_TRUE(player.render(QSize(56, 56)).isNull());
    EXPECT_FALSE(player.isReady());
    EXPECT_EQ(player.totalFrames(), 0);
    EXPECT_EQ(player.wakeUpIntervalMs(), -1);
}

}  // namespace
}  // namespace budtick::face
