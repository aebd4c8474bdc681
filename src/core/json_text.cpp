/*
 * Writes JSON values as compact text, with numbers and strings formatted as JavaScript's
 * JSON.stringify does. appendJsonText walks the value with its own stack and sends scalars to
 * appendScalar, which relies on formatNumber and appendJsonString; toJsonText and toJsonString
 * wrap the append functions to return a new string. Text written earlier can sit in a document as
 * a binary value with its own subtype, which appendScalar copies out as it stands.
 */
#include "json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

namespace budtick::core {

std::string formatNumber(double value)
{
    if (!std::isfinite(value))
        return "null";  // what JSON.stringify writes for NaN and the infinities
    if (value == 0)
        return "0";  // also for -0

    // Shortest round-trip digits in scientific form, e.g. "1.1368683772161603e-13".
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, ePos)) {
        if (c != '.')
            digits += c;
    }
    // atoi copes with the sign and leading zero that to_chars writes, as in e-07 or e+02.
    const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

    // ECMAScript's Number::toString: k digits, decimal point position n.
    const int k = static_cast<int>(digits.size());
    // 1500 is 1.5e+03, so the digits are 15, k is 2 and n is 4.
    const int n = exponent + 1;
    std::string out = value < 0 ? "-" : "";
    // Whole numbers below 1e21 are padded with zeros, 15 to 1500; 1e21 itself has n = 22 and gets
    // an exponent.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12.5 has digits 125 and n = 2.
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00015 has digits 15 and n = -3, so three zeros follow the point. 1e-7 has n = -6 and
        // gets an exponent instead.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Characters that need no escape go in by runs: the plant documents hold long Base64 texts.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass unchanged, so UTF-8 stays as it is and is not checked here.
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        // The pending run must go out before the escape to keep the order; the next run starts
        // after this byte.
        out.append(text, run, i - run);
        run = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        }
    }
    out.append(text, run, text.size() - run);
    out += '"';
}

namespace {

// Apart from the subtypes of the reader's markers for unreadable values.
constexpr std::uint8_t PRE_WRITTEN_SUBTYPE = 0x4A;

void appendScalar(std::string& out, const nlohmann::ordered_json& value)
{
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Type::number_integer:
        // Integers go through double, as numbers do in JavaScript: 9007199254740993 is written as
        // 9007199254740992.
        out += formatNumber(static_cast<double>(value.get<std::int64_t>()));
        break;
    case Type::number_unsigned:
        out += formatNumber(static_cast<double>(value.get<std::uint64_t>()));
        break;
    case Type::number_float:
        out += formatNumber(value.get<double>());
        break;
    case Type::string:
        appendJsonString(out, value.get_ref<const std::string&>());
        break;
    case Type::binary:
        if (const auto& bytes = value.get_binary(); bytes.has_subtype() && bytes.subtype() == PRE_WRITTEN_SUBTYPE) {
            out.append(bytes.begin(), bytes.end());
            break;
        }
        // Other binary values, the reader's markers among them, have no JSON form.
        out += "null";
        break;
    // appendJsonText handles arrays and objects itself; their cases only complete the switch.
    case Type::null:
    case Type::discarded:
    case Type::array:
    case Type::object:
        out += "null";
        break;
    }
}

}  // namespace

void appendJsonText(std::string& out, const nlohmann::ordered_json& value)
{
    // Without recursion: a document of any depth is written without exhausting the stack.
    struct Open {
        const nlohmann::ordered_json* container;
        nlohmann::ordered_json::const_iterator next;
    };
    std::vector<Open> open;
    const nlohmann::ordered_json* current = &value;
    for (;;) {
        // `current` is a value still to be written; null means go on with the innermost open
        // container.
        if (current) {
            if (current->is_structured()) {
                out += current->is_object() ? '{' : '[';
                open.push_back({current, current->cbegin()});
            } else {
                appendScalar(out, *current);
            }
            current = nullptr;
        }
        if (open.empty())
            return;
        Open& top = open.back();
        if (top.next == top.container->cend()) {
            out += top.container->is_object() ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (top.next != top.container->cbegin())
            out += ',';
        if (top.container->is_object()) {
            appendJsonString(out, top.next.key());
            out += ':';
        }
        current = &*top.next;
        // Advanced before the child is written, because pushing the child may move the stack and
        // leave `top` dangling.
        ++top.next;
    }
}

nlohmann::ordered_json preWrittenJson(const nlohmann::ordered_json& value) { return preWrittenText(toJsonText(value)); }

// The text is not checked and goes into the output verbatim, so it must be one complete JSON
// value.
nlohmann::ordered_json preWrittenText(std::string_view text)
{
    return nlohmann::ordered_json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), PRE_WRITTEN_SUBTYPE);
}

std::string toJsonString(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

std::string toJsonText(const nlohmann::ordered_json& value)
{
    std::string out;
    appendJsonText(out, value);
    return out;
}

}  // namespace budtick::core
