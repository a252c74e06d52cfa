#pragma once

#include <QString>

#include <exception>

// The sentence a screen shows for an error: an AppException's message, another exception's text.
QString errorText(const std::exception_ptr &error);

// The sentence of the program's own error kinds; `fallback` for any other error; empty without one.
QString appErrorText(const std::exception_ptr &error, const QString &fallback);

// What a failed sign-in or switch shows: the error's own sentence for the program's error kinds,
// a general sentence for anything else; empty without an error.
QString signInErrorText(const std::exception_ptr &error);

// Runs `work` and returns the text of its failure, or an empty text when it succeeded. For
// operations that QML calls: an exception must never unwind through the QML engine.
template <typename Work>
QString attempt(Work &&work)
{
    try {
        work();
        return {};
    } catch (...) {
        return errorText(std::current_exception());
    }
}
