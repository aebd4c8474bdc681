/*
 * Parses JSON text into an ordered_json value with a stack of its own, and finds the markers left
 * for values that could not be held. readJsonText runs one Reader over the text: run() reads a
 * value, hands it to the innermost open container and closes what ends there, while the read
 * functions share one position that only moves forward. Syntax errors travel as an exception that
 * readJsonText turns into an Error. Markers are binary values told apart by subtype, which
 * unreadableValue recognises and findUnreadable searches for.
 */
#include "json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_text.h"
#include "utf8.h"

namespace budtick::core {

using Json = nlohmann::ordered_json;

namespace {

// Stands for a failed read inside the reader; turned into the Error at its edge.
struct SyntaxError {
    std::string what;
    // Byte offset where the reader stood when it gave up. It can lie just past the offending
    // character, as readEscape and readHex4 step over a character before judging it.
    std::size_t at;
};

// Good for one text: the position and the stacks are not reset, so run() is called once per
// object. The text is only viewed and must outlive the reader.
class Reader {
public:
    Reader(std::string_view text, int maxDepth)
        : m_text(text)
        , m_maxDepth(maxDepth)
    {
    }

    Json run();

private:
    // An open container that is being built.
    struct Frame {
        Json value;
        std::string key;  // the member whose value comes next (objects only)
    };

    [[noreturn]] void fail(std::string what) const { throw SyntaxError{std::move(what), m_pos}; }
    [[nodiscard]] bool atEnd() const { return m_pos >= m_text.size(); }
    // The end of the text reads as '\0', which starts no JSON token, so callers can compare
    // without a bounds check. readScalar asks atEnd() to tell the end from a real NUL byte.
    [[nodiscard]] char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    void skipSpace();
    void expect(char c);
    [[nodiscard]] std::size_t depth() const { return m_frames.size() + m_skipped.size(); }
    [[nodiscard]] bool inObject() const;

    void openContainer(char bracket);
    [[nodiscard]] bool closeContainer(std::optional<Json>& value);
    void readKey();
    [[nodiscard]] Json readScalar();
    [[nodiscard]] std::string readString();
    void readEscape(std::string& out);
    void readRawCharacter(std::string& out);
    [[nodiscard]] unsigned readHex4();
    [[nodiscard]] Json readNumber();
    void readLiteral(std::string_view literal);

