#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace budtick::core {

/// Why something failed, in words fit for the developer log ("cannot open state.sqlite3: …").
struct Error {
    std::string message;
};

/// A value or the error that stopped it: the one shape for fallible calls across the program.
///
///     Result<int> parsed = parseCount(text);
///     if (!parsed)
///         log::warning(log::CORE, parsed.error().message);
///     else
///         use(*parsed);
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)  // NOLINT(google-explicit-constructor): a value converts on return
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)  // NOLINT(google-explicit-constructor): so does an error
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] T& value() &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    [[nodiscard]] const T& value() const&
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    [[nodiscard]] T&& value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    [[nodiscard]] const Error& error() const
    {
        assert(!ok());
        return std::get<1>(m_state);
    }

private:
    std::variant<T, Error> m_state;
};

/// Success without a value, or an error.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)  // NOLINT(google-explicit-constructor)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    [[nodiscard]] bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const Error& error() const
    {
        assert(m_failed);
        return m_error;
    }

private:
    Error m_error;
    bool m_failed = false;
};

}  // namespace budtick::core
