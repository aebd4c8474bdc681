// The JSON reader and writer agree: whatever text the reader takes is written as text that the
// reader takes again and writes the same way. A value the reader could not hold (a number beyond a
// double, nesting past the limit) is written as null, so the written text holds no such value.
//
// nlohmann-json's own parser gives a second opinion on the reader: the two agree on what is JSON
// and, where the reader had to put in no marker, on the value read. (nlohmann-json also skips a
// leading byte-order mark, reads a NUL byte as the end of the text, and refuses a number beyond a
// double where the reader puts a marker.)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_reader.h"
#include "core/json_text.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& written, const std::string& detail)
{
    std::fprintf(stderr, "%s\n  written: %s\n  %s\n", what, written.c_str(), detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace budtick::core;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<nlohmann::ordered_json> parsed = readJsonText(text);
    std::optional<nlohmann::ordered_json> other;
    bool otherOverflows = false;
    try {
        other = nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::ordered_json::out_of_range& error) {
        otherOverflows = error.id == 406;  // "number overflow"
    } catch (const nlohmann::ordered_json::parse_error&) {
    }
    if (!parsed) {
        if (other && !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos)
            fail("the reader refuses what nlohmann-json reads", other->dump(), parsed.error().message);
        return 0;
    }
    if (!other && !otherOverflows)
        fail("the reader takes what nlohmann-json refuses", toJsonText(*parsed), "");
    if (other && !findUnreadable(*parsed) && *other != *parsed)
        fail("the reader and nlohmann-json read different values", toJsonText(*parsed),
             "nlohmann-json: " + other->dump());
    const std::string written = toJsonText(*parsed);
    const Result<nlohmann::ordered_json> reread = readJsonText(written);
    if (!reread)
        fail("the written text does not read back", written, reread.error().message);
    if (const auto place = findUnreadable(*reread))
        fail("the written text holds a value that cannot be read", written, place->path);
    const std::string rewritten = toJsonText(*reread);
    if (rewritten != written)
        fail("the written text is written differently once read back", written, "rewritten: " + rewritten);
    return 0;
}
