// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "platform/core/ReelkinError.h"

// The frame collection: plain operations on the list, none touches a stream.

size_t cAVICreator::FramePosition(const FrameIndex& index) const {
    // A number counts from 1: with three frames, 1 to 3 become positions 0 to 2, while 0 and 4
    // raise the error.
    if (const int32_t* position = std::get_if<int32_t>(&index)) {
        if (*position < 1 || *position > FrameCount())
            RaiseRuntimeError(RuntimeError::SubscriptOutOfRange);
        return size_t(*position - 1);
    }
    // Keys match without regard to case. Entries without a key are skipped, so an empty key finds
    // nothing and ends in the error below.
    const QString& key = std::get<QString>(index);
    for (size_t i = 0; i < frames_.size(); ++i)
        if (!frames_[i].key.isEmpty() && frames_[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    RaiseRuntimeError(RuntimeError::SubscriptOutOfRange);
}

std::shared_ptr<cBmp> cAVICreator::Frame(const FrameIndex& Index) const {
    return frames_[FramePosition(Index)].picture;
}

// The frames after the removed one move down, so a number that meant frame 4 means frame 5's old
// neighbour no longer: removing frame 2 makes frame 4 number 3.
void cAVICreator::RemoveFrame(const FrameIndex& Index) {
    frames_.erase(frames_.begin() + std::ptrdiff_t(FramePosition(Index)));
}

// The position counts from 0 and may equal the size, which appends. A key differing only in case
// counts as taken, but any number of frames may have none.
void cAVICreator::InsertFrame(size_t position, std::shared_ptr<cBmp> cb, const QString& key) {
    if (!key.isEmpty())
        for (const FrameEntry& entry : frames_)
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                RaiseRuntimeError(RuntimeError::KeyAlreadyInUse);
    frames_.insert(frames_.begin() + std::ptrdiff_t(position), FrameEntry{std::move(cb), key});
}

void cAVICreator::AddFrame(std::shared_ptr<cBmp> cb, const QString& key) {
    InsertFrame(frames_.size(), std::move(cb), key);
}

void cAVICreator::InsertFrameBefore(std::shared_ptr<cBmp> cb, const FrameIndex& keyBefore,
                                    const QString& key) {
    InsertFrame(FramePosition(keyBefore), std::move(cb), key);
}

void cAVICreator::InsertFrameAfter(std::shared_ptr<cBmp> cb, const FrameIndex& keyAfter,
                                   const QString& key) {
    // After frame 2, FramePosition gives 1 and the new entry goes to position 2, as the third
    // frame.
    InsertFrame(FramePosition(keyAfter) + 1, std::move(cb), key);
}

