/*
 * Turns a captured exception into two plain strings by rethrowing it and letting the first
 * matching handler name it, so that a test table can compare failures of different types with one
 * equality check each for kind and text.
 */
#pragma once

#include "core/network/AppException.h"
#include "data/models/ReplyShapeError.h"

#include <QString>

#include <exception>
#include <typeinfo>

// The kind and text of a failure, for comparing failures in test tables: "AuthException",
// "NetworkException", ..., "ReplyShapeError", or "other: <type>" for any other error.
struct FailureInfo {
    QString kind;
    QString message;
};

inline FailureInfo failureInfo(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined behaviour, so "no failure" gets its own kind first.
    if (!error)
        return {QStringLiteral("none"), QString()};
    // Handlers are tried from top to bottom, so the specific types must stay above std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const AuthException &e) {
        return {QStringLiteral("AuthException"), e.message()};
    } catch (const NetworkException &e) {
        return {QStringLiteral("NetworkException"), e.message()};
    } catch (const NotFoundException &e) {
        return {QStringLiteral("NotFoundException"), e.message()};
    } catch (const ParseException &e) {
        return {QStringLiteral("ParseException"), e.message()};
    } catch (const TimeoutExceptionApp &e) {
        return {QStringLiteral("TimeoutExceptionApp"), e.message()};
    } catch (const UnknownApiException &e) {
        return {QStringLiteral("UnknownApiException"), e.message()};
    } catch (const ReplyShapeError &e) {
        return {QStringLiteral("ReplyShapeError"), e.message()};
    } catch (const std::exception &e) {
        // typeid gives the dynamic type, in the compiler's spelling: with GCC a std::runtime_error
        // becomes "other: St13runtime_error".
        return {QStringLiteral("other: ") + QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("other: unknown"), QString()};
    }
}
