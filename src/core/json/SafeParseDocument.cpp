#include "core/json/SafeParseDocument.h"

#include "core/json/SafeParse.h"
#include "core/json/SafeParseMemory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

bool startsWithArray(const QByteArray &utf8)
{
    const char *const data = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\n' || data[i] == '\r' || data[i] == '\t'))
        ++i;
    return i < size && data[i] == '[';
}

// Where a large top-level array may be cut: the "," between a "}" and an object that starts with
// a key, found in [from, from + window) (blanks allowed). Nothing here knows the nesting or
// whether the bytes sit in a text: a part that runs from a true cut (or the start) to a false one
// is always left unclosed, so it fails to decode, and the caller decodes the whole text instead.
// Hence when every part decodes, every cut was between two elements of the top-level array.
qsizetype cutAfter(const QByteArray &utf8, qsizetype from, qsizetype window)
{
    const char *const data = utf8.constData();
    const qsizetype size = utf8.size();
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    const qsizetype limit = std::min(size, from + window);
    for (qsizetype p = from; p < limit; ++p) {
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

qsizetype splitComma(const QByteArray &utf8)
{
    if (!startsWithArray(utf8))
        return -1;
    return cutAfter(utf8, utf8.size() / 2, qsizetype(1) << 20);
}

// Runs are about this long: their decoded form stays in the cache.
constexpr qsizetype kRunBytes = Document::kArrayRunBytes;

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

bool Document::forEachArrayRun(const QByteArray &utf8, int workers,
                               const std::function<void(int worker, const Value &run)> &each)
{
    if (utf8.size() < kSplitBytes || workers < 1 || !startsWithArray(utf8))
        return false;
    // The cuts: runs go from the start to the first cut, between cuts, and from the last to the end.
    std::vector<qsizetype> cuts;
    for (qsizetype from = kRunBytes; from < utf8.size() - kRunBytes / 4;) {
        const qsizetype cut = cutAfter(utf8, from, 4 * kRunBytes);
        if (cut < 0)
            return false;
        cuts.push_back(cut);
        from = cut + kRunBytes;
    }
    const size_t runs = cuts.size() + 1;
    if (size_t(workers) > runs)
        workers = int(runs);

    std::vector<char> decoded(size_t(workers), 1);
    std::atomic<bool> stop = false;
    const auto work = [&](int w) {
        const size_t first = runs * size_t(w) / size_t(workers);
        const size_t last = runs * size_t(w + 1) / size_t(workers);
        // One parser and one buffer, sized for the longest run up front.
        size_t longest = 0;
        for (size_t r = first; r < last; ++r) {
            const qsizetype from = r == 0 ? 0 : cuts[r - 1] + 1;
            const qsizetype to = r == runs - 1 ? utf8.size() : cuts[r];
            longest = std::max(longest, size_t(to - from) + 2);
        }
        simdjson::dom::parser parser;
        std::vector<uint8_t> buffer(longest + simdjson::SIMDJSON_PADDING);
        try {
            if (parser.allocate(longest) != simdjson::SUCCESS)
                throw std::bad_alloc();
            for (size_t r = first; r < last && !stop; ++r) {
                const qsizetype from = r == 0 ? 0 : cuts[r - 1] + 1;
                const qsizetype to = r == runs - 1 ? utf8.size() : cuts[r];
                const bool head = r > 0;
                const bool tail = r < runs - 1;
                const size_t length = size_t(to - from) + (head ? 1 : 0) + (tail ? 1 : 0);
                uint8_t *out = buffer.data();
                if (head)
                    *out++ = '[';
                std::memcpy(out, utf8.constData() + from, size_t(to - from));
                out += to - from;
                if (tail)
                    *out++ = ']';
                simdjson::dom::element root;
                if (parser.parse(buffer.data(), length, false).get(root) != simdjson::SUCCESS ||
                    root.type() != simdjson::dom::element_type::ARRAY) {
                    decoded[size_t(w)] = 0;
                    stop = true;
                    return;
                }
                each(w, Value(root));
            }
        } catch (...) {
            // Decoded whole again by the caller, which then meets the same failure (or none,
            // when a false cut caused it).
            decoded[size_t(w)] = 0;
            stop = true;
        }
    };
    std::vector<std::thread> helpers;
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back(work, w);
    work(0);
    for (std::thread &helper : helpers)
        helper.join();
    return std::all_of(decoded.cbegin(), decoded.cend(), [](char ok) { return ok != 0; });
}

Value Document::root() const
{
    return Value(m_document->root());
}

} // namespace SafeParse
