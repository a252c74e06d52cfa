// Our XMLTV reader on a generated week-long guide of 2,000 channels (about 120 MB of XML),
// plain and gzip-compressed, read from a file with every channel in the catalogue.
//
//   bench_xmltv               best of several runs per form, then one RESULT line per form
//   bench_xmltv --dump FILE   every programme of FILE in file order, tab-separated: channel id,
//                             start, stop (empty when the file has none), title
//
// Peak memory is the process's high-water mark (VmHWM), reset before each form.

#include "data/services/xmltv/XmltvGuideReader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// These sizes fix the load: 2,000 channels with seven days of back-to-back programmes, averaging a
// little under an hour each, come to roughly 356,000 programmes.
constexpr int kChannels = 2000;
constexpr int kDays = 7;
constexpr int kRuns = 3;

// Reads the VmHWM value, which Linux gives in kilobytes, and divides it by 1024, so 204800 kB
// gives 200.0. Returns -1 when the file cannot be opened or has no such line.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Adds user and system time of the whole process, all threads included, so the difference between
// two calls can exceed the wall time between them.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Writing 5 makes Linux lower the high-water mark to the current resident size, not to zero, so
// memory still held, such as the catalogue, counts in the next peak. If the file does not open,
// the old mark stays.
void resetPeakRss()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Deterministic numbers so that every run writes the same guide.
class Sequence {
public:
    quint32 next(quint32 below)
    {
        // Unsigned arithmetic wraps at 64 bits, which this generator relies on. The shift keeps
        // the upper 31 bits, since the low bits of such a sequence repeat quickly. `below` is the
        // divisor and must not be zero.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33) % below;
    }

private:
    quint64 m_state = 0x5eed;
};

const char *const kWords[] = {"river",   "night",  "city",    "garden", "story",   "kitchen", "journey", "island",
                              "market",  "winter", "machine", "family", "ocean",   "mountain", "secret", "village",
                              "station", "summer", "detective", "school", "desert", "harbour", "forest",  "league"};

// Formats in UTC so that the fixed offset holds whatever the machine's time zone: 0 gives
// "19700101000000 +0000".
QByteArray stamp(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           " +0000";
}

// Writes the guide to `plainPath` and its gzip form to `gzipPath`, a block at a time.
void writeGuide(const QString &plainPath, const QString &gzipPath, qint64 firstDay,
                std::vector<GuideChannel> &catalogue)
{
    QFile plain(plainPath);
    gzFile compressed = gzopen(QFile::encodeName(gzipPath).constData(), "wb6");
    if (!plain.open(QIODevice::WriteOnly) || !compressed) {
        std::fprintf(stderr, "cannot write the generated guide\n");
        std::exit(1);
    }
    QByteArray block;
    // Both files get the same bytes from the same block. Without `force` nothing is written until
    // the block reaches 1 MiB, which keeps memory use low and the writes few.
    const auto flush = [&](bool force) {
        if (!force && block.size() < (1 << 20))
            return;
        plain.write(block);
        gzwrite(compressed, block.constData(), unsigned(block.size()));
        block.clear();
    };
    Sequence random;
    block += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
             "<tv generator-info-name=\"bench_xmltv\">\n";
    for (int c = 0; c < kChannels; ++c) {
        const QByteArray id = "channel" + QByteArray::number(c) + ".bench";
        block += "  <channel id=\"" + id + "\">\n    <display-name lang=\"en\">Channel " + QByteArray::number(c) +
                 " HD</display-name>\n    <icon src=\"http://logos.example/" + QByteArray::number(c) +
                 ".png\"/>\n  </channel>\n";
        // The id equals the guide's channel id exactly, while the name lacks the guide's " HD"
        // ending, so the two agree by id but not by literal name.
        catalogue.push_back({QString::number(c), QStringLiteral("Channel %1").arg(c), QString::fromLatin1(id)});
    }
    // Repeated values act as weights: 60 minutes comes up three times in nine, and the mean is
    // about 57 minutes.
    static const int kMinutes[] = {15, 30, 30, 45, 60, 60, 60, 90, 120};
    for (int c = 0; c < kChannels; ++c) {
        const QByteArray channelAttr = "\" channel=\"channel" + QByteArray::number(c) + ".bench\">\n";
        // Each programme starts where the previous one stopped, so there are no gaps or overlaps.
        // The last may run past the seventh day, by at most 105 minutes.
        for (qint64 start = firstDay, end = firstDay + kDays * 86400; start < end;) {
            // The draws run in a fixed order: length, two title words, word count, then the
            // description. Adding or moving one changes the rest of the guide.
            const qint64 stop = start + 60 * kMinutes[random.next(std::size(kMinutes))];
            const char *a = kWords[random.next(std::size(kWords))];
            const char *b = kWords[random.next(std::size(kWords))];
            block += "  <programme start=\"" + stamp(start) + "\" stop=\"" + stamp(stop) + channelAttr;
            // The escaped ampersand puts an entity in every title, so the reader has to decode one
            // per programme.
            block += "    <title lang=\"en\">The " + QByteArray(a) + " &amp; the " + b + "</title>\n";
            block += "    <desc lang=\"en\">";
            const int words = 10 + int(random.next(13));
            for (int w = 0; w < words; ++w) {
                block += kWords[random.next(std::size(kWords))];
                block += w + 1 < words ? " " : ".";
            }
            block += "</desc>\n    <category lang=\"en\">" + QByteArray(b) + "</category>\n  </programme>\n";
            start = stop;
            flush(false);
        }
    }
    block += "</tv>\n";
    // The tail is usually under 1 MiB, so it has to be forced out. gzclose then finishes the gzip
    // stream, and `plain` closes on return, before main reads either file.
    flush(true);
    gzclose(compressed);
}

