// Stores one password through SecureStorageService in whatever D-Bus session the environment
// names, then prints "OK" or "ERROR: <message>" and the time taken ("ELAPSED <ms>").
// Usage: keyring_probe <job time-out in ms>
#include "data/services/SecureStorageService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int timeoutMs = args.size() > 1 ? args.at(1).toInt() : 30000;

    SecureStorageService store(QStringLiteral("Telvora-probe"), std::chrono::milliseconds(timeoutMs));
    QElapsedTimer clock;
    clock.start();
    QFuture<void> saved = store.savePassword(QStringLiteral("probe"), QStringLiteral("secret"));

    int exitCode = 2;
    saved.then(&app, [&](QFuture<void> finished) {
        try {
            finished.waitForFinished();
            std::printf("OK\n");
            exitCode = 0;
        } catch (const SecureStorageException &e) {
            std::printf("ERROR: %s\n", e.what());
            exitCode = 1;
        }
        std::printf("ELAPSED %lld\n", static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        app.quit();
    });
    // Only reached when the service itself never answers: a fault of the time-out.
    QTimer::singleShot(timeoutMs + 20000, &app, [&] {
        std::printf("HUNG\n");
        std::fflush(stdout);
        app.quit();
    });
    app.exec();
    return exitCode;
}
