#pragma once

#include <exception>
#include <memory>
#include <utility>

enum class LoadStatus { Loading, Data, Error };

// The three-way state of an asynchronous value. Loading and error still carry the last value the
// state ever held, if any. Values are shared and immutable, so a 150,000-item list is never copied.
template <typename T>
class LoadState {
public:
    using Value = std::shared_ptr<const T>;

    static LoadState loading(Value kept = nullptr) { return LoadState(LoadStatus::Loading, std::move(kept), nullptr); }
    static LoadState data(Value value) { return LoadState(LoadStatus::Data, std::move(value), nullptr); }
    static LoadState data(T value) { return data(std::make_shared<const T>(std::move(value))); }
    static LoadState failure(std::exception_ptr error, Value kept = nullptr)
    {
        return LoadState(LoadStatus::Error, std::move(kept), std::move(error));
    }

    LoadState() = default;

    LoadStatus status() const { return m_status; }
    bool isLoading() const { return m_status == LoadStatus::Loading; }
    bool isData() const { return m_status == LoadStatus::Data; }
    bool hasError() const { return m_status == LoadStatus::Error; }
    bool hasValue() const { return bool(m_value); }
    // The current or kept value; null when the state never held one.
    const Value &valuePtr() const { return m_value; }
    const T &value() const { return *m_value; }
    const std::exception_ptr &error() const { return m_error; }

private:
    LoadState(LoadStatus status, Value value, std::exception_ptr error)
        : m_status(status), m_value(std::move(value)), m_error(std::move(error))
    {
    }

    LoadStatus m_status = LoadStatus::Loading;
    Value m_value;
    std::exception_ptr m_error;
};