    std::string_view m_text;
    // Never beyond m_text.size(); substr() and the subtraction in readHex4 rely on that.
    std::size_t m_pos = 0;
    int m_maxDepth;
    std::vector<Frame> m_frames;
    // Containers opened past the depth limit: only their brackets are kept, to check the syntax
    // and to find where the whole too-deep value ends.
    std::string m_skipped;
    // Runs parallel to m_frames, one bracket per frame; both are pushed and popped together.
    std::vector<char> m_frameBrackets;
};

void Reader::skipSpace()
{
    while (!atEnd()) {
        const char c = m_text[m_pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_pos;
    }
}

void Reader::expect(char c)
{
    skipSpace();
    if (peek() != c)
        fail(std::string("expected '") + c + "'");
    ++m_pos;
}

bool Reader::inObject() const
{
    // Skipped containers lie inside the kept ones, so the innermost bracket is here if there is
    // one.
    if (!m_skipped.empty())
        return m_skipped.back() == '{';
    return !m_frameBrackets.empty() && m_frameBrackets.back() == '{';
}

void Reader::openContainer(char bracket)
{
    ++m_pos;
    // The limit counts containers already open: with a maxDepth of 2, the third bracket of [[[1]]]
    // finds depth() at 2 and is only noted in m_skipped.
    if (!m_skipped.empty() || static_cast<int>(depth()) >= m_maxDepth) {
        m_skipped += bracket;
        return;
    }
    m_frames.push_back(Frame{bracket == '{' ? Json::object() : Json::array(), {}});
    m_frameBrackets.push_back(bracket);
}

// Closes the innermost container; `value` receives it when it is a value to keep.
bool Reader::closeContainer(std::optional<Json>& value)
{
    // Only the bracket that matches the innermost container closes it; for [1} this returns false
    // and run() reports the error.
    const char close = inObject() ? '}' : ']';
    if (peek() != close)
        return false;
    ++m_pos;
    if (!m_skipped.empty()) {
        m_skipped.pop_back();
        // The outermost skipped container yields one marker for the whole too-deep value. Those
        // inside it leave `value` empty, as they have no kept parent to go to.
        if (m_skipped.empty())
            value = unreadableMarker(UnreadableValue::TooDeep);
        else
            value.reset();
        return true;
    }
    value = std::move(m_frames.back().value);
    m_frames.pop_back();
    m_frameBrackets.pop_back();
    return true;
}

void Reader::readKey()
{
    skipSpace();
    if (peek() != '"')
        fail("expected a member name");
    std::string key = readString();
    expect(':');
    // Inside a skipped container the name is checked for syntax and dropped. The top frame then
    // belongs to a container further out, whose own pending name must survive for the marker.
    if (m_skipped.empty())
        m_frames.back().key = std::move(key);
}

// For {"a":[1]}: the object opens and readKey stores a; the array opens and takes 1; its bracket
// turns the array into `value`, which goes in under a; the brace does the same for the object,
// depth() is 0 and it becomes the root.
Json Reader::run()
{
    std::optional<Json> root;
    for (;;) {
        // A value is expected here.
        skipSpace();
        const char c = peek();
        std::optional<Json> value;
        if (c == '{' || c == '[') {
            openContainer(c);
            skipSpace();
            // An empty container is complete at once. A closing bracket is looked for here only
            // before the first element, so trailing commas fail: [1,] in readScalar, {"a":1,} in
            // readKey.
            if (!closeContainer(value)) {
                if (c == '{')
                    readKey();
                continue;
            }
        } else {
            value = readScalar();
            if (!m_skipped.empty())
                value.reset();
        }

        // The value is complete: hand it to its container, then close what ends here.
        for (;;) {
            // Nothing is open, so this is the whole document. `value` is set here, since it is
            // empty only while a skipped container is still open.
            if (depth() == 0) {
                root = std::move(value);
                break;
            }
            if (m_skipped.empty()) {
                Frame& frame = m_frames.back();
                if (m_frameBrackets.back() == '{')
                    frame.value[frame.key] = std::move(*value);  // a repeated name: the last value wins
                else
                    frame.value.push_back(std::move(*value));
            }
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                if (inObject())
                    readKey();
                break;
            }
            // On success `value` is the container just closed, and the next round gives it to its
            // own parent, so a run of closing brackets unwinds in this loop.
            if (!closeContainer(value))
                fail(inObject() ? "expected ',' or '}'" : "expected ',' or ']'");
        }
        if (root)
            break;
    }
    skipSpace();
    if (!atEnd())
        fail("text after the value");
    return std::move(*root);
}

Json Reader::readScalar()
{
    switch (peek()) {
    case '"':
        return readString();
    case 't':
        readLiteral("true");
        return true;
    case 'f':
        readLiteral("false");
        return false;
    case 'n':
        readLiteral("null");
        return nullptr;
    default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
            return readNumber();
        fail(atEnd() ? "unexpected end" : "unexpected character");
    }
}

void Reader::readLiteral(std::string_view literal)
{
    // Only the literal itself is compared; in truex the x fails afterwards, where a comma, a
    // bracket or the end is expected.
    if (m_text.substr(m_pos, literal.size()) != literal)
        fail("unexpected character");
    m_pos += literal.size();
}

// Called with the position on the opening mark; leaves it past the closing one. Serves member
// names and string values alike.
std::string Reader::readString()
{
    ++m_pos;  // the opening quotation mark
    std::string out;
    for (;;) {
        if (atEnd())
            fail("unterminated string");
        const auto c = static_cast<unsigned char>(m_text[m_pos]);
        if (c == '"') {
            ++m_pos;
            return out;
        }
        if (c == '\\') {
            ++m_pos;
            readEscape(out);
        } else if (c < 0x20) {
            fail("control character in a string");
        } else if (c < 0x80) {
            // A run of plain ASCII goes in at once: the plant documents hold long Base64 texts.
            std::size_t end = m_pos + 1;
            while (end < m_text.size()) {
                const auto next = static_cast<unsigned char>(m_text[end]);
                if (next == '"' || next == '\\' || next < 0x20 || next >= 0x80)
                    break;
                ++end;
            }
            out.append(m_text.substr(m_pos, end - m_pos));
            m_pos = end;
        } else {
            readRawCharacter(out);
        }
    }
}

// Reads four digits of either case, most significant first: 00e9 gives 0xe9.
unsigned Reader::readHex4()
{
    if (m_text.size() - m_pos < 4)
        fail("short \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = m_text[m_pos++];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            fail("invalid \\u escape");
    }
    return value;
}

void Reader::readEscape(std::string& out)
{
    if (atEnd())
        fail("unterminated string");
    const char c = m_text[m_pos++];
    switch (c) {
    case '"':
    case '\\':
    case '/':
        out += c;
        return;
    case 'b':
        out += '\b';
        return;
    case 'f':
        out += '\f';
        return;
    case 'n':
        out += '\n';
        return;
    case 'r':
        out += '\r';
        return;
    case 't':
        out += '\t';
        return;
    case 'u':
        break;
    default:
        fail("invalid escape");
    }
    unsigned cp = readHex4();
    if (cp >= 0xdc00 && cp <= 0xdfff)
        fail("lone low surrogate");
    if (cp >= 0xd800 && cp <= 0xdbff) {
        // Text is held as UTF-8, which has no room for half a pair.
        if (m_text.substr(m_pos, 2) != "\\u")
            fail("lone high surrogate");
        m_pos += 2;
        const unsigned low = readHex4();
        if (low < 0xdc00 || low > 0xdfff)
            fail("lone high surrogate");
        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
    }
    appendUtf8(out, cp);
}

// One multi-byte UTF-8 sequence, copied when it is well formed (RFC 3629: no overlong forms,
// no surrogates, nothing past U+10FFFF).
void Reader::readRawCharacter(std::string& out)
{
    const auto character = firstCodePoint(m_text.substr(m_pos));
    if (!character)
        fail("invalid UTF-8");
    out.append(m_text.substr(m_pos, character->second));
    m_pos += character->second;
}

// Checks the JSON grammar by hand before converting, because from_chars is laxer and would also
// take 01 or 1. as numbers.
Json Reader::readNumber()
{
    const std::size_t start = m_pos;
    const auto digits = [this] {
        const std::size_t from = m_pos;
        while (!atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
            ++m_pos;
        return m_pos - from;
    };
    if (peek() == '-')
        ++m_pos;
    const std::size_t intStart = m_pos;
    const std::size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == '0'))
        fail("invalid number");
    bool integral = true;
    if (peek() == '.') {
        ++m_pos;
        integral = false;
        if (digits() == 0)
            fail("invalid number");
    }
    // Where the exponent's sign or first digit stands, kept for the range decision at the end;
    // npos means there is none.
    std::size_t exponentStart = std::string_view::npos;
    if (peek() == 'e' || peek() == 'E') {
        ++m_pos;
        integral = false;
        exponentStart = m_pos;
        if (peek() == '+' || peek() == '-')
            ++m_pos;
        if (digits() == 0)
            fail("invalid number");
    }
    const char* first = m_text.data() + start;
    const char* last = m_text.data() + m_pos;

