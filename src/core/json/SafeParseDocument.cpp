#include "core/json/SafeParseDocument.h"

#include "core/json/SafeParse.h"
#include "core/json/SafeParseMemory.h"

#include <optional>
#include <thread>

namespace SafeParse {

namespace {

std::shared_ptr<const simdjson::dom::document> nullDocument()
{
    static const std::shared_ptr<const simdjson::dom::document> document = [] {
        auto doc = std::make_shared<simdjson::dom::document>();
        simdjson::dom::parser parser;
        const simdjson::padded_string text(std::string_view("null"));
        (void)parser.parse_into_document(*doc, text).error();
        return std::shared_ptr<const simdjson::dom::document>(std::move(doc));
    }();
    return document;
}

// Integers beyond 64 bits are valid JSON, but the parser refuses them; written as reals they read
// like any other JSON reader with 64-bit integers reads them. Each number is read as one token
// (sign, integer part, fraction, exponent), so only a token that is an integer is widened: never
// the digits of a fraction or an exponent, nor anything inside a text. Returns an empty array
// when the text has no such integer.
QByteArray widenHugeIntegers(const QByteArray &text)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    QByteArray out;
    bool changed = false;
    bool inString = false;
    const char *p = text.constData();
    const char *end = p + text.size();
    const char *copied = p;
    while (p < end) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                p += 2;
            else {
                if (c == '"')
                    inString = false;
                ++p;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            ++p;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++p;
            continue;
        }
        const bool negative = c == '-';
        if (negative)
            ++p;
        const char *digits = p;
        while (p < end && isDigit(*p))
            ++p;
        const std::string_view integerPart(digits, size_t(p - digits));
        bool isInteger = true;
        if (p < end && *p == '.') {
            isInteger = false;
            ++p;
            while (p < end && isDigit(*p))
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            isInteger = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            while (p < end && isDigit(*p))
                ++p;
        }
        const std::string_view limit = negative ? std::string_view("9223372036854775808")
                                                : std::string_view("18446744073709551615");
        if (isInteger && (integerPart.size() > limit.size() ||
                          (integerPart.size() == limit.size() && integerPart > limit))) {
            out.append(copied, qsizetype(p - copied));
            out.append(".0");
            copied = p;
            changed = true;
        }
    }
    if (!changed)
        return {};
    out.append(copied, qsizetype(end - copied));
    return out;
}

// Sizes the parser and the document for `length` bytes up front, with huge pages advised for the
// big buffers before anything touches them.
void prepare(simdjson::dom::parser &parser, simdjson::dom::document &document, size_t length)
{
    if (length < Memory::kHugePage)
        return;
    if (parser.allocate(length) != simdjson::SUCCESS || document.allocate(length) != simdjson::SUCCESS)
        return; // the parse itself reports the shortage
    // What document::allocate reserves: one tape word per input byte, 5/3 bytes of strings.
    Memory::adviseHugePages(document.tape.get(), (length + 3) * sizeof(uint64_t));
    Memory::adviseHugePages(document.string_buf.get(), 5 * length / 3);
    // One index per structural character, at most one per input byte.
    if (parser.implementation)
        Memory::adviseHugePages(parser.implementation->structural_indexes.get(), length * sizeof(uint32_t));
}

// Texts from this size on are split for decoding.
constexpr qsizetype kSplitBytes = qsizetype(4) << 20;

// Where a large top-level array may be cut in two: the "," between a "}" and an object that starts
// with a key, at or after the middle (blanks allowed). Nothing here knows the nesting or whether the bytes sit in a
// text: a cut anywhere but between two elements of the top-level array always leaves the first
// part unclosed, so it fails to decode and the caller decodes the whole text instead.
qsizetype splitComma(const QByteArray &utf8)
{
    const char *const data = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\n' || data[i] == '\r' || data[i] == '\t'))
        ++i;
    if (i == size || data[i] != '[')
        return -1;
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    const qsizetype limit = std::min(size, size / 2 + (qsizetype(1) << 20));
    for (qsizetype p = size / 2; p < limit; ++p) {
        if (data[p] != '}')
            continue;
        qsizetype q = p + 1;
        while (q < size && blank(data[q]))
            ++q;
        if (q == size || data[q] != ',')
            continue;
        const qsizetype comma = q;
        ++q;
        while (q < size && blank(data[q]))
            ++q;
        if (q == size || data[q] != '{')
            continue;
        // An object that starts with a key: "{", a text, then ":".
        ++q;
        while (q < size && blank(data[q]))
            ++q;
        if (q == size || data[q] != '"')
            continue;
        ++q;
        while (q < size && data[q] != '"')
            q += data[q] == '\\' ? 2 : 1;
        ++q;
        while (q < size && blank(data[q]))
            ++q;
        if (q < size && data[q] == ':')
            return comma;
    }
    return -1;
}

// `head` + utf8[from, to) + `tail`, with room for the parser's padding.
QByteArray framed(char head, const QByteArray &utf8, qsizetype from, qsizetype to, char tail)
{
    const qsizetype length = (head ? 1 : 0) + (to - from) + (tail ? 1 : 0);
    QByteArray out;
    out.reserve(length + qsizetype(simdjson::SIMDJSON_PADDING));
    Memory::adviseHugePages(out.data(), size_t(length));
    if (head)
        out.append(head);
    out.append(utf8.constData() + from, to - from);
    if (tail)
        out.append(tail);
    return out;
}

} // namespace

Document::Document() : m_document(nullDocument()) {}
Document::~Document() = default;
Document::Document(const Document &) = default;
Document &Document::operator=(const Document &) = default;

Document Document::parse(const QByteArray &utf8)
{
    auto document = std::make_shared<simdjson::dom::document>();
    simdjson::dom::parser parser;
    prepare(parser, *document, size_t(utf8.size()));
    // Bodies read by ApiClient carry spare capacity for the parser's padding, which saves a copy
    // of the whole reply; anything else is copied into a padded buffer.
    const bool padded = utf8.capacity() - utf8.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    simdjson::error_code error =
        parser.parse_into_document(*document, reinterpret_cast<const uint8_t *>(utf8.constData()),
                                   size_t(utf8.size()), !padded).error();
    if (error == simdjson::NUMBER_ERROR) {
        const QByteArray widened = widenHugeIntegers(utf8);
        if (!widened.isEmpty())
            error = parser.parse_into_document(*document, reinterpret_cast<const uint8_t *>(widened.constData()),
                                               size_t(widened.size()), true).error();
    }
    if (error != simdjson::SUCCESS)
        throw JsonSyntaxError(simdjson::error_message(error), error == simdjson::UTF8_ERROR);
    Document result;
    result.m_document = std::move(document);
    return result;
}

std::vector<Document> Document::parseArrayInParts(const QByteArray &utf8)
{
    const qsizetype comma = utf8.size() >= kSplitBytes ? splitComma(utf8) : -1;
    if (comma < 0)
        return {parse(utf8)};

    std::optional<Document> second;
    std::thread helper([&] {
        try {
            second = parse(framed('[', utf8, comma + 1, utf8.size(), 0));
        } catch (...) {
            // The whole text is decoded again below and reports what is wrong.
        }
    });
    std::optional<Document> first;
    try {
        first = parse(framed(0, utf8, 0, comma, ']'));
    } catch (...) {
    }
    helper.join();
    if (first && second)
        return {std::move(*first), std::move(*second)};
    return {parse(utf8)};
}

Value Document::root() const
{
    return Value(m_document->root());
}

} // namespace SafeParse
