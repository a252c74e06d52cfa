/*
 * Turns a stored exception into the sentence to show, by rethrowing it and letting the catch
 * clauses sort it by type.
 */
#include "state/core/ErrorText.h"

#include "core/network/AppException.h"

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

// Stricter than errorText(): the what() text of an exception that isn't an AppException is dropped
// for `fallback`.
QString appErrorText(const std::exception_ptr &error, const QString &fallback)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return fallback;
    }
}

QString signInErrorText(const std::exception_ptr &error)
{
    return appErrorText(error, QStringLiteral("Sign-in failed. Please try again."));
}
