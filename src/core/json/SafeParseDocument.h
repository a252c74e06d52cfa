#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>
#include <stdexcept>

namespace simdjson::dom {
class document;
}

namespace SafeParse {

class Value;

// A JSON text that is not valid JSON (RFC 8259); `invalidUtf8` tells a byte-level encoding fault
// apart from a syntax error.
class JsonSyntaxError : public std::runtime_error {
public:
    JsonSyntaxError(const char *what, bool invalidUtf8) : std::runtime_error(what), m_invalidUtf8(invalidUtf8) {}
    bool invalidUtf8() const { return m_invalidUtf8; }

private:
    bool m_invalidUtf8;
};

// One decoded JSON reply, immutable and shared: copies are cheap and may be read from any thread.
class Document {
public:
    Document(); // the JSON null
    ~Document();
    Document(const Document &);
    Document &operator=(const Document &);

    // Decodes UTF-8 JSON text. An empty text is a syntax error. Throws JsonSyntaxError.
    static Document parse(const QByteArray &utf8);

    // The same, for texts that are usually one big array: a large top-level array is decoded as
    // two documents at once, each holding a consecutive run of its elements, so that their root
    // arrays, one after the other, are the array. Anything else gives one document. The failures
    // are those of parse() on the whole text.
    static std::vector<Document> parseArrayInParts(const QByteArray &utf8);

    // For big texts that are one top-level array: decodes it in runs of consecutive elements, on
    // `workers` threads at once (this one included), each thread reusing one small buffer and one
    // parser for all its runs, so the decoded data stays in the cache and no fresh memory is
    // faulted in per reply. Worker w gets a consecutive share of the runs, after those of worker
    // w - 1, and calls `each(w, run)` on its own thread for each of them in order; `run` is an
    // array that is valid only during that call. Answers false when the text is too small, is
    // not such an array, a run fails to decode or `each` throws: the caller then drops what it
    // got from `each` and decodes the whole text with parse() or parseArrayInParts(), which
    // report what is wrong.
    static constexpr qsizetype kArrayRunBytes = qsizetype(1) << 20; // about the length of a run
    static bool forEachArrayRun(const QByteArray &utf8, int workers,
                                const std::function<void(int worker, const Value &run)> &each);

    // The top-level value (an object, array, text, number, boolean or null).
    Value root() const;

private:
    std::shared_ptr<const simdjson::dom::document> m_document;
};

} // namespace SafeParse
