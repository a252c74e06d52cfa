// Writes to a box in a loop until it is killed, printing each write it has completed; with a
// count, stops after that many writes.
#include "data/services/box/Box.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: box_crash_writer DIR [WRITES]\n");
        return 2;
    }
    auto b = box::Box::open(args.at(1), QStringLiteral("crash_box"));
    qint64 count = b->get(QStringLiteral("count")).toLongLong();
    const qint64 writes = args.size() > 2 ? args.at(2).toLongLong() : -1;
    for (qint64 done = 0; writes < 0 || done < writes; ++done) {
        // Each write adds one item and overwrites two hot keys, so compactions happen often.
        b->putAll({{QStringLiteral("item%1").arg(count), count},
                   {QStringLiteral("hot"), QStringLiteral("value %1").arg(count + 1)},
                   {QStringLiteral("count"), count + 1}});
        ++count;
        std::printf("ack %lld\n", static_cast<long long>(count));
        std::fflush(stdout);
    }
    return 0;
}
