// A downloaded programme guide, plain or gzip-compressed, read as the guide download reads it
// (catalogue channels matched by id, then by display name) and as a guide file is inspected
// (every programme in file order).
//
// What must hold for any document: each channel's programmes come out sorted, never overlapping
// and never ending before they start; only catalogue channels get programmes; and a document that
// is not read to its end says why, the same way through both readers.
#include "FuzzSupport.h"

#include "data/services/xmltv/XmltvGuideReader.h"

#include <QBuffer>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace {

// Midnight UTC at the start of 1 March 2026, the day the seeds describe.
constexpr qint64 kDay = 86400;
constexpr qint64 kWindowStart = 1772323200 - kDay;
constexpr qint64 kWindowEnd = 1772323200 + 2 * kDay;

const std::vector<GuideChannel> &catalogue()
{
    static const std::vector<GuideChannel> channels{
        {QStringLiteral("1"), QStringLiteral("News 24"), QStringLiteral("news.id")},
        {QStringLiteral("2"), QStringLiteral("Tele Sport"), std::nullopt},
        {QStringLiteral("3"), QStringLiteral("Early FHD"), QString()},
        {QStringLiteral("4"), QStringLiteral("News Again"), QStringLiteral("news.id")},
        {QStringLiteral("5"), QStringLiteral("a"), std::nullopt},
    };
    return channels;
}

// Names the broken promise before libFuzzer keeps the input.
#define require(holds)                                                                                       \
    do {                                                                                                     \
        if (!(holds)) {                                                                                      \
            std::fprintf(stderr, "fuzz_xmltv: does not hold: %s\n", #holds);                                 \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

void checkGuide(const ProgrammeGuide &guide)
{
    QSet<QString> known;
    for (const GuideChannel &channel : catalogue())
        known.insert(channel.streamId);
    for (const QString &streamId : guide.streamIds()) {
        require(known.contains(streamId));
        const std::vector<GuideProgramme> &programmes = guide.programmesOf(streamId);
        require(!programmes.empty());
        for (size_t i = 0; i < programmes.size(); ++i) {
            require(programmes[i].stopUtc >= programmes[i].startUtc);
            if (i > 0) {
                require(programmes[i - 1].startUtc <= programmes[i].startUtc);
                require(programmes[i - 1].stopUtc <= programmes[i].startUtc);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    QBuffer guideSource;
    guideSource.setData(bytes);
    guideSource.open(QIODevice::ReadOnly);
    const XmltvReadResult result =
        readXmltvGuide(guideSource, catalogue(), GuideMatching::IdThenName, kWindowStart, kWindowEnd);
    checkGuide(result.guide);
    require(result.complete || !result.problem.isEmpty());

    QBuffer listSource;
    listSource.setData(bytes);
    listSource.open(QIODevice::ReadOnly);
    QString problem;
    const bool complete = readXmltvProgrammes(
        listSource, [](const XmltvProgramme &programme) { require(!programme.channelId.isEmpty()); }, &problem);
    require(complete || !problem.isEmpty());
    require(complete == result.complete);
    return 0;
}
