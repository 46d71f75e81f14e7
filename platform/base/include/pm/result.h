#pragma once
// Result<T>: a value or an error message. Factories and parsers return it so
// that a half-built object never exists; the caller decides whether to go on.

#include <QString>

#include <optional>
#include <utility>

namespace pm {

struct Error {
    QString message;
};

// Both are [[nodiscard]]: the compiler warns about a call whose outcome is
// dropped; a caller that means to go on either way says so with (void).
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error.message)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }

    // The error text; empty when ok().
    const QString& error() const { return error_; }

private:
    std::optional<T> value_;
    QString error_;
};

// Result of an operation that has no value: ok, or an error message.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error.message)), failed_(true) {}
    static Status success() { return {}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return error_; }

private:
    QString error_;
    bool failed_ = false;
};

inline Error makeError(QString message) { return Error{std::move(message)}; }

}  // namespace pm
