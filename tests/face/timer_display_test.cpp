#include "face/timer_display.h"

#include <cmath>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include "face/lottie_animation_player.h"
#include "face/timer_ticks.h"
#include "lottie/lottie_test_support.h"
#include "style/palette.h"
#include "support/fake_player.h"
#include "support/widget_testing.h"

namespace budtick::face {
namespace {

using style::ColorRole;

// Every session is 25 minutes of focus; no statuses give an empty list, not a null one.
core::SessionList plan(std::vector<std::string> statuses)
{
    std::vector<core::Session> sessions;
    for (std::size_t i = 0; i < statuses.size(); ++i)
        sessions.push_back({std::to_string(i), 25, "focus", statuses[i]});
    return std::make_shared<const std::vector<core::Session>>(std::move(sessions));
}

// Whatever the document, the factory makes a player of 144 frames and 6 s, so tests can pass an
// empty animation. It captures this, so the fixture must not be moved.
struct DisplayFixture {
    std::shared_ptr<testing::FakePlayer::Log> log = std::make_shared<testing::FakePlayer::Log>();
    TimerDisplay display{
        [this](const core::AnimationDocument&) { return std::make_unique<testing::FakePlayer>(144, 6, log); }};

    DisplayFixture()
    {
        style::applyPalette(&display, "sakura-dark");
        display.resize(400, 400);
    }

