// SPDX-License-Identifier: GPL-3.0-or-later
// Walks the chunks of an AVI file and checks the header fields that readers size buffers and
// rates by against what the chunks hold: the most bytes in one second, the largest chunk, an
// uncompressed frame's size with its row padding, and in an OpenDML file the first RIFF's frame
// count in the main header. Prints the figures; exits 1 when one disagrees.
//
//   avi_header_check <file.avi>

#include "tests/platform/vfw/support/RiffWalk.h"

#include <QString>

#include <cstdio>

namespace {

int failures = 0;

void Check(const char* what, int64_t written, int64_t expected) {
    const bool same = written == expected;
    std::printf("%-36s %14lld %14lld %s\n", what, static_cast<long long>(written),
                static_cast<long long>(expected), same ? "ok" : "WRONG");
    failures += same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: avi_header_check <file.avi>\n");
        return 2;
    }
    const riffwalk::AviFileChunks chunks = riffwalk::Walk(QString::fromLocal8Bit(argv[1]));
    if (!chunks.walked) {
        std::fprintf(stderr, "%s: not an AVI file whose chunks can be walked\n", argv[1]);
        return 1;
    }
    const int64_t frames = int64_t(chunks.frameChunks.size());
    std::printf("%zu RIFF, %lld frame chunks\n", chunks.framesPerRiff.size(),
                static_cast<long long>(frames));
    std::printf("%-36s %14s %14s\n", "field", "written", "from chunks");
    Check("avih dwMaxBytesPerSec", chunks.maxBytesPerSec, riffwalk::MostBytesInASecond(chunks));
    Check("avih dwSuggestedBufferSize", chunks.suggestedBufferSize,
          riffwalk::LargestFrameChunk(chunks));
    Check("strh dwSuggestedBufferSize", chunks.streamBufferSize,
          riffwalk::LargestFrameChunk(chunks));
    Check("strh dwLength", chunks.length, frames);
    if (chunks.compression == 0) {
        const int64_t stride = (int64_t(chunks.width) * chunks.bitCount + 31) / 32 * 4;
        Check("strf biSizeImage", chunks.sizeImage, stride * chunks.height);
    }
    if (chunks.framesPerRiff.size() > 1) {
        Check("avih dwTotalFrames (first RIFF)", chunks.totalFrames, chunks.framesPerRiff[0]);
        Check("dmlh dwTotalFrames", chunks.extendedFrames, frames);
    } else {
        Check("avih dwTotalFrames", chunks.totalFrames, frames);
    }
    return failures == 0 ? 0 : 1;
}
