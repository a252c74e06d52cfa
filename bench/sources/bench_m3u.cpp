// Our playlist parser on a real or generated playlist file.
//
//   bench_m3u FILE          best of several runs, then the RESULT line
//   bench_m3u --dump FILE   one tab-separated line per entry instead of timings
//
// The input goes the way a downloaded playlist goes in the app: a body without a declared
// charset (UTF-8 when valid, else Latin-1), then the same scanner.

#include "BenchSupport.h"

#include "core/network/ApiClient.h"
#include "data/models/ContentKind.h"
#include "data/services/M3uService.h"

#include <cstring>

namespace {

std::vector<M3uEntry> parseBody(const QByteArray &bytes)
{
    const HttpBody body{bytes, BodyCharset::Utf8OrLatin1};
    const QByteArray utf8 = body.toUtf8();
    return M3uService::parseUtf8(QByteArrayView(utf8));
}

} // namespace

int main(int argc, char **argv)
{
    const bool dump = argc == 3 && std::strcmp(argv[1], "--dump") == 0;
    if (argc != 2 && !dump) {
        std::fprintf(stderr, "usage: bench_m3u [--dump] FILE\n");
        return 2;
    }
    const QByteArray bytes = Bench::readInput(argv[argc - 1]);

    if (dump) {
        for (const M3uEntry &e : parseBody(bytes)) {
            Bench::Line()
                .text(e.id)
                .text(e.name)
                .text(e.logoUrl)
                .text(e.groupTitle)
                .text(e.url)
                .text(e.tvgId)
                .text(ContentKinds::name(e.kind))
                .print();
        }
        return 0;
    }

    auto [bestMs, entries] = Bench::best(7, [&] { return parseBody(bytes); });
    Bench::result("m3u", entries.size(), bytes.size(), bestMs);
    return 0;
}