    QImage grab() { return display.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(timer_display_test, readout_follows_the_plan_state)
{
    struct Case {
        std::vector<std::string> statuses;
        std::string type;
        double timeLeft;
        const char* label;
        const char* time;
    };
    // Label and time need a session still to be done: with an empty or finished plan both are
    // blank, even where the state holds a type and 1500 s.
    const Case cases[] = {
        {{}, "focus", 1500, "", ""},  // empty plan: only the text
        {{"done", "done"}, "focus", 0, "", ""},  // finished: ring, dial, plant
        {{"active", "upcoming"}, "focus", 1500, "Focus", "25:00"},
        {{"done", "active"}, "break", 3599, "Break", "59:59"},
        {{"active"}, "", 7, "", "0:07"},  // no type: time without a label
    };
    for (const Case& c : cases) {
        DisplayFixture f;
        FaceState state;
        state.sessions = plan(c.statuses);
        state.type = c.type;
        state.timeLeft = c.timeLeft;
        f.display.setState(state);
        EXPECT_EQ(f.display.typeLabel().toStdString(), c.label);
        EXPECT_EQ(f.display.timeText().toStdString(), c.time);
        EXPECT_EQ(f.display.isEmptyPlan(), c.statuses.empty());
    }
}

TEST(timer_display_test, draws_the_ring_in_primary_around_a_card_disc_with_the_palette_of_its_window)
{
    DisplayFixture f;
    FaceState state;
    state.sessions = plan({"active"});
    state.timeLeft = state.sessionLength = 1500;
    f.display.setState(state);

    const style::Palette& palette = *style::findPalette("sakura-dark");
    QImage image = f.grab();
    // At the middle of the width, y = 5 lies within the ring and y = 12 just past its inner edge,
    // on the disc.
    EXPECT_TRUE(testing::colourNear(image.pixelColor(200, 5), palette.color(ColorRole::Primary)))
        << "the ring is 9.2 px wide";
    EXPECT_TRUE(testing::colourNear(image.pixelColor(200, 12), palette.color(ColorRole::Card)));
    EXPECT_TRUE(testing::colourNear(image.pixelColor(200, 60), palette.color(ColorRole::Card)));

    // The display has already been drawn in another palette, so a colour kept from that drawing
    // would show up here.
    style::applyPalette(&f.display, "moss");
    image = f.grab();
    EXPECT_TRUE(testing::colourNear(image.pixelColor(200, 5), style::findPalette("moss")->color(ColorRole::Primary)));

    std::vector<int> wide;
    for (int tick = 0; tick < TimerTicks::TICK_COUNT; ++tick) {
        if (TimerTicks::isWide(tick))
            wide.push_back(static_cast<int>(tick * TimerTicks::DEGREES_PER_TICK));
    }
    EXPECT_EQ(wide, (std::vector<int>{0, 75, 150, 225, 300}));
}

TEST(timer_display_test, redraws_keep_the_plant_player)
{
    DisplayFixture f;
    FaceState state;
    state.sessions = plan({"active"});
    state.plant = core::PlantAnimation{"peace-lily", "Peace Lily", core::emptyAnimationDocument(), 102};
    state.timeLeft = state.sessionLength = 1500;
    state.activeSessionIndex = 0;
    state.status = core::TimerStatus::Running;
    f.display.setState(state);
    // The fake clock stands still while the time left falls by 5 s, which leaves the player 102 /
    // 1500 × 5 = 0.34 frames behind the state. Even that must not cause a seek.
    for (int tick = 1; tick <= 5; ++tick) {
        state.timeLeft = 1500 - tick;
        f.display.setState(state);
        (void)f.grab();
    }
    EXPECT_EQ(f.log->loads, 1);
    EXPECT_EQ(f.log->seeks, 2) << "only the first drawing seeks (state and index checks)";
}

// The colour of `over` at `opacity` on an opaque `under`.
QColor over(QColor under, QColor top, double opacity)
{
    // Each channel is rounded to the nearest level: 0 at 0.4 on 255 gives 255 - 102 = 153.
    const auto mix = [opacity](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * opacity)); };
    return QColor(mix(under.red(), top.red()), mix(under.green(), top.green()), mix(under.blue(), top.blue()));
}

// The first of two sessions is active and 25 minutes long. Plant, type and status keep their
// defaults, so callers differ only in the time left.
FaceState runningState(double timeLeft)
{
    FaceState state;
    state.sessions = plan({"active", "upcoming"});
    state.activeSessionIndex = 0;
    state.timeLeft = timeLeft;
    state.sessionLength = 1500;
    return state;
}

TEST(timer_display_test, the_readout_box_shows_its_translucent_fill_over_the_disc_and_its_shadow_only_outside)
{
    for (const style::Palette& palette : style::palettes()) {
        SCOPED_TRACE(palette.name());
        DisplayFixture f;
        style::applyPalette(&f.display, palette.name());
        f.display.setState(runningState(1500));
        const QImage image = f.grab();
        const QRectF box = f.display.readoutBox();
        ASSERT_FALSE(box.isEmpty());
        // A shadow painted beneath the box as well would show through the 40 % fill and darken the
        // points sampled below, so they must match the flat mix of the two colours.
        const QColor expected = over(palette.color(ColorRole::Card), palette.color(ColorRole::Muted), 0.4);
        // The left padding beside the digits and the top padding beside the pill.
        for (const QPointF plain : {QPointF(box.left() + 10, box.center().y()), QPointF(box.left() + 8, box.top() + 6),
                                    QPointF(box.right() - 8, box.bottom() - 6)}) {
            const QColor seen = image.pixelColor(plain.toPoint());
            EXPECT_TRUE(testing::colourNear(seen, expected))
                << "at " << plain.x() << "," << plain.y() << ": " << seen.name().toStdString() << " instead of "
                << expected.name().toStdString();
        }
        // The shadow still darkens the disc just below the box (where black at 10 % shows at all).
        const QColor below = image.pixelColor(QPointF(box.center().x(), box.bottom() + 2).toPoint());
        if (palette.color(ColorRole::Card).lightness() > 128) {
            EXPECT_LT(below.lightness(), palette.color(ColorRole::Card).lightness()) << below.name().toStdString();
        }
    }
    // The expected colours above move with the palette, so this ties the mix to one fixed value
    // too.
    const QColor defaultLight = over(style::findPalette("default")->color(ColorRole::Card),
                                     style::findPalette("default")->color(ColorRole::Muted), 0.4);
    EXPECT_TRUE(testing::colourNear(defaultLight, QColor(247, 243, 233))) << defaultLight.name().toStdString();
}

// How much darker than `plain` the pixel is, summed over the channels.
int darkening(const QImage& image, int x, int y, QColor plain)
{
    // A channel that got lighter counts as zero and cannot cancel a darker one: (240, 250, 226)
    // against (247, 243, 233) gives 7 + 0 + 7 = 14.
    const QColor c = image.pixelColor(x, y);
    return std::max(0, plain.red() - c.red()) + std::max(0, plain.green() - c.green())
        + std::max(0, plain.blue() - c.blue());
}

TEST(timer_display_test, the_time_casts_a_soft_shadow_that_fades_with_distance)
{
    DisplayFixture f;
    style::applyPalette(&f.display, "default");
    f.display.setState(runningState(11 * 60 + 11));  // "11:11": upright strokes with plain box below
    const QImage image = f.grab();
    const style::Palette& palette = *style::findPalette("default");
    const QColor plain = over(palette.color(ColorRole::Card), palette.color(ColorRole::Muted), 0.4);
    const QColor ink = palette.color(ColorRole::Foreground);
    const QRectF box = f.display.readoutBox();

    // The column through the thickest part of the text, and the lowest row of ink in it.
    int bestX = -1;
    int bottom = -1;
    int bestCount = 0;
    // Counts the ink pixels in each column of the box and keeps the column with the most, the
    // leftmost on a tie. Its lowest ink pixel is the point from which the shadow is measured.
    for (int x = static_cast<int>(box.left()); x < static_cast<int>(box.right()); ++x) {
        int count = 0;
        int lowest = -1;
        for (int y = static_cast<int>(box.top()); y < static_cast<int>(box.bottom()); ++y) {
            if (testing::colourNear(image.pixelColor(x, y), ink, 40)) {
                ++count;
                lowest = y;
            }
        }
        if (count > bestCount) {
            bestCount = count;
            bestX = x;
            bottom = lowest;
        }
    }
    ASSERT_GT(bestCount, 20) << "the digits are drawn";
    // W = 400: 3.2 px down, blurred 8 px. Below the stroke the shade falls off smoothly and is still
    // there a whole blur radius away; hard offset copies stop after a few pixels.
    std::vector<int> shade;
    // Starting 2 px down keeps clear of the stroke's softened edge, which would count as shade.
    for (int dy = 2; dy <= 9; ++dy)
        shade.push_back(darkening(image, bestX, bottom + dy, plain));
    // A rise of 1 is tolerated because colour channels are whole levels.
    for (std::size_t i = 1; i < shade.size(); ++i)
        EXPECT_LE(shade[i], shade[i - 1] + 1) << "fades with distance at " << i;
    EXPECT_GT(shade.front(), 6);
    EXPECT_GT(shade.back(), 0) << "a blur of 2 % reaches 8 px below the stroke";
    // An offset of 3.2 px and a blur of 8 px end about 11 px down, so at 20 px only the plain fill
    // is left.
    EXPECT_EQ(darkening(image, bestX, bottom + 20, plain), 0);
}

// A tick redraws the digits that change and nothing else, and leaves the face as a full redraw
// draws it.
// Collects what a widget was asked to paint.
struct PaintedRegion : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The widget drawn on white, all of it or only `region` (in its place).
QImage drawWidget(QWidget& widget, const QRegion& region = {})
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, region.boundingRect().topLeft(), region);
    return image;
}

