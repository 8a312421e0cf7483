// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/PictureScaler.h"

#include "media/ScalingPaths.h"
#include "media/ScalingSide.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace media {

namespace {

using Taps = ScalingSide::Taps;

// Source columns summed down at a time: their sums stay in the processor's cache.
constexpr int64_t kStripSources = 2048;
// Scaled columns made from one strip of sums at most.
constexpr int64_t kStripColumns = 2048;
// Work (source pixels read, scaled pixels made) between two looks at whether to go on.
constexpr int64_t kBandWork = int64_t(1) << 16;
// The least work worth a thread of its own.
constexpr int64_t kWorkPerThread = int64_t(1) << 18;
// The fewest rows handed to a thread at a time.
constexpr int64_t kLeastBandRows = 8;

constexpr int kLanes = kScalingLanes;

struct Job {
    SourcePixels source;
    ScaledRegion region;
    ScaleTarget target;
    ScalingSide columns;
    ScalingSide rows;
    const ScalingLoops* loops;
};

// Whether one thread's work goes on: asked after each piece of work, it looks at the flags once
// a band of work is done. It ends once the run gives the work up or another thread failed.
class Progress {
public:
    Progress(const std::atomic<bool>* abandon, const std::atomic<bool>& failed)
        : abandon_(abandon), failed_(failed) {}

    bool GoOn(int64_t work) {
        done_ += work;
        if (done_ < kBandWork) return true;
        done_ = 0;
        return !failed_.load(std::memory_order_relaxed) &&
               (abandon_ == nullptr || !abandon_->load(std::memory_order_relaxed));
    }

private:
    const std::atomic<bool>* abandon_;
    const std::atomic<bool>& failed_;
    int64_t done_ = 0;
};

// The region's rows, handed out a band at a time to whichever thread asks next: a thread that
// the system runs late (the machine busy with other work) takes fewer, and holds up no one.
class RowBands {
public:
    RowBands(int64_t rows, int threads)
        : rows_(rows), band_(std::max(kLeastBandRows, rows / (4 * int64_t(threads)))) {}

    bool Take(int64_t* begin, int64_t* end) {
        const int64_t first = next_.fetch_add(band_, std::memory_order_relaxed);
        if (first >= rows_) return false;
        *begin = first;
        *end = std::min(first + band_, rows_);
        return true;
    }

private:
    const int64_t rows_;
    const int64_t band_;
    std::atomic<int64_t> next_{0};
};

// Rows of the region when neither side is scaled: the source pixels as they are.
bool CopyRows(const Job& job, int64_t begin, int64_t end, Progress& progress) {
    const ScaledRegion& region = job.region;
    for (int64_t row = begin; row < end; ++row) {
        const uint32_t* in = job.source.pixels + (region.top + row) * job.source.stride + region.left;
        uint32_t* out = job.target.first + row * job.target.rowStep;
        for (int64_t column = 0; column < region.width; ++column, out += job.target.columnStep)
            *out = in[column] & 0xFFFFFFu;
        if (!progress.GoOn(region.width)) return false;
    }
    return true;
}

// Rows of the region made strip by strip of scaled columns: for each row, the sums of each
// source column of the strip down its row taps (`Sum`), then of those across each scaled
// column's taps (`Total`), each type wide enough for the largest sum it can hold.
template <typename Sum, typename Total>
class StripScaler {
public:
    StripScaler(const Job& job, const StripLoops<Sum, Total>& loops)
        : job_(job),
          loops_(loops),
          sums_(size_t(kLanes * kStripSources)),
          totals_(size_t(kLanes)),
          scale_(1.0 / (double(job.columns.Denominator()) * double(job.rows.Denominator()))) {
        taps_.reserve(size_t(kStripColumns));
    }

