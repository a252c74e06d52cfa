// The box file reader: an arbitrary file opened as a box, read back the way the store reads its
// records, and opened again. The first input byte picks whether the frames' checksums are made
// right before the file is written, so the fuzzer gets past them to the frame contents.
//
// What must hold for any file: opening either fails with BoxException or gives a box whose
// entries survive closing and opening again, and which still takes a write.
#include "FuzzSupport.h"

#include "data/models/RecordFields.h"
#include "data/services/StorageService.h"
#include "data/services/box/Box.h"
#include "data/services/box/BoxCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {

quint32 readU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// Rewrites the checksum of every frame whose length fits, walking the frames as the reader does.
void fixChecksums(QByteArray &bytes)
{
    qsizetype offset = 0;
    while (bytes.size() - offset >= 4) {
        const quint32 length = readU32(bytes.constData() + offset);
        if (length < quint32(box::kMinFrameLength) || qsizetype(length) > bytes.size() - offset)
            return;
        const quint32 crc = box::crc32(bytes.constData() + offset, qsizetype(length) - 4);
        for (int i = 0; i < 4; ++i)
            bytes[offset + qsizetype(length) - 4 + i] = char((crc >> (8 * i)) & 0xFF);
        offset += qsizetype(length);
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// The entries as the frames that store them, in key order: compared as bytes, a NaN equals itself.
std::vector<QByteArray> frames(const box::Box &box)
{
    std::vector<std::pair<QString, QVariant>> entries = box.entries();
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<QByteArray> out;
    for (const auto &[key, value] : entries)
        out.push_back(box::encodePutFrame(key, value));
    return out;
}

void checkBox(const QString &directory)
{
    std::vector<QByteArray> first;
    try {
        first = frames(*box::Box::open(directory, QStringLiteral("fuzz")));
    } catch (const box::BoxException &) {
        return;
    }
    // The first open cut any damaged tail; what it kept must read the same again.
    std::unique_ptr<box::Box> again = box::Box::open(directory, QStringLiteral("fuzz"));
    if (frames(*again) != first)
        std::abort();
    again->put(QStringLiteral("written after"), QStringLiteral("kept"));
    again.reset();
    if (box::Box::open(directory, QStringLiteral("fuzz"))->get(QStringLiteral("written after")) != QStringLiteral("kept"))
        std::abort();
}

// The same bytes as each of the store's boxes, read through the store's strict record readers.
void checkStore(const QString &directory, const QByteArray &bytes)
{
    for (const QString &name : {StorageService::profilesBox, StorageService::favoritesBox, StorageService::settingsBox,
                                StorageService::continueWatchingBox})
        writeFile(QDir(directory).filePath(box::Box::boxFileName(name)), bytes);
    StorageService storage(directory);
    try {
        storage.init();
    } catch (const box::BoxException &) {
        return;
    }
    const auto read = [](auto reader) {
        try {
            reader();
        } catch (const RecordFormatException &) {
        } catch (const SettingTypeException &) {
        }
    };
    read([&] { (void)storage.getProfiles(); });
    read([&] { (void)storage.getFavorites(); });
    read([&] { (void)storage.getContinueWatching(); });
    read([&] { (void)storage.getActiveProfileId(); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1)
        fixChecksums(bytes);
    QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    writeFile(QDir(dir.path()).filePath(box::Box::boxFileName(QStringLiteral("fuzz"))), bytes);
    checkBox(dir.path());
    checkStore(dir.path(), bytes);
    return 0;
}
