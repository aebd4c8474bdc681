#include "json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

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
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, ePos)) {
        if (c != '.')
            digits += c;
    }
    const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

    // ECMAScript's Number::toString: k digits, decimal point position n.
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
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
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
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
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0x0f];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJsonText(std::string& out, const nlohmann::ordered_json& value)
{
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        out += "null";
        break;
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Type::number_integer:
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
    case Type::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            appendJsonText(out, element);
        }
        out += ']';
        break;
    }
    case Type::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            appendJsonString(out, key);
            out += ':';
            appendJsonText(out, member);
        }
        out += '}';
        break;
    }
    case Type::binary:
        out += "null";
        break;
    }
}

std::string toJsonText(const nlohmann::ordered_json& value)
{
    std::string out;
    appendJsonText(out, value);
    return out;
}

}  // namespace budtick::core
