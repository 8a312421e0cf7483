// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/vfw/support/RiffWalk.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace riffwalk {

namespace {

// The little-endian value at `at` of a record's data (zero past its end).
uint32_t Field(const QByteArray& record, qsizetype at) {
    return at + 4 <= record.size() ? qFromLittleEndian<uint32_t>(record.constData() + at) : 0;
}

bool Is(const char* id, const char* expected) {
    return std::memcmp(id, expected, 4) == 0;
}

// One pass over one open file: Chunks calls itself for every RIFF and LIST, and Record fills the
// result as header chunks turn up, so a stream's "strh" has to come before its "strf".
class Walker {
public:
    Walker(QFile& file, AviFileChunks& out) : file_(file), out_(out) {}

    // Walks the chunks from `from` to `end`, inside a list of type `listType`.
    bool Chunks(int64_t from, int64_t end, const char* listType) {
        // Fewer than 8 bytes left before `end` cannot hold a chunk header; they end the loop
        // without failing the walk.
        for (int64_t at = from; at + 8 <= end;) {
            char id[4];
            uint32_t size = 0;
            if (!ReadHeader(at, id, &size))
                return false;
            const int64_t data = at + 8;
            // The size field leaves out the byte that pads odd data to an even length: a chunk at
            // 100 of size 5 has its data at 108 and the next chunk at 114.
            const int64_t next = data + int64_t(size) + (size & 1);
            // The padding is not counted here, so a last odd chunk without its padding byte still
            // fits.
            if (data + int64_t(size) > end)
                return false;
            if (Is(id, "RIFF") || Is(id, "LIST")) {
                char type[4];
                if (size < 4 || !ReadAt(data, type, 4))
                    return false;
                if (Is(id, "RIFF"))
                    out_.framesPerRiff.push_back(0);
                // The list's size includes its 4-byte type, so the inner chunks begin after it and
                // end where the list's data end.
                if (!Chunks(data + 4, data + int64_t(size), type))
                    return false;
            } else if (Is(listType, "movi") && (Is(id, "00dc") || Is(id, "00db"))) {
                out_.frameChunks.push_back(size);
                out_.frameOffsets.push_back(data);
                if (!out_.framesPerRiff.empty())
                    ++out_.framesPerRiff.back();
            } else if (Is(id, "avih") || Is(id, "strh") || Is(id, "strf") || Is(id, "dmlh")) {
                Record(id, Read(data, size));
            }
            at = next;
        }
        return true;
    }

private:
    // Keeps the fields of the header record `id` whose data are `d`.
    void Record(const char* id, const QByteArray& d) {
        if (Is(id, "avih")) {
            out_.maxBytesPerSec = Field(d, 4);
            out_.totalFrames = Field(d, 16);
            out_.suggestedBufferSize = Field(d, 28);
        } else if (Is(id, "strh") && d.startsWith("vids")) {
            out_.scale = Field(d, 20);
            out_.rate = Field(d, 24);
            out_.length = Field(d, 32);
            out_.streamBufferSize = Field(d, 36);
            // A "strf" does not say what kind of stream it describes, so this flag ties the next
            // one to the video header. It is cleared after one use, which keeps a later stream's
            // format from overwriting the picture's.
            inVideo_ = true;
        } else if (Is(id, "strf") && inVideo_) {
            out_.width = int32_t(Field(d, 4));
            out_.height = int32_t(Field(d, 8));
            // Field reads bytes 14 to 17: the low half is the bit count, the high half already
            // belongs to the compression at 16.
            out_.bitCount = uint16_t(Field(d, 14) & 0xFFFF);
            out_.compression = Field(d, 16);
            out_.sizeImage = Field(d, 20);
            inVideo_ = false;
        } else if (Is(id, "dmlh")) {
            out_.extendedFrames = Field(d, 0);
        }
    }

    bool ReadAt(int64_t at, char* bytes, int64_t size) {
        return file_.seek(at) && file_.read(bytes, size) == size;
    }
    bool ReadHeader(int64_t at, char* id, uint32_t* size) {
        char header[8];
        if (!ReadAt(at, header, 8))
            return false;
        std::memcpy(id, header, 4);
        *size = qFromLittleEndian<uint32_t>(header + 4);
        return true;
    }
    QByteArray Read(int64_t at, uint32_t size) {
        file_.seek(at);
        // Record uses nothing past byte 40, so the cap of 1 MiB loses no field and bounds the
        // memory for a record that claims a huge size.
        return file_.read(std::min<int64_t>(size, 1 << 20));
    }

    QFile& file_;
    AviFileChunks& out_;
    bool inVideo_ = false;
};

}  // namespace

AviFileChunks Walk(const QString& path) {
    AviFileChunks chunks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return chunks;
    char type[4] = {};
    if (file.size() < 12 || !file.seek(8) || file.read(type, 4) != 4 || !Is(type, "AVI "))
        return chunks;
    Walker walker(file, chunks);
    // The result is filled during the walk, so after a failure the fields found so far remain
    // while `walked` is false.
    chunks.walked = walker.Chunks(0, file.size(), "");
    return chunks;
}

int64_t MostBytesInASecond(const AviFileChunks& chunks) {
    // With a scale of 0 every chunk would begin at second 0 and the window below would never
    // close.
    if (chunks.scale == 0 || chunks.rate == 0)
        return 0;
    const std::vector<int64_t>& sizes = chunks.frameChunks;
    int64_t most = 0;
    for (size_t first = 0; first < sizes.size(); ++first) {
        int64_t bytes = 0;
        // Multiplying instead of dividing keeps the window exact: at scale 1001 and rate 30000, 29
        // * 1001 = 29029 is inside and 30 * 1001 = 30030 is not, so 30 chunks count.
        for (size_t i = first;
             i < sizes.size() && int64_t(i - first) * chunks.scale < int64_t(chunks.rate); ++i)
            bytes += 8 + sizes[i] + (sizes[i] & 1);
        most = std::max(most, bytes);
    }
    return most;
}

int64_t LargestFrameChunk(const AviFileChunks& chunks) {
    const std::vector<int64_t>& sizes = chunks.frameChunks;
    // On an empty vector max_element returns end(), which must not be dereferenced.
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
}

}  // namespace riffwalk
