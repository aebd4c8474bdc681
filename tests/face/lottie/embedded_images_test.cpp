#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "face/lottie/lottie_player.h"
#include "lottie_test_support.h"

namespace budtick::face {
namespace {

using namespace std::chrono_literals;
using testing::documentFrom;
using testing::FakeClock;
using testing::plantDocument;

// The Lottie player's warnings while it lives.
class LottieWarnings {
public:
    LottieWarnings() { s_previous = qInstallMessageHandler(&collect); }
    ~LottieWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    LottieWarnings(const LottieWarnings&) = delete;
    LottieWarnings& operator=(const LottieWarnings&) = delete;

    [[nodiscard]] const std::vector<std::string>& lines() const { return s_lines; }
    void clear() { s_lines.clear(); }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && context.category == std::string_view("budtick.face.lottie"))
            s_lines.push_back(message.toStdString());
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::vector<std::string> s_lines;
};

// Notices anyone opening the FIFOs for reading. Opening the write end without blocking succeeds
// only while a reader has the FIFO open (or waits in open()); doing so also lets a reader that
// waits go on, to the end of an empty file, so a load that opens one cannot hang the test.
class FifoWatch {
public:
    explicit FifoWatch(std::vector<std::string> paths)
        : m_paths(std::move(paths))
        , m_thread([this] {
            while (!m_done) {
                look();
                std::this_thread::sleep_for(5ms);
            }
        })
    {
    }
    ~FifoWatch()
    {
        m_done = true;
        m_thread.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Whether a reader was seen, looking one last time.
    [[nodiscard]] bool opened()
    {
        look();
        return m_opened;
    }

private:
    void look()
    {
        for (const std::string& path : m_paths) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
        }
    }

    std::vector<std::string> m_paths;
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_opened = false;
    std::thread m_thread;
};

// One image layer showing the asset "pic".
std::string documentWithAsset(const std::string& asset)
{
    return R"({"v": "5.7.0", "fr": 24, "ip": 0, "op": 10, "w": 10, "h": 10, "assets": [)" + asset + R"(],
        "layers": [{"ddd": 0, "ind": 1, "ty": 2, "refId": "pic", "ip": 0, "op": 10, "st": 0,
                    "ks": {"o": {"a": 0, "k": 100}, "r": {"a": 0, "k": 0}, "p": {"a": 0, "k": [5, 5, 0]},
                           "a": {"a": 0, "k": [5, 5, 0]}, "s": {"a": 0, "k": [100, 100, 100]}}}]})";
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(embedded_images_test, a_stored_document_that_names_image_files_is_refused_without_opening_them)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The names below, relative to the working folder. rlottie puts its resource folder in front
    // of "u" and "p" (a single space when it is given none), so each is a FIFO both as it stands
    // and behind a space.
    std::vector<std::string> fifos;
    for (const std::string name :
         {"picture.png", "pictures/picture.png", "pictures/data:image/png;base64,iVBORw0KGgo="}) {
        for (const std::string& path : {name, " " + name}) {
            const std::string full = folder.path().toStdString() + "/" + path;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(full)).path()));
            ASSERT_EQ(::mkfifo(full.c_str(), 0600), 0) << full;
            fifos.push_back(full);
        }
    }

    struct Case {
        const char* name;
        const char* asset;  // {dir} stands for the working folder
    };
    const Case cases[] = {
        {"file name", R"({"id": "pic", "w": 10, "h": 10, "p": "picture.png"})"},
        {"folder and file name", R"({"id": "pic", "w": 10, "h": 10, "u": "pictures/", "p": "picture.png", "e": 0})"},
        {"data URI in a folder, not marked embedded",
         R"({"id": "pic", "w": 10, "h": 10, "u": "pictures/", "p": "data:image/png;base64,iVBORw0KGgo="})"},
        {"precomposition that is also an image",
         R"({"id": "pic", "layers": [], "u": "pictures/", "p": "picture.png"})"},
        {"absolute file name", R"({"id": "pic", "w": 10, "h": 10, "u": "", "p": "{dir}/picture.png"})"},
        {"marked embedded but a file name",
         R"({"id": "pic", "w": 10, "h": 10, "u": "{dir}/", "p": "picture.png", "e": 1})"},
        {"data URI that is not an image",
         R"({"id": "pic", "w": 10, "h": 10, "p": "data:text/plain;base64,aGk=", "e": 1})"},
        {"image name not text", R"({"id": "pic", "w": 10, "h": 10, "p": 7, "e": 1})"},
        {"neither image nor precomposition", R"({"id": "pic", "w": 10, "h": 10})"},
    };

    FakeClock clock;
    LottiePlayer player(clock);
    LottieWarnings warnings;
    for (const Case& c : cases) {
        warnings.clear();
        bool opened = false;
        {
            FifoWatch watch(fifos);
            player.load(documentFrom(documentWithAsset(replaced(c.asset, "{dir}", folder.path().toStdString()))));
            opened = watch.opened();
        }
        EXPECT_FALSE(opened) << c.name << ": an image file was opened";
        EXPECT_FALSE(player.isReady()) << c.name;
        EXPECT_EQ(warnings.lines().size(), 1u) << c.name;
        for (const std::string& line : warnings.lines())
            EXPECT_NE(line.find("refusing the animation"), std::string::npos) << line;
    }
    QDir::setCurrent(workingFolder);

    // The list of assets itself.
    for (const char* assets : {R"({"pic": {}})", R"("picture.png")", R"(["picture.png"])"}) {
        warnings.clear();
        player.load(documentFrom(
            replaced(documentWithAsset("[]"), R"("assets": [[]])", std::string(R"("assets": )") + assets)));
        EXPECT_FALSE(player.isReady()) << assets;
        EXPECT_EQ(warnings.lines().size(), 1u) << assets;
    }
}

// The shipped plant marks its pictures "e": 1 with an empty "u"; the other accepted spellings of
// an embedded picture must draw the same pictures rather than look for files named after them.
TEST(embedded_images_test, embedded_pictures_draw_however_the_asset_marks_them)
{
    FakeClock clock;
    LottiePlayer shipped(clock);
    shipped.load(plantDocument("peace-lily"));
    ASSERT_TRUE(shipped.isReady());
    shipped.goToAndStop(100);
    const QImage expected = shipped.render(QSize(120, 120));
    ASSERT_FALSE(expected.isNull());

    struct Case {
        const char* name;
        std::function<void(core::Json&)> mark;
    };
    const Case cases[] = {
        {"no \"e\", empty \"u\"", [](core::Json& asset) { asset.erase("e"); }},
        {"\"e\" 0, no \"u\"",
         [](core::Json& asset) {
             asset["e"] = 0;
             asset.erase("u");
         }},
        {"\"e\" 1 beside a folder", [](core::Json& asset) { asset["u"] = "/nonexistent/"; }},
    };
    for (const Case& c : cases) {
        core::Json document = plantDocument("peace-lily")->json();
        for (core::Json& asset : document["assets"])
            c.mark(asset);
        LottiePlayer player(clock);
        player.load(std::make_shared<const core::AnimationText>(document));
        ASSERT_TRUE(player.isReady()) << c.name;
        player.goToAndStop(100);
        EXPECT_TRUE(player.render(QSize(120, 120)) == expected) << c.name;
    }
}

}  // namespace
}  // namespace budtick::face
