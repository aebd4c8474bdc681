// The pipes between the program and its request helper, both ends: the input is read as the
// helper reads its request from its stdin, and as the program reads the helper's answer (with a
// deadline, as a request with a time limit has).
//
// A request that reads is written again and must read back the same. The answer's events come
// as promised: the head at most once and before any part, and a complete answer carries the
// head's status. A head that decodes encodes to a payload that decodes to the same head.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "fetch/fetch_process.h"
#include "fetch/frames.h"

namespace {

using namespace budtick::fetch;

constexpr std::uint64_t MAX_BYTES = 4096;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A file in memory holding `bytes`, read from its start: what the pipe would deliver, with its
// end where the writer closed it.
class MemoryFile {
public:
    MemoryFile()
        : m_fd(::memfd_create("helper_frames", MFD_CLOEXEC))
    {
        if (m_fd < 0)
            fail("memfd_create failed");
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the content with `bytes` and rewinds.
    void fill(std::string_view bytes)
    {
        if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0 || !writeAll(m_fd, bytes))
            fail("cannot write the input to memory");
        rewind();
    }
    // Replaces the content with what `write` writes to it, and rewinds.
    template <typename Write> void fillWith(Write&& write)
    {
        if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0 || !write(m_fd))
            fail("cannot write a request to memory");
        rewind();
    }
    void rewind()
    {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            fail("lseek failed");
    }
    [[nodiscard]] int fd() const { return m_fd; }

private:
    int m_fd;
};

bool sameRequest(const Request& a, const Request& b)
{
    return a.method == b.method && a.url == b.url && a.accept == b.accept && a.userAgent == b.userAgent
        && a.extraCaFile == b.extraCaFile && a.timeout == b.timeout && a.maxBytes == b.maxBytes && a.body == b.body;
}

void checkRequest(MemoryFile& file)
{
    file.rewind();
    const budtick::core::Result<Request> request = readRequest(file.fd());
    if (!request)
        return;
    MemoryFile again;
    again.fillWith([&request](int fd) { return static_cast<bool>(writeRequest(fd, *request)); });
    const budtick::core::Result<Request> reread = readRequest(again.fd());
    if (!reread)
        fail("a request that was read, written again, does not read back");
    if (!sameRequest(*request, *reread))
        fail("a request that was read, written again, reads back different");
}

void checkAnswer(MemoryFile& file)
{
    file.rewind();
    int heads = 0;
    long headStatus = 0;
    bool partBeforeHead = false;
    std::uint64_t received = 0;
    AnswerEvents events;
    events.head = [&](const Head& head) {
        ++heads;
        headStatus = head.status;
        const budtick::core::Result<Head> decoded = decodeHead(encodeHead(head));
        if (!decoded || decoded->status != head.status || decoded->contentLength != head.contentLength)
            fail("a head that was read does not encode to a payload that reads back the same");
    };
    events.part = [&](std::string_view part) {
        partBeforeHead = partBeforeHead || heads == 0;
        received += part.size();
    };
    events.progress = [&](const Progress&) { partBeforeHead = partBeforeHead || heads == 0; };
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    // A small limit, so that answers past it are met often.
    const Answer answer = readAnswer(file.fd(), deadline, events, MAX_BYTES);
    if (received > MAX_BYTES)
        fail("more than the limit was handed on");
    if (heads > 1)
        fail("the head was handed on more than once");
    if (partBeforeHead)
        fail("a part was handed on before the head");
    if (answer.end == AnswerEnd::Status && (heads != 1 || answer.status != headStatus))
        fail("a complete answer without the status of its head");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    file.fill(std::string_view(reinterpret_cast<const char*>(data), size));
    checkRequest(file);
    checkAnswer(file);
    return 0;
}
