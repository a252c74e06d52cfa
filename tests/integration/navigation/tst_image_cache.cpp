/*
 * Loads images through ImageNetworkFactory from a local HTTP server and judges caching by two
 * things: the status of the images and the number of requests the server received. A Screen
 * bundles a factory, a QML engine and a page of Image items over one cache folder, so building a
 * second Screen on the same folder stands for a later start of the program. The last test also
 * takes a network manager straight from the factory, to check how failures are remembered. Each
 * test has its own temporary cache folder and its own server, so request counts start from zero.
 */
#include "support/LocalHttpServer.h"
#include "core/network/ImageNetworkFactory.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The buffer writes straight into `bytes`. Callers give each picture its own size, which later
// tells from `sourceSize` which one arrived.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An engine as the program sets it up, showing images from `urls` at once.
struct Screen {
    std::unique_ptr<ImageNetworkFactory> factory;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;

    // The factory is set before the component exists, because the images start loading as soon as
    // they are created. The items are generated in the order of `urls`, one Image per address.
    Screen(const QString &cacheDir, const QList<QUrl> &urls)
        : factory(std::make_unique<ImageNetworkFactory>(cacheDir)), engine(std::make_unique<QQmlEngine>())
    {
        engine->setNetworkAccessManagerFactory(factory.get());
        QStringList images;
        for (const QUrl &url : urls)
            images << QStringLiteral("Image { source: \"%1\"; asynchronous: true }").arg(url.toString());
        QQmlComponent component(engine.get());
        component.setData(("import QtQuick\nItem {\n" + images.join(QLatin1Char('\n')) + "\n}\n").toUtf8(), QUrl());
        root.reset(component.create());
        if (!root)
            qWarning() << component.errors();
    }
    ~Screen()
    {
        // The QML objects go first, while their engine lives; the factory goes last, because the
        // engine keeps a plain pointer to it and may use it until it is gone.
        root.reset();
        engine.reset();
        factory.reset();
    }

    QList<QQuickItem *> images() const
    {
        // Child items come in the order they were declared, so images()[i] shows urls[i].
        return root ? qobject_cast<QQuickItem *>(root.get())->childItems() : QList<QQuickItem *>();
    }
    // Image.Ready is 1, Image.Error is 3.
    bool allSettled() const
    {
        // An error counts as settled too, so callers check the status afterwards. An empty list
        // gives true at once, which is why `root` is worth checking before waiting on this.
        for (QQuickItem *image : images()) {
            const int status = image->property("status").toInt();
            if (status != 1 && status != 3)
                return false;
        }
        return true;
    }
};

} // namespace

class TestImageCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imagesComeBackFromTheDiskCacheWithoutTheNetwork()
    {
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        // Held by pointer so that the server can be shut down in the middle of the test.
        auto server = std::make_unique<LocalHttpServer>();
        QVERIFY(server->listen());
        const QByteArray poster = pngOf(QSize(40, 60), Qt::red);
        const QByteArray logo = pngOf(QSize(32, 32), Qt::blue);
        server->route("/images/poster.png", LocalHttpServer::Response::withBody(poster, "image/png"));
        server->route("/images/logo.png", LocalHttpServer::Response::withBody(logo, "image/png"));
        const QList<QUrl> urls{server->url("/images/poster.png"), server->url("/images/logo.png")};

        {
            Screen first(cache.path(), urls);
            QVERIFY(first.root);
            QTRY_VERIFY_WITH_TIMEOUT(first.allSettled(), 10000);
            for (QQuickItem *image : first.images())
                QCOMPARE(image->property("status").toInt(), 1);
            // The size comes from the decoded picture, so it shows that the right bytes arrived
            // and not just that some load ended well.
            QCOMPARE(first.images()[0]->property("sourceSize").toSize(), QSize(40, 60));
        }
        const QList<LocalHttpServer::Request> requests = server->requests();
        // One request per image: neither was fetched twice.
        QCOMPARE(requests.size(), 2);
        for (const auto &request : requests)
            QCOMPARE(request.header("user-agent"), QByteArray("Telvora/1.0"));

        // Stored on disk, in the folder given.
        int files = 0;
        for (QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
        // A lower bound, since the cache may keep files of its own beside the two images.
        QVERIFY2(files >= 2, qPrintable(QString::number(files)));

        // A later start with the server gone: the same images, from the cache.
        server.reset();
        {
            Screen second(cache.path(), urls);
            QVERIFY(second.root);
            QTRY_VERIFY_WITH_TIMEOUT(second.allSettled(), 10000);
            for (QQuickItem *image : second.images())
                QCOMPARE(image->property("status").toInt(), 1);
            QCOMPARE(second.images()[0]->property("sourceSize").toSize(), QSize(40, 60));
            QCOMPARE(second.images()[1]->property("sourceSize").toSize(), QSize(32, 32));
        }

        // Nothing cached for an address never loaded: that one fails as it should.
        {
            Screen third(cache.path(), {QUrl(QStringLiteral("http://127.0.0.1:9/never.png"))});
            QTRY_VERIFY_WITH_TIMEOUT(third.allSettled(), 10000);
            // Shows that the successes above were not given to just any address: with no cached
            // copy and no server, the status is Image.Error.
            QCOMPARE(third.images()[0]->property("status").toInt(), 3);
        }
    }

    // Many images at once load through the engine's loading thread and its own manager; every
    // one of them arrives whole and ends up in the one cache.
    void manyImagesAtOnceShareTheCache()
    {
        QTemporaryDir cache;
        LocalHttpServer server;
        QVERIFY(server.listen());
        QList<QUrl> urls;
        // Each width is different, from 10 for i = 0 to 33 for i = 23, so an answer handed to the
        // wrong image shows up as a wrong size.
        for (int i = 0; i < 24; ++i) {
            const QByteArray path = "/p/" + QByteArray::number(i) + ".png";
            server.route(path, LocalHttpServer::Response::withBody(pngOf(QSize(10 + i, 10), Qt::green), "image/png"));
            urls << server.url(path);
        }
        {
            Screen screen(cache.path(), urls);
            QTRY_VERIFY_WITH_TIMEOUT(screen.allSettled(), 20000);
            const auto images = screen.images();
            for (int i = 0; i < images.size(); ++i)
                QCOMPARE(images[i]->property("sourceSize").toSize(), QSize(10 + i, 10));
        }
        const qsizetype fetched = server.requests().size();
        // 24 addresses, 24 requests: loading them together caused no repeats.
        QCOMPARE(fetched, 24);
        {
            Screen again(cache.path(), urls);
            QTRY_VERIFY_WITH_TIMEOUT(again.allSettled(), 20000);
            for (QQuickItem *image : again.images())
                QCOMPARE(image->property("status").toInt(), 1);
        }
        // The count has not moved since the first screen, so the second one sent nothing to the
        // server.
        QCOMPARE(server.requests().size(), fetched);
    }

    // A dead address fails again at once, without the network, until its memory runs out; a load
    // given up is no failure of its address.
    void failedAddressesFailAtOnceForAWhile()
    {
        QTemporaryDir cache;
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.route("/dead.png", LocalHttpServer::Response::withStatus(404));
        server.route("/broken.png", LocalHttpServer::Response::withStatus(500));
        server.route("/logo.png", LocalHttpServer::Response::withBody(pngOf(QSize(8, 8), Qt::blue), "image/png"));
        // Counts the requests that reached the server for one path; each comparison adds 0 or 1. A
        // failure answered from memory leaves this number as it was.
        const auto asked = [&server](const QByteArray &path) {
            int n = 0;
            for (const auto &request : server.requests())
                n += request.path() == path;
            return n;
        };
        // Short enough to wait out below, yet the repeated requests before that wait have to fit
        // into it.
        const std::chrono::milliseconds memory(400);
        ImageNetworkFactory factory(cache.path(), ImageNetworkFactory::kDefaultCacheBytes, memory);
        // Created without a parent, so the pointer here is its owner. It must go before the
        // factory, which the order of declaration ensures.
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        // Runs one request to its end and gives its error code. wait() also returns false when no
        // further signal comes, so isFinished() tells a reply that is already done from a real
        // timeout.
        const auto fetch = [&](const QByteArray &path) {
            std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(server.url(path))));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!finished.wait(10000) && !reply->isFinished())
                return QNetworkReply::TimeoutError;
            return reply->error();
        };

        QCOMPARE(fetch("/dead.png"), QNetworkReply::ContentNotFoundError);
        QCOMPARE(fetch("/broken.png"), QNetworkReply::InternalServerError);
        // The second round must give the same error per address, 404 and 500 kept apart, while the
        // counts below stay at 1.
        QCOMPARE(fetch("/dead.png"), QNetworkReply::ContentNotFoundError);
        QCOMPARE(fetch("/broken.png"), QNetworkReply::InternalServerError);
        QCOMPARE(asked("/dead.png"), 1);
        QCOMPARE(asked("/broken.png"), 1);

        // Given up before any answer, then asked for again: it loads.
        {
            std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(server.url("/logo.png"))));
            reply->abort();
            // The cancelled load ends in an error as well, but the fetch of the same address below
            // must succeed, so a cancellation may not be stored as a failure.
            QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        }
        QCOMPARE(fetch("/logo.png"), QNetworkReply::NoError);

        // Another manager of the same engine (another loading thread) knows it too, and an Image
        // shows the remembered failure as any other.
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nImage { source: \"%1\"; asynchronous: true }\n")
                              .arg(server.url("/dead.png").toString())
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 3, 10000); // Image.Error
        // Still the single request of the first fetch: the failure is remembered in the factory,
        // which both managers share, and not in one manager.
        QCOMPARE(asked("/dead.png"), 1);

        // Once the memory has run out the address is tried again.
        QTest::qWait(int(memory.count()) + 100);
        QCOMPARE(fetch("/dead.png"), QNetworkReply::ContentNotFoundError);
        // From 1 to 2: the 500 ms wait outlasted the 400 ms memory, so this failure came from the
        // server again.
        QCOMPARE(asked("/dead.png"), 2);
    }
};

QTEST_MAIN(TestImageCache)
#include "tst_image_cache.moc"
