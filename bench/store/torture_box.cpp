// Kills a box writer with SIGKILL at random moments, reopens the box and checks that every write
// the writer acknowledged is there and nothing else changed, round after round on the same box.
//   torture_box [ROUNDS] [FOLDER]        (1,000 rounds in a fresh temporary folder by default)
// The writer is this program again (`--child FOLDER SEED`): before each operation it prints what
// it is about to do, after it "ack N". Only the one operation in flight at the kill may be there
// or not.
#include "data/services/box/Box.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

const QString BoxName = QStringLiteral("torture_box");

// Values of every size up to a few kilobytes, some with text beyond ASCII; the same (seed, n)
// always gives the same value, so the checker can rebuild what the writer wrote.
QString valueFor(quint32 seed, qint64 n)
{
    QRandomGenerator random(seed ^ quint32(n * 2654435761u));
    const int length = random.bounded(8) == 0 ? random.bounded(1, 4096) : random.bounded(1, 64);
    QString value;
    value.reserve(length);
    for (int i = 0; i < length; ++i)
        value.append(random.bounded(16) == 0 ? QChar(0x00e9 + random.bounded(64)) : QChar('a' + random.bounded(26)));
    return value;
}

struct Operation {
    enum class Kind { Put, Remove, Clear } kind = Kind::Put;
    QString key;
    qint64 n = 0;
};

// Mostly puts over a small key set (so overwrites pile up dead entries and compactions run
// often), some removals and now and then a clear.
Operation operationFor(quint32 seed, qint64 n)
{
    QRandomGenerator random(seed * 31u + quint32(n));
    Operation op;
    op.n = n;
    const int pick = random.bounded(1000);
    op.kind = pick < 2 ? Operation::Kind::Clear : pick < 200 ? Operation::Kind::Remove : Operation::Kind::Put;
    op.key = QStringLiteral("key%1").arg(random.bounded(150));
    return op;
}

void apply(QHash<QString, QString> &model, const Operation &op, quint32 seed)
{
    switch (op.kind) {
    case Operation::Kind::Put:
        model.insert(op.key, valueFor(seed, op.n));
        break;
    case Operation::Kind::Remove:
        model.remove(op.key);
        break;
    case Operation::Kind::Clear:
        model.clear();
        break;
    }
}

int runChild(const QString &folder, quint32 seed)
{
    auto box = box::Box::open(folder, BoxName);
    for (qint64 n = 0;; ++n) {
        const Operation op = operationFor(seed, n);
        std::printf("op %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
        switch (op.kind) {
        case Operation::Kind::Put:
            box->put(op.key, valueFor(seed, n));
            break;
        case Operation::Kind::Remove:
            box->remove(op.key);
            break;
        case Operation::Kind::Clear:
            box->clear();
            break;
        }
        std::printf("ack %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

QHash<QString, QString> contents(const box::Box &box)
{
    QHash<QString, QString> out;
    for (const auto &[key, value] : box.entries())
        out.insert(key, value.toString());
    return out;
}

// Keys whose value in `found` differs from `expected`.
int differences(const QHash<QString, QString> &expected, const QHash<QString, QString> &found)
{
    int count = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        count += found.value(it.key(), QStringLiteral("\x01missing")) != it.value() ? 1 : 0;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        count += expected.contains(it.key()) ? 0 : 1;
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--child"))
        return runChild(args.at(2), args.at(3).toUInt());

    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 1000;
    QTemporaryDir temporary;
    const QString folder = args.size() > 2 ? args.at(2) : temporary.path();
    QRandomGenerator random(20261215);

    QHash<QString, QString> model;
    int failures = 0;
    qint64 lostAcknowledged = 0;
    qint64 acknowledged = 0;
    int compactionsSeen = 0;
    for (int round = 0; round < rounds; ++round) {
        const quint32 seed = random.generate() | 1u;
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(app.applicationFilePath(), {QStringLiteral("--child"), folder, QString::number(seed)});
        if (!writer.waitForStarted(10000) || !writer.waitForReadyRead(10000)) {
            std::fprintf(stderr, "round %d: the writer did not start\n", round);
            ++failures;
            continue;
        }
        QThread::msleep(random.bounded(1, 40));
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished(10000);

        // What the writer acknowledged, and the one operation it had started after that.
        qint64 lastAck = -1;
        qint64 lastStarted = -1;
        for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
            if (line.startsWith("ack "))
                lastAck = line.mid(4).toLongLong();
            else if (line.startsWith("op "))
                lastStarted = line.mid(3).toLongLong();
        }
        QHash<QString, QString> expected = model;
        for (qint64 n = 0; n <= lastAck; ++n)
            apply(expected, operationFor(seed, n), seed);
        std::optional<QHash<QString, QString>> withInFlight;
        if (lastStarted > lastAck) {
            withInFlight = expected;
            apply(*withInFlight, operationFor(seed, lastStarted), seed);
        }
        acknowledged += lastAck + 1;

        std::unique_ptr<box::Box> reopened;
        try {
            reopened = box::Box::open(folder, BoxName);
        } catch (const box::BoxException &error) {
            std::fprintf(stderr, "round %d: the box did not open: %s\n", round, qPrintable(error.message()));
            ++failures;
            lostAcknowledged += expected.size();
            break; // nothing to go on from
        }
        const QHash<QString, QString> found = contents(*reopened);
        if (found == expected || (withInFlight && found == *withInFlight)) {
            model = found;
        } else {
            const int lost = differences(expected, found);
            std::fprintf(stderr, "round %d: %d keys differ from the acknowledged writes\n", round, lost);
            ++failures;
            lostAcknowledged += lost;
            model = found; // go on from what is there
        }
        if (reopened->deadEntries() == 0 && found.size() > 0)
            ++compactionsSeen;
    }
    std::printf("%lld acknowledged writes over %d rounds; %d reopens found a freshly compacted box\n",
                static_cast<long long>(acknowledged), rounds, compactionsSeen);
    std::printf("RESULT bench=box_torture rounds=%d failures=%d lost_acknowledged=%lld\n", rounds, failures,
                static_cast<long long>(lostAcknowledged));
    return 0;
}
