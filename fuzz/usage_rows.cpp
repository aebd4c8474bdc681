// The usage-event queue as a run finds it in state.sqlite3, on its way out: the queue loads the
// stored rows (dropping damaged ones and those past its bound) and the stored anonymous id
// (replacing a damaged one), an event is captured with that id as the client captures it, and
// the rows the queue claims are put into the batch that would be posted.
//
// The input is split at NUL bytes into fields: the queue's bound (a decimal number; anything
// else means the program's bound), the stored anonymous id, then the uuid and body of each stored
// row ("16\0<id>\0<uuid>\0<body>\0<uuid>\0<body>…"). A field that is missing is not stored.
//
// Checked: the anonymous id is a lower-case UUID, the stored one when that was one, and is what
// the database keeps; the captured event reads back as a JSON object naming it; and the batch is
// JSON (valid UTF-8 included) that reads back as the token and the claimed events, each an object,
// no more of them than the bound.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "core/json_reader.h"
#include "core/json_text.h"
#include "core/uuid.h"
#include "quiet_log.h"
#include "storage/database.h"
#include "storage/event_queue.h"
#include "usage/payload.h"
#include "usage/usage_client.h"

namespace {

using namespace budtick;
using Json = nlohmann::ordered_json;

constexpr std::string_view TOKEN = "phc_fuzz";
constexpr std::int64_t NOW_MS = 1'700'000'000'000;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// One database for the whole run, in a folder of its own that goes with the process; the rows
// are laid anew for every input through a connection of our own, as an earlier run left them.
struct Scratch {
    std::filesystem::path folder;
    std::filesystem::path file;
    std::optional<storage::Database> writer;

    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "budtick-usage-rows-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            fail("cannot make a scratch folder");
        folder = pattern;
        file = folder / storage::STATE_DATABASE_FILE;
        core::Result<storage::Database> db = storage::Database::open(file, {});
        if (!db)
            fail("cannot open the scratch database: " + db.error().message);
        writer.emplace(std::move(*db));
    }
    ~Scratch()
    {
        writer.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    void run(const char* sql, const std::vector<std::string_view>& texts)
    {
        core::Result<storage::Statement> statement = writer->prepare(sql);
        if (!statement)
            fail(statement.error().message);
        for (std::size_t i = 0; i < texts.size(); ++i)
            statement->bind(static_cast<int>(i) + 1, texts[i]);
        if (const core::Result<void> done = statement->run(); !done)
            fail(done.error().message);
    }
};

std::vector<std::string_view> fields(std::string_view input)
{
    std::vector<std::string_view> result;
    if (input.empty())
        return result;
    for (;;) {
        const std::size_t end = input.find('\0');
        result.push_back(input.substr(0, end));
        if (end == std::string_view::npos)
            return result;
        input.remove_prefix(end + 1);
    }
}

std::size_t boundFrom(std::string_view text)
{
    std::size_t bound = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || bound > storage::EventQueue::DEFAULT_CAPACITY)
            return storage::EventQueue::DEFAULT_CAPACITY;
        bound = bound * 10 + static_cast<std::size_t>(c - '0');
    }
    return text.empty() || bound == 0 || bound > storage::EventQueue::DEFAULT_CAPACITY
        ? storage::EventQueue::DEFAULT_CAPACITY
        : bound;
}

// A UUID as this program writes one: lower-case hex, dashes at 8, 13, 18 and 23.
bool lowerCaseUuid(std::string_view id)
{
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = id[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    budtick::fuzzing::quietLog();
    static Scratch scratch;

    const std::vector<std::string_view> input = fields(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::size_t bound = input.empty() ? storage::EventQueue::DEFAULT_CAPACITY : boundFrom(input[0]);
    const std::optional<std::string_view> storedId = input.size() > 1 ? std::optional(input[1]) : std::nullopt;
    const core::Result<void> laid = scratch.writer->transaction([&]() -> core::Result<void> {
        if (core::Result<void> emptied = scratch.writer->exec("DELETE FROM usage_events; DELETE FROM usage_identity;");
            !emptied)
            return emptied;
        if (storedId)
            scratch.run("INSERT INTO usage_identity(key, value) VALUES('distinct_id', ?1);", {*storedId});
        for (std::size_t i = 2; i < input.size(); i += 2) {
            const std::string_view body = i + 1 < input.size() ? input[i + 1] : std::string_view();
            scratch.run("INSERT OR IGNORE INTO usage_events(uuid, body) VALUES(?1, ?2);", {input[i], body});
        }
        return {};
    });
    if (!laid)
        fail("cannot lay the rows: " + laid.error().message);

    core::Result<std::unique_ptr<storage::EventQueue>> opened = storage::EventQueue::open(scratch.file, bound);
    if (!opened)
        fail("the queue does not open: " + opened.error().message);
    storage::EventQueue& queue = **opened;

    const std::string id = queue.anonymousId();
    if (!lowerCaseUuid(id))
        fail("the anonymous id is no UUID: " + id);
    if (storedId && lowerCaseUuid(*storedId) && id != *storedId)
        fail("a well-formed stored anonymous id was replaced by " + id);
    std::string kept;
    {
        core::Result<storage::Statement> select =
            scratch.writer->prepare("SELECT value FROM usage_identity WHERE key = 'distinct_id';");
        if (!select || !select->run([&kept](const storage::Statement& row) { kept = row.text(0); }))
            fail("cannot read the stored anonymous id");
    }
    if (kept != id)
        fail("the database keeps \"" + kept + "\", not the anonymous id " + id);

    // Captured as the client captures: the record is stamped with the id and queued as text.
    const std::string uuid = core::randomUuid();
    const Json record =
        usage::eventRecord("timer-started", Json{{"duration", 1500}, {"type", "focus"}}, id, NOW_MS, uuid);
    const std::string recordText = core::toJsonText(record);
    core::Result<Json> recordRead = core::readJsonText(recordText);
    if (!recordRead || !recordRead->is_object() || (*recordRead)["properties"]["distinct_id"] != id)
        fail("a captured event does not read back naming its id: " + recordText);
    (void)queue.push({uuid, recordText});

    const core::Result<std::vector<storage::QueuedEvent>> claimed =
        queue.claim(usage::ClientOptions{}.batchSize, NOW_MS);
    if (!claimed)
        fail("the queue claims nothing: " + claimed.error().message);
    if (claimed->size() > bound)
        fail("more events claimed than the queue's bound");
    std::vector<std::string> bodies;
    for (const storage::QueuedEvent& event : *claimed)
        bodies.push_back(event.body);
    const std::string batch = usage::batchBody(TOKEN, bodies, NOW_MS);

    // Two levels more than a stored row may hold, for the batch object and its list: every event
    // then reads inside the batch as it reads alone.
    core::Result<Json> read = core::readJsonText(batch, core::MAX_STORED_JSON_DEPTH + 2);
    if (!read)
        fail("the batch is no JSON (" + read.error().message + "): " + batch);
    if (!read->is_object() || !read->contains("batch") || !(*read)["batch"].is_array()
        || (*read)["batch"].size() != bodies.size() || (*read)["api_key"] != TOKEN)
        fail("the batch does not read back as the token and the claimed events: " + batch);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Json& event = (*read)["batch"][i];
        if (!event.is_object())
            fail("a queued event that is no JSON object went out: " + bodies[i]);
        const core::Result<Json> alone = core::readJsonText(bodies[i]);
        if (!alone || *alone != event)
            fail("a queued event reads differently inside the batch: " + bodies[i]);
    }
    return 0;
}
