#include <string>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "face/animation_player.h"
#include "face/lottie/lottie_player.h"
#include "lottie_test_support.h"

namespace budtick::face {
namespace {

struct ToolRun {
    int exitCode = -1;
    QString errors;
};

ToolRun runTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(BUDTICK_LOTTIE_FRAME), arguments);
    process.waitForFinished(30'000);
    // An exit code means something only after a normal exit. A crash becomes -1, which also counts
    // as non-zero, so the refusal test checks the error text as well.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

const QString PEACE_LILY = QStringLiteral(BUDTICK_ASSETS_DIR "/plants/peace-lily.json");

TEST(lottie_frame_tool_test, writes_the_frame_the_player_draws)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("frame.png"));
    const ToolRun run = runTool({PEACE_LILY, QStringLiteral("24.5"), QStringLiteral("56"), out});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    testing::FakeClock clock;
    LottiePlayer player(clock);
    player.load(testing::plantDocument("peace-lily"));
    player.goToAndStop(24.5);
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_ARGB32_Premultiplied),
              wholeFrame(player.render(QSize(56, 56)), QSize(56, 56)));
}

TEST(lottie_frame_tool_test, refuses_bad_input_with_one_line)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("frame.png"));
    const QString notJson = QStringLiteral(BUDTICK_FIXTURES_DIR "/lottie/peace-lily-0.png");
    // The player would clamp 143.5 and -1 into 0 … 143, but the tool has to refuse them. notJson
    // names a PNG, so that file is there but does not parse.
    const QStringList cases[] = {
        {PEACE_LILY, QStringLiteral("abc"), QStringLiteral("56"), out},
        {PEACE_LILY, QStringLiteral("143.5"), QStringLiteral("56"), out},
        {PEACE_LILY, QStringLiteral("-1"), QStringLiteral("56"), out},
        {PEACE_LILY, QStringLiteral("10"), QStringLiteral("0"), out},
        {PEACE_LILY, QStringLiteral("10"), QStringLiteral("56.5"), out},
        {dir.filePath(QStringLiteral("missing.json")), QStringLiteral("10"), QStringLiteral("56"), out},
        {notJson, QStringLiteral("10"), QStringLiteral("56"), out},
        {PEACE_LILY, QStringLiteral("10"), QStringLiteral("56"), dir.filePath(QStringLiteral("no/such/dir.png"))},
        {PEACE_LILY, QStringLiteral("10")},
    };
    for (const QStringList& arguments : cases) {
        const ToolRun run = runTool(arguments);
        const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_NE(run.exitCode, 0) << shown;
        EXPECT_EQ(run.errors.count(QLatin1Char('\n')), 1) << shown << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("budtick-lottie-frame: "))
                    || run.errors.startsWith(QStringLiteral("usage: ")))
            << run.errors.toStdString();
    }
    // Seven of the nine calls name this path, so one look after the loop covers them all.
    EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
}  // namespace budtick::face
