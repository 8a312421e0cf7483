// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/AviHeaderLayout.h"

#include "platform/vfw/AviHeaderRecords.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace platform::vfw {

namespace {

using avirecord::ChunkHeader;
using avirecord::ListHeader;

// The offset in `bytes` of the first chunk `id` among the chunks from `from` up to `end`,
// looking into "RIFF" and "LIST" chunks on the way; -1 when there is none.
qsizetype FindChunk(const QByteArray& bytes, qsizetype from, qsizetype end, const char* id) {
    end = std::min(end, bytes.size());
    for (qsizetype at = from; at >= 0 && at + qsizetype(sizeof(ChunkHeader)) <= end;) {
        ChunkHeader header;
        std::memcpy(&header, bytes.constData() + at, sizeof header);
        if (std::memcmp(header.id, id, 4) == 0)
            return at;
        const uint32_t size = qFromLittleEndian(header.size);
        const qsizetype next = at + qsizetype(sizeof(ChunkHeader)) + qsizetype(size) + (size & 1);
        if (std::memcmp(header.id, "RIFF", 4) == 0 || std::memcmp(header.id, "LIST", 4) == 0) {
            const qsizetype inside = FindChunk(bytes, at + qsizetype(sizeof(ListHeader)), next, id);
            if (inside >= 0)
                return inside;
        }
        at = next;
    }
    return -1;
}

// The offset of the data of the chunk at `chunk` (-1 for none).
int64_t DataOf(qsizetype chunk) {
    return chunk < 0 ? -1 : int64_t(chunk) + int64_t(sizeof(ChunkHeader));
}

}  // namespace

AviHeaderLayout AviHeaderLayout::Of(const QByteArray& head) {
    AviHeaderLayout layout;
    const qsizetype avih = FindChunk(head, 0, head.size(), "avih");
    const qsizetype strh = FindChunk(head, 0, head.size(), "strh");
    const qsizetype strf = strh < 0 ? -1 : FindChunk(head, strh, head.size(), "strf");
    layout.mainHeader = DataOf(avih);
    layout.streamHeader = DataOf(strh);
    layout.format = DataOf(strf);
    if (strf >= 0)
        layout.formatSize = qFromLittleEndian<uint32_t>(head.constData() + strf + 4);
    return layout;
}

bool AviHeaderLayout::Complete(const QByteArray& head) const {
    const auto inside = [&head](int64_t offset, int64_t size) {
        return offset >= 0 && offset + size <= head.size();
    };
    return inside(mainHeader, sizeof(avirecord::MainHeader)) &&
           inside(streamHeader, sizeof(avirecord::StreamHeader)) &&
           formatSize >= int64_t(sizeof(avirecord::VideoFormat)) && inside(format, formatSize);
}

}  // namespace platform::vfw
