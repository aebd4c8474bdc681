// The JSON reader and writer agree: whatever text the reader takes is written as text that the
// reader takes again and writes the same way. A value the reader could not hold (a number beyond a
// double, nesting past the limit) is written as null, so the written text holds no such value.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    if (!parsed)
        return 0;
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
