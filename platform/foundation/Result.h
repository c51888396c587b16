/*
 * Carries success or a failure message back to the caller as a return value. A function returns a
 * T directly or calls failure(); its caller tests ok() first and then reads either the value or
 * the message. status() drops the value and hands the outcome on to code that needs nothing else.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace fnd {

// Outcome of an operation that can fail: success, or a message saying what failed and why.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(); }
    static Status failure(std::string message) { return Status(std::move(message)); }

    bool ok() const { return !error.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& message() const
    {
        // The function returns a reference, so success needs an empty string that outlives the
        // call.
        static const std::string none;
        return error ? *error : none;
    }

private:
    Status() = default;
    explicit Status(std::string message) : error(std::move(message)) {}
    std::optional<std::string> error;
};

// A value, or the message of why there is none.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T v) : val(std::move(v)) {}
    static Result failure(std::string message) { return Result(Failed{std::move(message)}); }

    bool ok() const { return val.has_value(); }
    explicit operator bool() const { return ok(); }
    // Needs ok(): dereferencing an empty optional is undefined behaviour.
    T& value() { return *val; }
    const T& value() const { return *val; }
    T* operator->() { return &*val; }
    const T* operator->() const { return &*val; }
    T& operator*() { return *val; }
    const T& operator*() const { return *val; }
    const std::string& message() const { return error; }
    Status status() const { return ok() ? Status::success() : Status::failure(error); }

private:
    // A type of its own, so that a Result of std::string can tell a failure message from a value.
    struct Failed
    {
        std::string message;
    };
    explicit Result(Failed f) : error(std::move(f.message)) {}
    std::optional<T> val;
    std::string error;
};

} // namespace fnd
