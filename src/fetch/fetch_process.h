#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/result.h"
#include "fetch/frames.h"

namespace budtick::fetch {

// The program makes its few https requests (update checks and downloads, usage events) through
// a short-lived helper, budtick-fetch, started for each request: libcurl and the libraries it
// brings (TLS, Kerberos, LDAP, SSH…) then never load into the timer, and a crash while parsing a
// server's answer ends the helper, not the timer. The helper dies with the program.

inline constexpr std::string_view HELPER_NAME = "budtick-fetch";

/// The helper that belongs to the running program, found from its executable's folder only
/// (never from the environment): `<folder>/budtick-fetch` in the build tree, else
/// `<folder>/../libexec/budtick/budtick-fetch` where it is installed.
[[nodiscard]] core::Result<std::filesystem::path> bundledHelper();

/// What the answer does as it arrives, on the calling thread.
struct AnswerEvents {
    std::function<void(const Head& head)> head;  // once, before the first part
    std::function<void(std::string_view part)> part;
    std::function<void(const Progress& progress)> progress;  // a GET's, after the parts it counts
};

/// Lets another thread give up the fetches made with it: `cancel()` ends a running helper at
/// once, the fetch returns an error, and later fetches with it fail before they start. For a
/// program that quits while a server keeps a request waiting.
class Cancellation {
public:
    void cancel();
    [[nodiscard]] bool cancelled() const;

private:
    friend class Child;
    [[nodiscard]] bool attach(int pid);  // false when already cancelled
    void detach();

    mutable std::mutex m_mutex;
    int m_pid = 0;  // the running helper, until it is reaped
    bool m_cancelled = false;
};

/// How the helper's answer ended, as `readAnswer` read it.
enum class AnswerEnd {
    Status,  // a head, any parts, then Done: the answer is complete
    Failed,  // the helper said why no answer came (curl's reason)
    Malformed,  // frames out of order: a second head, a part or the end before the head, a request's frame
    Unreadable,  // not frames at all, or the stream broke inside one, or the deadline passed
    Closed,  // the stream ended between frames, before Done or Failed: the helper ended early
};

struct Answer {
    AnswerEnd end = AnswerEnd::Closed;
    long status = 0;  // Status: the head's
    std::string message;  // Failed: the helper's reason; Malformed, Unreadable: what was wrong
};

/// Reads the helper's answer from `fd` up to its end, handing the head, each part and each
/// progress report to `events` as they come: the head at most once, and always before the rest.
/// With `maxBytes`, a body that grows past it ends the answer as malformed.
[[nodiscard]] Answer readAnswer(int fd, const Deadline& deadline, const AnswerEvents& events,
                                std::uint64_t maxBytes = 0);

/// Runs `request` in the helper at `helper` (empty: `bundledHelper()`) and blocks until the
/// helper has answered and ended: run it off the window's thread. The answer's status, or why
/// none came: curl's reason as curl gave it, or what became of the helper (missing, killed,
/// silent past the request's time limit, given up through `cancellation`, or sending more than
/// the request's `maxBytes`). No helper is left running or unreaped on return.
[[nodiscard]] core::Result<long> fetch(const std::filesystem::path& helper, const Request& request,
                                       const AnswerEvents& events = {}, Cancellation* cancellation = nullptr);

}  // namespace budtick::fetch