TEST(timer_display_test, a_tick_redraws_only_the_digits_that_change)
{
    DisplayFixture f;
    PaintedRegion painted;
    f.display.show();
    f.display.installEventFilter(&painted);
    const auto draw = [&f](const QRegion& region = {}) { return drawWidget(f.display, region); };
    FaceState state;
    state.sessions = plan({"active", "upcoming"});
    state.type = "focus";
    const std::pair<double, double> ticks[] = {{1499, 1498}, {1500, 1499}, {600, 599}};
    for (const auto& [from, to] : ticks) {
        state.timeLeft = from;
        f.display.setState(state);
        f.display.repaint();
        QCoreApplication::processEvents();
        QImage image = draw();
        EXPECT_TRUE(image == draw());
        painted.region = {};
        state.timeLeft = to;
        f.display.setState(state);
        for (int i = 0; i < 50 && painted.region.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(painted.region.isEmpty()) << to;
        // Drawing below paints too: keep what the tick asked for.
        const QRegion region = painted.region;
        {
            QPainter p(&image);
            p.setClipRegion(region);
            p.drawImage(0, 0, draw(region));
        }
        EXPECT_TRUE(image == draw()) << from << " to " << to;
        // One digit: a small part of the box.
        if (from == 1499) {
            EXPECT_LT(region.boundingRect().width(), f.display.readoutBox().width() / 3);
        }
    }
}

// A growing plant's step draws again only the part of the face its picture changed, and the face
// comes out as a new face at that frame draws it, the picture under the digits included.
TEST(timer_display_test, a_plant_step_redraws_only_what_its_picture_changed)
{
    for (const char* plant : {"peace-lily", "snake-plant"}) {
        testing::FakeClock clock;
        FaceState state = runningState(1200);
        state.type = "focus";
        state.plant = core::PlantAnimation{plant, plant, testing::plantDocument(plant), 102};
        // A face at `frame`, and its player.
        const auto faceAt = [&](double frame) {
            LottiePlayer* lottie = nullptr;
            auto display = std::make_unique<TimerDisplay>([&](const core::AnimationDocument& document) {
                auto player = std::make_unique<LottieAnimationPlayer>(clock, document);
                lottie = &player->lottie();
                return player;
            });
            style::applyPalette(display.get(), "sakura-dark");
            display->resize(400, 400);
            display->setState(state);
            lottie->goToAndStop(frame);
            return std::pair(std::move(display), lottie);
        };
        auto [display, lottie] = faceAt(29.75);
        PaintedRegion painted;
        display->show();
        display->installEventFilter(&painted);
        for (const double frame : {30.0, 30.25, 30.5, 45.0, 45.25}) {
            lottie->goToAndStop(frame - 0.25);
            display->repaint();
            QCoreApplication::processEvents();
            QImage image = drawWidget(*display);
            painted.region = {};
            lottie->goToAndStop(frame);
            for (int i = 0; i < 50 && painted.region.isEmpty(); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Drawing below paints too: keep what the step asked for.
            const QRegion region = painted.region;
            ASSERT_FALSE(region.isEmpty()) << plant << " at frame " << frame;
            const QRect bounds = region.boundingRect();
            const double inner = 400 * TimerDisplay::INNER_SQUARE;
            EXPECT_LT(bounds.width() * bounds.height(), inner * inner / 4) << plant << " at frame " << frame;
            {
                QPainter p(&image);
                p.setClipRegion(region);
                p.drawImage(0, 0, drawWidget(*display, region));
            }
            EXPECT_TRUE(image == drawWidget(*faceAt(frame).first)) << plant << " at frame " << frame;
        }
    }
}

TEST(timer_display_test, the_empty_plan_text_sits_on_20_px_lines)
{
    DisplayFixture f;
    style::applyPalette(&f.display, "default");
    f.display.setState(FaceState{});
    f.display.resize(200, f.display.heightForWidth(200));
    const QImage image = f.grab();
    const QColor background = image.pixelColor(0, 0);
    // The first row of each line of text: rows with ink after a blank row.
    std::vector<int> lineTops;
    bool previousBlank = true;
    // A row is blank if all its pixels are near the background colour. A line begins at an inked
    // row that follows a blank one, so the count relies on a blank row between lines.
    for (int y = 0; y < image.height(); ++y) {
        bool blank = true;
        for (int x = 0; x < image.width() && blank; ++x)
            blank = testing::colourNear(image.pixelColor(x, y), background, 30);
        if (!blank && previousBlank)
            lineTops.push_back(y);
        previousBlank = blank;
    }
    ASSERT_GE(lineTops.size(), 3u) << "the text wraps at 200 px";
    // Three lines, for example, need 3 × 20 + 8 = 68 px.
    EXPECT_EQ(f.display.heightForWidth(200), static_cast<int>(lineTops.size()) * 20 + 8);
    // The first inked row depends on the tallest letter in its line, hence the tolerance of 1 px.
    for (std::size_t i = 1; i < lineTops.size(); ++i)
        EXPECT_NEAR(lineTops[i] - lineTops[i - 1], 20, 1) << "line " << i;
}

}  // namespace
}  // namespace budtick::face