    bool MakeRows(int64_t begin, int64_t end, Progress& progress) {
        const ScaledRegion& region = job_.region;
        const ScaleTarget& target = job_.target;
        for (int64_t column = 0; column < region.width;) {
            const int64_t stripEnd = NextStrip(column);
            const auto columns = int64_t(taps_.size());
            for (int64_t row = begin; row < end; ++row) {
                const Taps rowTaps = job_.rows.At(region.top + row);
                uint32_t* out = target.first + row * target.rowStep + column * target.columnStep;
                if (sourceEnd_ - sourceFirst_ <= kStripSources) {
                    if (!SumDown(rowTaps, sourceFirst_, sourceEnd_, progress)) return false;
                    loops_.makePixels(taps_.data(), columns, sums_.data(), sourceFirst_, scale_,
                                      out, target.columnStep);
                } else if (!MakeInPieces(rowTaps, out, progress)) {
                    return false;
                }
                if (!progress.GoOn(columns)) return false;
            }
            column = stripEnd;
        }
        return true;
    }

private:
    // The pixels of a strip of one scaled column whose sources alone are more than a strip:
    // summed a strip of sources at a time.
    bool MakeInPieces(const Taps& rowTaps, uint32_t* out, Progress& progress) {
        std::fill_n(totals_.begin(), kLanes, Total(0));
        for (int64_t from = sourceFirst_; from < sourceEnd_; from += kStripSources) {
            const int64_t to = std::min(from + kStripSources, sourceEnd_);
            if (!SumDown(rowTaps, from, to, progress)) return false;
            loops_.sumAcross(taps_.data(), 1, sums_.data(), from, to, totals_.data());
        }
        loops_.writePixels(totals_.data(), 1, scale_, out, job_.target.columnStep);
        return true;
    }

    // Takes the taps of the region's columns from `column` on, as many as one strip holds: up
    // to kStripColumns, over at most kStripSources source columns unless the first needs more.
    // Returns the column after the strip's last.
    int64_t NextStrip(int64_t column) {
        taps_.clear();
        const Taps first = job_.columns.At(job_.region.left + column);
        taps_.push_back(first);
        sourceFirst_ = first.first;
        sourceEnd_ = first.end();
        int64_t end = column + 1;
        for (; end < job_.region.width && int64_t(taps_.size()) < kStripColumns; ++end) {
            const Taps next = job_.columns.At(job_.region.left + end);
            const int64_t sourceEnd = std::max(sourceEnd_, next.end());
            if (sourceEnd - sourceFirst_ > kStripSources) break;
            taps_.push_back(next);
            sourceEnd_ = sourceEnd;
        }
        return end;
    }

    // The sums of source columns [from, to), each byte summed down the row taps, a few rows
    // at a time.
    bool SumDown(const Taps& rowTaps, int64_t from, int64_t to, Progress& progress) {
        const int64_t count = kLanes * (to - from);
        const uint8_t* rows[kRowsSummedAtOnce];
        uint32_t weights[kRowsSummedAtOnce];
        for (int64_t first = 0; first < rowTaps.count; first += kRowsSummedAtOnce) {
            const int64_t rowCount = std::min(kRowsSummedAtOnce, rowTaps.count - first);
            for (int64_t k = 0; k < rowCount; ++k) {
                const int64_t sourceRow = rowTaps.first + first + k;
                rows[k] = reinterpret_cast<const uint8_t*>(job_.source.pixels +
                                                           sourceRow * job_.source.stride + from);
                weights[k] = rowTaps.WeightOf(sourceRow);
            }
            loops_.sumRows(sums_.data(), rows, weights, rowCount, count, first > 0);
            if (!progress.GoOn(rowCount * (to - from))) return false;
        }
        return true;
    }

    const Job& job_;
    const StripLoops<Sum, Total>& loops_;
    std::vector<Taps> taps_;  // of the strip's scaled columns
    int64_t sourceFirst_ = 0, sourceEnd_ = 0;  // the source columns under the strip
    std::vector<Sum> sums_;      // per source column of the strip, per byte
    std::vector<Total> totals_;  // of a scaled column made in pieces, per byte
    double scale_;               // 1 / the denominator of every total
};

// Makes bands of rows of the region while there are any; false when the work ended first.
using RowMaker = bool (*)(const Job&, RowBands&, Progress&);

bool CopyBands(const Job& job, RowBands& bands, Progress& progress) {
    int64_t begin = 0, end = 0;
    while (bands.Take(&begin, &end))
        if (!CopyRows(job, begin, end, progress)) return false;
    return true;
}

template <typename Sum, typename Total>
bool ScaleBands(const Job& job, RowBands& bands, Progress& progress) {
    const StripLoops<Sum, Total>* chosen = nullptr;
    if constexpr (sizeof(Total) == 4) {
        chosen = &job.loops->narrow;
    } else if constexpr (sizeof(Sum) == 4) {
        chosen = &job.loops->mixed;
    } else {
        chosen = &job.loops->wide;
    }
    StripScaler<Sum, Total> scaler(job, *chosen);
    int64_t begin = 0, end = 0;
    while (bands.Take(&begin, &end))
        if (!scaler.MakeRows(begin, end, progress)) return false;
    return true;
}

RowMaker RowMakerFor(const Job& job) {
    if (job.columns.Kept() && job.rows.Kept()) return CopyBands;
    const double largestSum = 255.0 * double(job.rows.Denominator());
    const double largestTotal = largestSum * double(job.columns.Denominator());
    if (largestTotal <= double(kMostNarrowSum)) return ScaleBands<uint32_t, uint32_t>;
    if (largestSum <= double(kMostNarrowSum)) return ScaleBands<uint32_t, uint64_t>;
    return ScaleBands<uint64_t, uint64_t>;
}

// One region's work, shared by the caller and the threads that help it. The caller's job, source
// and target stay valid until MakeAndClose returns, and no helper touches them after that.
class SharedWork {
public:
    SharedWork(const Job& job, RowMaker makeRows, int threads, const std::atomic<bool>* abandon)
        : job_(job), makeRows_(makeRows), bands_(job.region.height, threads), abandon_(abandon) {}

