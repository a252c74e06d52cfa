#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

// What the source benchmarks share: reading the input the way a reply body arrives, the RESULT
// line, and the record dump.
namespace Bench {

// The file's bytes, with the spare room ApiClient leaves after a body for the JSON parser.
inline QByteArray readInput(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size()) + 64);
    bytes.append(file.readAll());
    return bytes;
}

inline double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

inline double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Runs `once` `runs` times and answers the best wall time in milliseconds and the last result.
template <typename Once>
auto best(int runs, Once once)
{
    double bestMs = 1e300;
    decltype(once()) result{};
    for (int i = 0; i < runs; ++i) {
        result = decltype(once()){}; // free the previous run's records first
        const double cpuStart = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        result = once();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        std::fprintf(stderr, "run %d: %.2f ms wall, %.2f ms cpu\n", i + 1, ms, cpuMs() - cpuStart);
        bestMs = std::min(bestMs, ms);
    }
    return std::make_pair(bestMs, std::move(result));
}

inline void result(const char *name, size_t items, qsizetype bytes, double bestMs)
{
    std::printf("RESULT bench=%s items=%zu bytes=%lld best_ms=%.2f peak_rss_mb=%.1f\n", name, items,
                static_cast<long long>(bytes), bestMs, peakRssMb());
}

// One dump line: fields joined by tabs, each escaped.
class Line {
public:
    Line &text(const QString &value)
    {
        separate();
        const QString escaped = escape(value);
        m_line += escaped.toUtf8();
        return *this;
    }
    Line &text(const std::optional<QString> &value)
    {
        if (value)
            return text(*value);
        separate();
        return *this;
    }
    Line &real(double value)
    {
        separate();
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.3f", value);
        m_line += buffer;
        return *this;
    }
    Line &integer(qint64 value)
    {
        separate();
        m_line += QByteArray::number(value);
        return *this;
    }
    Line &moment(const std::optional<QDateTime> &value)
    {
        separate();
        if (value)
            m_line += QByteArray::number(value->toSecsSinceEpoch());
        return *this;
    }
    void print()
    {
        m_line += '\n';
        std::fwrite(m_line.constData(), 1, size_t(m_line.size()), stdout);
    }

private:
    static QString escape(const QString &value)
    {
        QString out;
        out.reserve(value.size());
        for (const QChar c : value) {
            switch (c.unicode()) {
            case '\t': out += QStringLiteral("\\t"); break;
            case '\n': out += QStringLiteral("\\n"); break;
            case '\r': out += QStringLiteral("\\r"); break;
            case '\\': out += QStringLiteral("\\\\"); break;
            default: out += c; break;
            }
        }
        return out;
    }
    void separate()
    {
        if (m_started)
            m_line += '\t';
        m_started = true;
    }
    QByteArray m_line;
    bool m_started = false;
};

} // namespace Bench