    // Whole numbers stay integers where they fit, as nlohmann-json's own parser keeps them.
    if (integral) {
        std::int64_t whole = 0;
        // Signed comes first, then unsigned for 2^63 up to 2^64 - 1. -9223372036854775809 fits
        // neither, as the unsigned parse rejects a minus sign, and goes on to become a double.
        if (std::from_chars(first, last, whole).ec == std::errc{})
            return whole;
        std::uint64_t positive = 0;
        if (std::from_chars(first, last, positive).ec == std::errc{})
            return positive;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc{} && end == last)
        return value;
    if (ec != std::errc::result_out_of_range)
        fail("invalid number");

    // Out of range either way: too large is a value the program cannot hold; too small reads as
    // zero, as JavaScript reads it. The decimal magnitude tells which.
    std::int64_t magnitude = 0;
    // `magnitude` is the power of ten just above the number: 1e999 gives 1 + 999 = 1000 and a
    // marker, 0.001e-400 gives -2 - 400 = -402 and zero. Its sign is enough, as the range of a
    // double reaches hundreds of powers of ten either way.
    std::size_t i = intStart;
    if (m_text[i] != '0') {
        magnitude = static_cast<std::int64_t>(intDigits);
    } else {
        // A plain zero converts without a range error, so a zero integer part here has a fraction
        // after it and the point can be stepped over unchecked.
        i += 2;  // "0."
        while (i < m_text.size() && m_text[i] == '0') {
            --magnitude;
            ++i;
        }
    }
    if (exponentStart != std::string_view::npos) {
        std::size_t e = exponentStart;
        const bool negative = m_text[e] == '-';
        if (m_text[e] == '+' || m_text[e] == '-')
            ++e;
        std::int64_t exponent = 0;
        // The cap keeps an exponent of any length from overflowing.
        for (; e < m_pos; ++e)
            exponent = std::min<std::int64_t>(exponent * 10 + (m_text[e] - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    if (magnitude > 0)
        return unreadableMarker(UnreadableValue::NumberOutOfRange);
    return *first == '-' ? -0.0 : 0.0;
}

}  // namespace

Result<Json> readJsonText(std::string_view text, int maxDepth)
{
    try {
        return Reader(text, maxDepth).run();
    } catch (const SyntaxError& error) {
        return Error{error.what + " at byte " + std::to_string(error.at)};
    }
}

Json unreadableMarker(UnreadableValue kind)
{
    // A binary value: no stored document holds one, and it is none of the types a reader checks.
    return Json::binary({}, static_cast<std::uint8_t>(kind));
}

// Needs both the binary type and a known subtype, so other binary values, such as the text made by
// preWrittenText, do not pass for markers.
std::optional<UnreadableValue> unreadableValue(const Json& value)
{
    if (!value.is_binary() || !value.get_binary().has_subtype())
        return std::nullopt;
    switch (value.get_binary().subtype()) {
    case static_cast<std::uint8_t>(UnreadableValue::NumberOutOfRange):
        return UnreadableValue::NumberOutOfRange;
    case static_cast<std::uint8_t>(UnreadableValue::TooDeep):
        return UnreadableValue::TooDeep;
    default:
        return std::nullopt;
    }
}

// Walks depth first in member order, so the marker that comes first is the one reported. For
// {"a":[1,1e999]} the place is ."a"[1].
std::optional<UnreadablePlace> findUnreadable(const Json& value)
{
    if (const auto kind = unreadableValue(value))
        return UnreadablePlace{"", *kind};
    struct Step {
        const Json* container;
        Json::const_iterator it;
        std::size_t index;
    };
    std::vector<Step> path;
    if (value.is_structured())
        path.push_back({&value, value.cbegin(), 0});
    while (!path.empty()) {
        Step& step = path.back();
        // A finished container is popped, and only now does its parent step past it.
        if (step.it == step.container->cend()) {
            path.pop_back();
            if (!path.empty()) {
                ++path.back().it;
                ++path.back().index;
            }
            continue;
        }
        const Json& element = *step.it;
        if (const auto kind = unreadableValue(element)) {
            // A place hundreds of levels down is named by its first and last steps, so that the
            // log line stays readable.
            constexpr std::size_t shownSteps = 8;
            std::string where;
            for (std::size_t i = 0; i < path.size(); ++i) {
                // With 20 steps the first 8 are written, then a note of 4 levels, and the loop
                // resumes at step 12. Up to 16 steps are shown in full.
                if (path.size() > 2 * shownSteps && i == shownSteps) {
                    where += "…(" + std::to_string(path.size() - 2 * shownSteps) + " levels)…";
                    i = path.size() - shownSteps;
                }
                const Step& s = path[i];
                if (s.container->is_object()) {
                    where += '.';
                    appendJsonString(where, s.it.key());
                } else {
                    where += '[' + std::to_string(s.index) + ']';
                }
            }
            return UnreadablePlace{std::move(where), *kind};
        }
        if (element.is_structured()) {
            // The parent's iterator keeps naming `element` until the walk below it is done.
            path.push_back({&element, element.cbegin(), 0});
            // push_back may have moved the stack's storage, so `step` must not be used after it.
            continue;
        }
        ++step.it;
        ++step.index;
    }
    return std::nullopt;
}

std::string describe(UnreadableValue kind)
{
    switch (kind) {
    case UnreadableValue::NumberOutOfRange:
        return "holds a number out of range";
    case UnreadableValue::TooDeep:
        return "is nested more than " + std::to_string(MAX_STORED_JSON_DEPTH) + " levels deep";
    }
    return "cannot be read";
}

}  // namespace budtick::core