    // On a helping thread: makes bands of rows unless the work is closed.
    void Help() {
        {
            const std::lock_guard lock(mutex_);
            if (closed_) return;
            ++helping_;
        }
        const ScaleOutcome outcome = Make();
        const std::lock_guard lock(mutex_);
        Record(outcome);
        if (--helping_ == 0) helpersDone_.notify_all();
    }

    // On the caller's thread: makes bands of rows until none is left, then closes the work to
    // helpers still to come and waits for those under way.
    ScaleOutcome MakeAndClose() {
        const ScaleOutcome outcome = Make();
        std::unique_lock lock(mutex_);
        Record(outcome);
        closed_ = true;
        helpersDone_.wait(lock, [this] { return helping_ == 0; });
        return outcome_;
    }

private:
    ScaleOutcome Make() {
        try {
            Progress progress(abandon_, failed_);
            return makeRows_(job_, bands_, progress) ? ScaleOutcome::Done : ScaleOutcome::Abandoned;
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return ScaleOutcome::NoMemory;
        }
    }

    // Under `mutex_`: a failure for want of memory outweighs a stop, which outweighs success.
    void Record(ScaleOutcome outcome) {
        if (outcome == ScaleOutcome::NoMemory || outcome_ == ScaleOutcome::Done) outcome_ = outcome;
    }

    const Job job_;
    const RowMaker makeRows_;
    RowBands bands_;
    const std::atomic<bool>* const abandon_;
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable helpersDone_;
    int helping_ = 0;
    bool closed_ = false;
    ScaleOutcome outcome_ = ScaleOutcome::Done;
};

// How many threads the region is worth: about the source pixels read or the scaled pixels
// made, whichever is more, over kWorkPerThread.
int ThreadsFor(const Job& job, int asked) {
    const ScaledRegion& region = job.region;
    const int64_t sourceRows = job.rows.At(region.top + region.height - 1).end() -
                               job.rows.At(region.top).first;
    const int64_t sourceColumns = job.columns.At(region.left + region.width - 1).end() -
                                  job.columns.At(region.left).first;
    const double work = double(std::max(sourceRows, region.height)) *
                        double(std::max(sourceColumns, region.width));
    const int most = asked > 0 ? asked : int(std::max(1u, std::thread::hardware_concurrency()));
    const double worth = std::max(1.0, work / double(kWorkPerThread));
    return int(std::min({double(most), worth, double(region.height)}));
}

}  // namespace

ScaleOutcome ScaleRegion(const SourcePixels& source, const ScaledRegion& region,
                         const ScaleTarget& target, const std::atomic<bool>* abandon,
                         const ScaleSettings& settings) {
    if (region.width <= 0 || region.height <= 0) return ScaleOutcome::Done;
    const Job job{source,
                  region,
                  target,
                  ScalingSide(source.width, region.scaledWidth),
                  ScalingSide(source.height, region.scaledHeight),
                  &ScalingLoopsFor(std::min(settings.widest, platform::simd::Preferred()))};
    const int threads = ThreadsFor(job, settings.threads);
    const auto work = std::make_shared<SharedWork>(job, RowMakerFor(job), threads, abandon);
    // The pool's threads help as they come free: one that comes after the rows are all made
    // finds the work closed and leaves it alone.
    for (int helper = 1; helper < threads; ++helper)
        QThreadPool::globalInstance()->start([work] { work->Help(); });
    return work->MakeAndClose();
}

}  // namespace media
