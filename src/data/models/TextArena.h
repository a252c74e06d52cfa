#pragma once

#include <QString>
#include <QStringDecoder>

#include <string_view>

// Storage for the texts of a list of records built in one go (a playlist, a catalogue reply).
// The texts are ordinary QStrings, but many of them share one block instead of one allocation
// each: far fewer allocator calls and no per-text header. A block lives as long as any text in
// it, so blocks stay small: a text kept after its list is gone holds a fraction of the list's
// texts, not all of them. A text that is changed gets its own copy, as any shared QString does.
// Use from one thread at a time.
class TextArena {
public:
    // `expectedChars`: roughly how much text will be added (sizes the first block).
    explicit TextArena(qsizetype expectedChars = 0);

    // Valid UTF-8 as text; malformed bytes read as U+FFFD.
    QString fromUtf8(std::string_view utf8);
    QString fromLatin1(std::string_view latin1);
    // `prefix` (ASCII) followed by the decimal `number`, e.g. "m3u_" 12.
    QString withNumber(std::string_view prefix, qint64 number);

private:
    char16_t *reserve(qsizetype chars);
    QString commit(char16_t *begin, qsizetype chars);

    QString m_block;           // keeps the current block alive for the texts handed out
    char16_t *m_next = nullptr;
    char16_t *m_end = nullptr;
    qsizetype m_expected;
    QStringDecoder m_decoder{QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};
