/*
 * Packs texts one after another, each with its terminating zero, into blocks of UTF-16 units. A
 * non-empty text takes one path: reserve finds room for an upper bound, the caller writes its
 * units there, and commit ends the text and moves m_next just past it. Room counts as used only at
 * commit, so what a text did not need goes to the next one.
 */
#include "data/models/TextArena.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kMinBlockChars = 4096;
// 256 KiB of text per block at most: what one text that outlives its list keeps alive.
constexpr qsizetype kMaxBlockChars = qsizetype(128) << 10;

} // namespace

TextArena::TextArena(qsizetype expectedChars) : m_expected(std::max<qsizetype>(expectedChars, 0)) {}

char16_t *TextArena::reserve(qsizetype chars)
{
    const qsizetype needed = chars + 1; // each text keeps its terminating zero
    if (m_end - m_next >= needed)
        return m_next;

    // With 300000 units expected the first block gets 131072 and 168928 remain for later ones. A
    // text longer than the cap gets a block of its own size.
    qsizetype blockChars = std::clamp<qsizetype>(m_expected, kMinBlockChars, kMaxBlockChars);
    blockChars = std::max(blockChars, needed);
    m_expected = std::max<qsizetype>(m_expected - blockChars, 0);
    QString block;
    block.reserve(blockChars);
    m_next = reinterpret_cast<char16_t *>(block.data());
    m_end = m_next + blockChars;
    // The move leaves the buffer in place, so m_next stays valid. The previous block now lives
    // only through texts that refer to it.
    m_block = std::move(block);
    return m_next;
}

QString TextArena::commit(char16_t *begin, qsizetype chars)
{
    begin[chars] = u'\0';
    m_next = begin + chars + 1;
    // A handle on the block that shows only this text.
    QString text = m_block;
    // data_ptr does not detach. text.data() would, since m_block shares the buffer, and the text
    // would leave the block.
    QStringPrivate &d = text.data_ptr();
    d.ptr = begin;
    d.size = chars;
    return text;
}

QString TextArena::fromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return QStringLiteral("");
    // UTF-16 never needs more units than the UTF-8 has bytes.
    char16_t *begin = reserve(qsizetype(utf8.size()));
    // Most texts (addresses, ids, many names) are plain ASCII: widen them directly.
    const char *bytes = utf8.data();
    const size_t size = utf8.size();
    size_t i = 0;
    // Collects the bits of all bytes, so one test of the top bits shows whether any byte is 0x80
    // or above.
    quint64 high = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        high |= word;
    }
    for (; i < size; ++i)
        high |= uchar(bytes[i]);
    if ((high & 0x8080808080808080ULL) == 0) {
        for (size_t k = 0; k < size; ++k)
            begin[k] = char16_t(uchar(bytes[k]));
        return commit(begin, qsizetype(size));
    }
    const QChar *end = m_decoder.appendToBuffer(reinterpret_cast<QChar *>(begin),
                                                QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    return commit(begin, qsizetype(reinterpret_cast<const char16_t *>(end) - begin));
}

QString TextArena::fromLatin1(std::string_view latin1)
{
    if (latin1.empty())
        return QStringLiteral("");
    char16_t *begin = reserve(qsizetype(latin1.size()));
    for (size_t i = 0; i < latin1.size(); ++i)
        begin[i] = char16_t(uchar(latin1[i]));
    return commit(begin, qsizetype(latin1.size()));
}

QString TextArena::withNumber(std::string_view prefix, qint64 number)
{
    char digits[24];
    int n = 0;
    // Negating the smallest qint64 would overflow, so -5 goes through 4 to 5.
    quint64 value = number < 0 ? quint64(-(number + 1)) + 1 : quint64(number);
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    if (number < 0)
        digits[n++] = '-';
    char16_t *begin = reserve(qsizetype(prefix.size()) + n);
    char16_t *out = begin;
    for (const char c : prefix)
        *out++ = char16_t(uchar(c));
    while (n)
        *out++ = char16_t(digits[--n]);
    return commit(begin, qsizetype(out - begin));
}
