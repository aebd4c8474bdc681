#include "face/lottie/kept_picture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <system_error>

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

namespace budtick::face {

namespace {

Q_LOGGING_CATEGORY(keptLog, "budtick.face.kept")

constexpr std::string_view MAGIC = "budtick kept picture 1\n";
// Larger than any face: a file claiming more is damaged.
constexpr int LARGEST_SIDE = 16384;
// More than a picture of a 4096 px face at its full size: not read at all.
constexpr qint64 LARGEST_FILE = qint64{64} << 20;
constexpr std::uint32_t LONGEST_STAMP = 256;

template <typename T> void put(QByteArray& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the file's fields in order; any read past its end fails the whole.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    template <typename T> bool get(T& value)
    {
        if (m_bytes.size() - m_at < static_cast<qsizetype>(sizeof value))
            return false;
        std::memcpy(&value, m_bytes.constData() + m_at, sizeof value);
        m_at += static_cast<qsizetype>(sizeof value);
        return true;
    }

    bool get(std::string& text, std::size_t length)
    {
        if (m_bytes.size() - m_at < static_cast<qsizetype>(length))
            return false;
        text.assign(m_bytes.constData() + m_at, length);
        m_at += static_cast<qsizetype>(length);
        return true;
    }

    [[nodiscard]] qsizetype left() const { return m_bytes.size() - m_at; }
    [[nodiscard]] const char* here() const { return m_bytes.constData() + m_at; }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

bool sideInRange(int side) { return side >= 1 && side <= LARGEST_SIDE; }

}  // namespace

std::uint64_t documentFingerprint(std::string_view text)
{
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    return hash ^ (static_cast<std::uint64_t>(text.size()) * 0x9E3779B97F4A7C15ULL);
}

KeptPicture::KeptPicture(std::filesystem::path file, std::string stamp)
    : m_file(std::move(file))
    , m_stamp(std::move(stamp))
{
}

std::optional<KeptFrame> KeptPicture::take(std::uint64_t document)
{
    if (m_taken)
        return std::nullopt;
    m_taken = true;
    std::optional<KeptFrame> frame = read();
    if (!frame)
        return std::nullopt;
    m_held = KeptFrame{frame->document, frame->timeline,         frame->stretchedFrame,
                       frame->pixels,   frame->devicePixelRatio, QImage()};
    if (frame->document != document)
        return std::nullopt;
    return frame;
}

std::optional<KeptFrame> KeptPicture::read() const
{
    QFile file(QString::fromStdString(m_file.string()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > LARGEST_FILE)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    Reader in(bytes);
    std::string magic;
    std::uint32_t stampLength = 0;
    std::string stamp;
    if (!in.get(magic, MAGIC.size()) || magic != MAGIC || !in.get(stampLength) || stampLength > LONGEST_STAMP
        || !in.get(stamp, stampLength) || stamp != m_stamp)
        return std::nullopt;
    KeptFrame frame;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t keptWidth = 0;
    std::int32_t keptHeight = 0;
    double ratio = 0;
    if (!in.get(frame.document) || !in.get(frame.timeline.frameRate) || !in.get(frame.timeline.totalFrames)
        || !in.get(frame.stretchedFrame) || !in.get(width) || !in.get(height) || !in.get(ratio) || !in.get(x)
        || !in.get(y) || !in.get(keptWidth) || !in.get(keptHeight))
        return std::nullopt;
    const bool sound = std::isfinite(frame.timeline.frameRate) && frame.timeline.frameRate > 0
        && std::isfinite(frame.timeline.totalFrames) && frame.timeline.totalFrames > 0 && frame.stretchedFrame >= 0
        && sideInRange(width) && sideInRange(height) && std::isfinite(ratio) && ratio > 0 && sideInRange(keptWidth)
        && sideInRange(keptHeight) && x >= 0 && y >= 0 && x <= width - keptWidth && y <= height - keptHeight
        && in.left() == static_cast<qsizetype>(keptWidth) * keptHeight * 4;
    if (!sound) {
        qCInfo(keptLog) << "passing over a damaged kept picture:" << file.fileName();
        return std::nullopt;
    }
    QImage picture(keptWidth, keptHeight, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return std::nullopt;
    const std::size_t rowBytes = static_cast<std::size_t>(keptWidth) * 4;
    for (int row = 0; row < keptHeight; ++row)
        std::memcpy(picture.scanLine(row), in.here() + static_cast<std::ptrdiff_t>(row) * keptWidth * 4, rowBytes);
    picture.setOffset(QPoint(x, y));
    picture.setDevicePixelRatio(ratio);
    frame.pixels = QSize(width, height);
    frame.devicePixelRatio = ratio;
    frame.picture = std::move(picture);
    return frame;
}

void KeptPicture::keep(const KeptFrame& frame)
{
    const QImage& picture = frame.picture;
    if (picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    if (m_held && m_held->document == frame.document
        && m_held->shows(frame.stretchedFrame, frame.pixels, frame.devicePixelRatio))
        return;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(MAGIC.size() + m_stamp.size() + 96)
                + static_cast<qsizetype>(picture.width()) * picture.height() * 4);
    out.append(MAGIC.data(), static_cast<qsizetype>(MAGIC.size()));
    put(out, static_cast<std::uint32_t>(m_stamp.size()));
    out.append(m_stamp.data(), static_cast<qsizetype>(m_stamp.size()));
    put(out, frame.document);
    put(out, frame.timeline.frameRate);
    put(out, frame.timeline.totalFrames);
    put(out, frame.stretchedFrame);
    put(out, static_cast<std::int32_t>(frame.pixels.width()));
    put(out, static_cast<std::int32_t>(frame.pixels.height()));
    put(out, static_cast<double>(frame.devicePixelRatio));
    put(out, static_cast<std::int32_t>(picture.offset().x()));
    put(out, static_cast<std::int32_t>(picture.offset().y()));
    put(out, static_cast<std::int32_t>(picture.width()));
    put(out, static_cast<std::int32_t>(picture.height()));
    const qsizetype rowBytes = static_cast<qsizetype>(picture.width()) * 4;
    for (int row = 0; row < picture.height(); ++row)
        out.append(reinterpret_cast<const char*>(picture.constScanLine(row)), rowBytes);

    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    QSaveFile file(QString::fromStdString(m_file.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        qCInfo(keptLog) << "cannot keep the plant's picture in" << file.fileName() << ":" << file.errorString();
        return;
    }
    m_held = frame;
    m_held->picture = QImage();
}

}  // namespace budtick::face