int dump(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const auto utc = [](qint64 secs) {
        return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    };
    QString problem;
    // Lines are printed as programmes arrive, so a file that fails midway still yields those
    // before the failure, followed by exit code 1.
    const bool complete = readXmltvProgrammes(
        file,
        [&](const XmltvProgramme &p) {
            // Tabs and line breaks in a title would split the record, so they become spaces.
            QString title = p.title;
            title.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
            const QByteArray line = (p.channelId + u'\t' + utc(p.startUtc) + u'\t' +
                                     (p.stopUtc ? utc(*p.stopUtc) : QString()) + u'\t' + title + u'\n')
                                        .toUtf8();
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        },
        &problem);
    if (!complete)
        std::fprintf(stderr, "incomplete: %s\n", qPrintable(problem));
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return dump(argv[2]);
    if (argc != 1) {
        std::fprintf(stderr, "usage: bench_xmltv [--dump FILE]\n");
        return 2;
    }

    // Deletes the folder and both guides when main returns, so it has to outlive the runs.
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("guide.xml"));
    const QString gzipPath = dir.filePath(QStringLiteral("guide.xml.gz"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Rounds down to midnight UTC: 1,000,000 becomes 950,400.
    const qint64 today = now - now % 86400;
    std::vector<GuideChannel> catalogue;
    writeGuide(plainPath, gzipPath, today, catalogue);
    // The window the app asks for: from 12 hours ago to a week ahead.
    const qint64 windowStart = now - 12 * 3600;
    // The guide covers seven days from midnight, so this end is never before the guide's nominal
    // end. The window's start may fall before the guide or inside it, depending on the hour.
    const qint64 windowEnd = now + 7 * 86400;

    for (const auto &[format, path] : {std::pair{"plain", plainPath}, std::pair{"gzip", gzipPath}}) {
        // The previous form's result went out of scope with its loop pass, so it does not count in
        // this form's peak.
        resetPeakRss();
        double bestMs = 1e300;
        double bestCpuMs = 1e300;
        XmltvReadResult result;
        for (int run = 0; run < kRuns; ++run) {
            // Drops the previous run's guide before reading again. Otherwise two guides could be
            // in memory at once and raise the peak.
            result = XmltvReadResult{};
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            const double cpuStart = cpuMs();
            const auto start = std::chrono::steady_clock::now();
            result = readXmltvGuide(file, catalogue, GuideMatching::IdThenName, windowStart, windowEnd);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const double cpu = cpuMs() - cpuStart;
            std::fprintf(stderr, "%s run %d: %.0f ms wall, %.0f ms cpu%s\n", format, run + 1, ms, cpu,
                         result.complete ? "" : " (incomplete)");
            // The two minima are kept apart and may come from different runs.
            bestMs = std::min(bestMs, ms);
            bestCpuMs = std::min(bestCpuMs, cpu);
        }
        // Wall time is what a user waits; CPU time shows the reader's own speed on a busy machine.
        std::printf("RESULT bench=xmltv format=%s bytes=%lld file_bytes=%lld programmes=%lld best_ms=%.0f "
                    "best_cpu_ms=%.0f mb_per_s=%.0f cpu_mb_per_s=%.0f peak_rss_mb=%.1f\n",
                    format, static_cast<long long>(result.bytesRead), static_cast<long long>(QFile(path).size()),
                    static_cast<long long>(result.guide.programmeCount()), bestMs, bestCpuMs,
                    double(result.bytesRead) / 1e6 / (bestMs / 1000.0),
                    double(result.bytesRead) / 1e6 / (bestCpuMs / 1000.0), peakRssMb());
        std::fflush(stdout);
    }
    return 0;
}
