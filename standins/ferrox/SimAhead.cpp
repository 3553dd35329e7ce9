#include "SimAhead.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "SimRandom.h"

namespace ferrox {
namespace {

constexpr size_t kChunkBytes = 128 * 1024; // words per chunk once a generation runs
constexpr uint32_t kFirstChunk = 8;       // sweeps of the first chunk after a restart
constexpr uint64_t kLead = 32;            // sweeps a caller makes itself before the threads' first
constexpr uint64_t kRetry = 16;           // sweeps a caller makes itself before it asks again
constexpr size_t kSlotsPerThread = 4;
constexpr unsigned kRankSortMax = 48;

// Draws the events of one sweep in the order the module's own generator does: per input in bit
// order its count, then per event its time and edge. With kStore the times and inputs are kept.
template <bool kStore>
unsigned DrawEvents(const SweepPlan& p, Rng& rng, SweepScratch::Events& s)
{
    unsigned ne = 0;
    for (unsigned i = 0; i < p.inputCount; ++i) {
        const SweepPlan::Input& in = p.inputs[i];
        const unsigned n = p.counts == CountMode::Fixed ? in.fixed : rng.Poisson(in.mean, in.limit);
        if constexpr (kStore) {
            if (s.times.size() < size_t(ne) + n) {
                s.times.resize((size_t(ne) + n) * 2);
                s.meta.resize(s.times.size());
            }
        }
        const bool both = in.rise && in.fall;
        const uint32_t meta = (8u + in.bit) | (uint32_t(in.fall && !in.rise) << 8) | (uint32_t(in.stop) << 16);
        for (unsigned j = 0; j < n; ++j) {
            uint64_t t = 0;
            switch (p.times) {
            case TimeMode::Pattern: t = p.first + ((j + 1) * p.span / (n + 1) + unsigned(in.bit)) % p.span; break;
            case TimeMode::Peaks: {
                double x = in.peak + rng.Normal() * p.peakWidth;
                t = p.first + std::min<uint64_t>(p.span - 1, x <= 0 ? 0 : static_cast<uint64_t>(x));
                break;
            }
            case TimeMode::Uniform: t = p.first + rng.Below(p.span); break;
            }
            uint32_t m = meta;
            if (both) m |= uint32_t(rng.Next() >> 63) << 8;
            if constexpr (kStore) {
                s.times[ne] = t;
                s.meta[ne] = m;
            }
            ++ne;
        }
    }
    return ne;
}

// Four sweeps at once, for the common plan: Poisson counts of small mean, uniform times, one
// edge per input. A sweep's draws form one serial chain, and the Poisson loop ends on a branch
// that no predictor can guess; here each input draws five states ahead (enough for up to two
// events), takes its count from three products without a branch and picks its times and the
// state after them by the count. Three or more events (rare at these means) go on one draw at
// a time, as the loop does. The four sweeps' chains are independent, so the processor runs
// them side by side. The draws and their order are exactly those of DrawEvents.
constexpr unsigned kLanes = 4;
constexpr double kLaneMaxMean = 1.5;

bool LanesApply(const SweepPlan& p)
{
    if (p.counts != CountMode::Poisson || p.times != TimeMode::Uniform) return false;
    for (unsigned i = 0; i < p.inputCount; ++i) {
        const SweepPlan::Input& in = p.inputs[i];
        if ((in.rise && in.fall) || !(in.mean > 0) || in.mean > kLaneMaxMean) return false;
    }
    return true;
}

void DrawEventsLanes(const SweepPlan& p, Rng* rng, SweepScratch& s, unsigned* ne)
{
    const size_t room = 2 * size_t(p.inputCount) + 2;
    for (unsigned l = 0; l < kLanes; ++l) {
        ne[l] = 0;
        if (s.lane[l].times.size() < room) {
            s.lane[l].times.resize(room * 2);
            s.lane[l].meta.resize(room * 2);
        }
    }
    for (unsigned i = 0; i < p.inputCount; ++i) {
        const SweepPlan::Input& in = p.inputs[i];
        const double limit = in.limit;
        const uint32_t meta = (8u + in.bit) | (uint32_t(in.fall) << 8) | (uint32_t(in.stop) << 16);
        // x[j][l]: lane l's state after draw j + 1. Written step by step across the lanes, so
        // that the four chains are in flight together.
        uint64_t x[5][kLanes];
        double q[3][kLanes];
        for (unsigned l = 0; l < kLanes; ++l) x[0][l] = Rng::Step(rng[l].s);
        for (unsigned j = 1; j < 5; ++j)
            for (unsigned l = 0; l < kLanes; ++l) x[j][l] = Rng::Step(x[j - 1][l]);
        for (unsigned l = 0; l < kLanes; ++l) q[0][l] = Rng::UnitOf(Rng::Output(x[0][l]));
        for (unsigned j = 1; j < 3; ++j)
            for (unsigned l = 0; l < kLanes; ++l) q[j][l] = q[j - 1][l] * Rng::UnitOf(Rng::Output(x[j][l]));
        for (unsigned l = 0; l < kLanes; ++l) {
            SweepScratch::Events& e = s.lane[l];
            if (q[2][l] > limit) [[unlikely]] {
                rng[l].s = x[2][l];
                unsigned k = 3;
                for (double v = q[2][l] * rng[l].Unit(); v > limit; v *= rng[l].Unit()) ++k;
                if (e.times.size() < ne[l] + k + room) {
                    e.times.resize((ne[l] + k + room) * 2);
                    e.meta.resize(e.times.size());
                }
                for (unsigned j = 0; j < k; ++j) {
                    e.times[ne[l]] = p.first + rng[l].Below(p.span);
                    e.meta[ne[l]++] = meta;
                }
                continue;
            }
            // Products fall, so the count is the number above the limit. Event j takes draw
            // k + 2 + j: for one event draw 3, for two draws 4 and 5.
            const unsigned k = unsigned(q[0][l] > limit) + unsigned(q[1][l] > limit);
            e.times[ne[l]] = p.first + Rng::BelowOf(Rng::Output(k == 2 ? x[3][l] : x[2][l]), p.span);
            e.times[ne[l] + 1] = p.first + Rng::BelowOf(Rng::Output(x[4][l]), p.span);
            e.meta[ne[l]] = meta;
            e.meta[ne[l] + 1] = meta;
            ne[l] += k;
            rng[l].s = k == 0 ? x[0][l] : k == 1 ? x[2][l] : x[4][l];
        }
    }
}

// Sorts the events by time, events of equal time in the order they were drawn. Times are below
// 2^48 (the window registers hold 47-bit values), so time and draw index share one key, and keys
// are unique.
void SortEvents(unsigned ne, SweepScratch::Events& s)
{
    if (s.keys.size() < ne) s.keys.resize(s.times.size());
    uint64_t* k = s.keys.data();
    if (ne > 0xFFFF) {
        std::vector<uint32_t> order(ne);
        for (unsigned i = 0; i < ne; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return s.times[a] < s.times[b]; });
        // Keys then hold the draw index only; the time is looked up again.
        for (unsigned i = 0; i < ne; ++i) k[i] = order[i];
        return;
    }
    if (ne > kRankSortMax) {
        for (unsigned i = 0; i < ne; ++i) k[i] = (s.times[i] << 16) | i;
        std::sort(k, k + ne);
        return;
    }
    // Few events: each key's place is the number of smaller keys. No branch depends on the
    // (random) times, which on a sweep of a few events costs less than the mispredicted
    // branches of any comparison sort.
    uint64_t src[kRankSortMax];
    for (unsigned i = 0; i < ne; ++i) src[i] = (s.times[i] << 16) | i;
    for (unsigned i = 0; i < ne; ++i) {
        unsigned r = 0;
        for (unsigned j = 0; j < ne; ++j) r += src[j] < src[i];
        k[r] = src[i];
    }
}

template <unsigned W>
inline void Put(uint8_t* out, uint64_t w)
{
    if constexpr (W == 8) {
        std::memcpy(out, &w, 8); // little-endian, as on the wire
    } else {
        uint32_t v = static_cast<uint32_t>(w);
        std::memcpy(out, &v, 4);
    }
}

// The words of one sweep from its sorted events, into w; cnt receives the events of STOP1..6.
template <FormatRow F>
uint8_t* EncodeSweep(const SweepPlan& p, const SweepScratch::Events& s, unsigned ne, uint64_t c, Rng& rng, uint8_t* w,
                     uint32_t* cnt)
{
    constexpr unsigned W = F.width;
    constexpr uint64_t kTimeMask = FieldMask(F.timeBits);
    uint64_t common = 0;
    if constexpr (F.sweepBits != 0) common = (c & FieldMask(F.sweepBits)) << F.sweepPos;
    Put<W>(w, 6 | common); // start marker: input code 6 at time 0, tag 0, S fields at the start
    w += W;
    const uint64_t tagConst = p.tags == TagMode::Sweep ? (c & p.tagMask) : uint64_t(p.tagValue & p.tagMask);
    const bool byIndex = ne > 0xFFFF;
    for (unsigned k = 0; k < ne; ++k) {
        const uint64_t key = s.keys[k];
        const uint32_t idx = byIndex ? uint32_t(key) : uint32_t(key & 0xFFFF);
        const uint32_t m = s.meta[idx];
        uint64_t t = s.times[idx] & kTimeMask;
        if (t == kTimeMask) t -= 1; // an all-ones time reads as 0
        if (p.counting) {
            const uint32_t stop = m >> 16;
            if (stop) ++cnt[stop - 1];
        }
        uint64_t word = (m & 15u) | (uint64_t((m >> 8) & 1u) << 4) | (t << 5) | common;
        if constexpr (F.tagBits != 0) {
            // Random tags are the sweep's last draws, so without a tag field they need not be made.
            const uint64_t tag = p.tags == TagMode::Random ? (rng.Next() & p.tagMask) : tagConst;
            word |= (tag & FieldMask(F.tagBits)) << F.tagPos;
        }
        if constexpr (F.s1Bits != 0) word |= (uint64_t(cnt[0]) & FieldMask(F.s1Bits)) << F.s1Pos;
        if constexpr (F.s2Bits != 0) word |= (uint64_t(cnt[1]) & FieldMask(F.s2Bits)) << F.s2Pos;
        Put<W>(w, word);
        w += W;
    }
    return w;
}

// The words of one format: every field position is a constant of the row.
template <FormatRow F>
void MakeSweepsFor(const SweepPlan& p, uint64_t g0, uint64_t c0, uint32_t count, SweepChunk& out,
                   SweepScratch& s, const std::atomic<uint64_t>* abort, uint64_t epoch)
{
    constexpr unsigned W = F.width;
    out.g0 = g0;
    out.count = 0;
    out.bytes = 0;
    if (out.end.size() < count) out.end.resize(count);
    if (p.counting && out.stops.size() < size_t(count) * 6) out.stops.resize(size_t(count) * 6);
    auto room = [&](size_t need) {
        if (out.words.size() < need) out.words.resize(std::max(need, out.words.size() * 2));
        return out.words.data() + out.bytes;
    };

    if (Replayable(p)) {
        SweepReplay r;
        Rng none{1};
        const unsigned ne = DrawEvents<true>(p, none, s.lane[0]);
        SortEvents(ne, s.lane[0]);
        r.words.resize(size_t(ne + 1) * W);
        EncodeSweep<F>(p, s.lane[0], ne, 0, none, r.words.data(), r.stops);
        const size_t bytes = r.words.size();
        StampSweeps(p, r, c0, count, room(size_t(count) * bytes));
        for (uint32_t i = 0; i < count; ++i) {
            out.end[i] = static_cast<uint32_t>((i + 1) * bytes);
            if (p.counting) std::copy(r.stops, r.stops + 6, &out.stops[size_t(i) * 6]);
        }
        out.bytes = size_t(count) * bytes;
        out.count = count;
        return;
    }

    auto emit = [&](uint32_t i, unsigned ne, SweepScratch::Events& e, Rng& rng) {
        SortEvents(ne, e);
        uint32_t cnt[6] = {};
        uint8_t* end = EncodeSweep<F>(p, e, ne, c0 + i, rng, room(out.bytes + size_t(ne + 1) * W), cnt);
        out.bytes = static_cast<size_t>(end - out.words.data());
        out.end[i] = static_cast<uint32_t>(out.bytes);
        if (p.counting) std::copy(cnt, cnt + 6, &out.stops[size_t(i) * 6]);
        out.count = i + 1;
    };
    uint32_t i = 0;
    if (LanesApply(p)) {
        for (; i + kLanes <= count; i += kLanes) {
            if ((i & 31) == 0 && abort && abort->load(std::memory_order_relaxed) != epoch) return;
            Rng rng[kLanes];
            unsigned ne[kLanes];
            for (unsigned l = 0; l < kLanes; ++l) rng[l] = Rng::ForSweep(p.deviceSeed, g0 + i + l);
            DrawEventsLanes(p, rng, s, ne);
            for (unsigned l = 0; l < kLanes; ++l) emit(i + l, ne[l], s.lane[l], rng[l]);
        }
    }
    for (; i < count; ++i) {
        if ((i & 31) == 31 && abort && abort->load(std::memory_order_relaxed) != epoch) return;
        Rng rng = Rng::ForSweep(p.deviceSeed, g0 + i);
        const unsigned ne = DrawEvents<true>(p, rng, s.lane[0]);
        emit(i, ne, s.lane[0], rng);
    }
}

using MakeFn = void (*)(const SweepPlan&, uint64_t, uint64_t, uint32_t, SweepChunk&, SweepScratch&,
                        const std::atomic<uint64_t>*, uint64_t);
struct Maker {
    FormatRow row;
    MakeFn make;
};

// One maker per row of the format table, and format 0x1 at the speed codes 3 to 5 (the table
// holds it for speed code 6).
constexpr size_t kRows = std::size(kFormatRows);
constexpr FormatRow kFormat1 = kFormatRows[7];
static_assert(kFormat1.code == 0x01);

template <size_t... I>
constexpr std::array<Maker, kRows + 3> MakeMakers(std::index_sequence<I...>)
{
    return {Maker{kFormatRows[I], &MakeSweepsFor<kFormatRows[I]>}...,
            Maker{SplitFormat1(kFormat1, 3), &MakeSweepsFor<SplitFormat1(kFormat1, 3)>},
            Maker{SplitFormat1(kFormat1, 4), &MakeSweepsFor<SplitFormat1(kFormat1, 4)>},
            Maker{SplitFormat1(kFormat1, 5), &MakeSweepsFor<SplitFormat1(kFormat1, 5)>}};
}
constexpr auto kMakers = MakeMakers(std::make_index_sequence<kRows>{});

MakeFn FindMaker(const FormatRow& f)
{
    for (const Maker& m : kMakers)
        if (m.row == f) return m.make;
    return nullptr;
}

} // namespace

bool HasSweepMaker(const FormatRow& f) { return FindMaker(f) != nullptr; }

void MakeSweeps(const SweepPlan& plan, uint64_t g0, uint64_t c0, uint32_t count, SweepChunk& out,
                SweepScratch& scratch, const std::atomic<uint64_t>* abort, uint64_t epoch)
{
    out.count = 0;
    out.bytes = 0;
    if (MakeFn make = FindMaker(plan.format)) make(plan, g0, c0, count, out, scratch, abort, epoch);
}

bool Replayable(const SweepPlan& p)
{
    if (p.counts != CountMode::Fixed || p.times != TimeMode::Pattern) return false;
    if (p.tags == TagMode::Random && p.format.tagBits != 0 && p.tagMask != 0) return false;
    for (unsigned i = 0; i < p.inputCount; ++i)
        if (p.inputs[i].rise && p.inputs[i].fall) return false; // a random edge per event
    return true;
}

void MakeReplay(const SweepPlan& plan, SweepReplay& out, SweepScratch& scratch)
{
    SweepChunk one;
    MakeSweeps(plan, 0, 0, 1, one, scratch);
    out.words.assign(one.words.begin(), one.words.begin() + static_cast<std::ptrdiff_t>(one.bytes));
    std::fill(out.stops, out.stops + 6, 0u);
    if (plan.counting && one.count == 1) std::copy(one.stops.begin(), one.stops.begin() + 6, out.stops);
}

// A word and its copies differ in the sweep counter and, but for the start marker, the sweep tag;
// the loop over the words is a plain load, or and store.
template <class T>
void StampAs(const SweepPlan& p, const SweepReplay& r, uint64_t c0, uint64_t count, uint8_t* out)
{
    const FormatRow& f = p.format;
    const size_t n = r.words.size() / sizeof(T);
    if (n == 0) return;
    const uint8_t* one = r.words.data();
    for (uint64_t i = 0; i < count; ++i, out += n * sizeof(T)) {
        const uint64_t c = c0 + i;
        uint64_t common = 0, tag = 0;
        if (f.sweepBits != 0) common = (c & FieldMask(f.sweepBits)) << f.sweepPos;
        if (f.tagBits != 0 && p.tags == TagMode::Sweep) tag = ((c & p.tagMask) & FieldMask(f.tagBits)) << f.tagPos;
        T v;
        std::memcpy(&v, one, sizeof(T));
        v |= static_cast<T>(common);
        std::memcpy(out, &v, sizeof(T));
        const T add = static_cast<T>(common | tag);
        for (size_t k = 1; k < n; ++k) {
            std::memcpy(&v, one + k * sizeof(T), sizeof(T));
            v |= add;
            std::memcpy(out + k * sizeof(T), &v, sizeof(T));
        }
    }
}

void StampSweeps(const SweepPlan& plan, const SweepReplay& r, uint64_t c0, uint64_t count, uint8_t* out)
{
    if (plan.format.width == 8) StampAs<uint64_t>(plan, r, c0, count, out);
    else StampAs<uint32_t>(plan, r, c0, count, out);
}

uint64_t SweepEvents(const SweepPlan& plan, uint64_t g)
{
    if (plan.counts == CountMode::Fixed) {
        uint64_t n = 0;
        for (unsigned i = 0; i < plan.inputCount; ++i) n += plan.inputs[i].fixed;
        return n;
    }
    SweepScratch::Events none;
    Rng rng = Rng::ForSweep(plan.deviceSeed, g);
    return DrawEvents<false>(plan, rng, none);
}

SweepAhead::SweepAhead(int threads)
{
    threads = std::clamp(threads, 1, 8);
    slots_.resize(kSlotsPerThread * size_t(threads) + 2);
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

SweepAhead::~SweepAhead()
{
    {
        std::lock_guard<std::mutex> g(mu_);
        quit_ = true;
        epoch_.fetch_add(1);
    }
    workCv_.notify_all();
    for (std::thread& t : threads_) t.join();
}

// The threads run ahead of the caller by at most twice the sweeps it went through in order
// (made or taken) since it last jumped, and a little more: a caller that keeps taking lets them
// run far ahead, and after a jump (a full FIFO skips sweeps) little made ahead is lost.
bool SweepAhead::MayIssue() const
{
    if (!active_ || slots_[nextSeq_ % slots_.size()].state != State::Free) return false;
    // Sweeps between the caller and aimG_ are the caller's own to make, not run-ahead.
    const uint64_t from = std::max(callerG_, aimG_);
    const uint64_t ahead = nextG_ > from ? nextG_ - from : 0;
    return ahead < 2 * demand_ + 2 * kLead;
}

// Wakes one idle thread when there is a chunk to make and the ring is at least half empty, so
// that each wake-up is worth several chunks: under Wine every wake-up is a call to the wine
// server. A thread that is awake makes chunks until the ring is full.
void SweepAhead::WakeWorker()
{
    if (idle_ > 0 && nextSeq_ - consumeSeq_ <= slots_.size() / 2 && MayIssue()) workCv_.notify_one();
}

void SweepAhead::RestartLocked(uint64_t g)
{
    epoch_.fetch_add(1);
    for (Slot& s : slots_)
        if (s.state == State::Ready) s.state = State::Free; // chunks being filled are freed by their thread
    current_ = nullptr;
    consumeSeq_ = nextSeq_;
    fromG_ = nextG_ = aimG_ = g;
    nextCount_ = std::min(kFirstChunk, maxCount_);
    active_ = true;
}

void SweepAhead::Restart(const SweepPlan& plan, uint64_t g, uint64_t c)
{
    std::lock_guard<std::mutex> lk(mu_);
    plan_ = plan;
    delta_ = c - g;
    double words = 1;
    for (unsigned i = 0; i < plan.inputCount; ++i)
        words += plan.counts == CountMode::Fixed ? double(plan.inputs[i].fixed) : std::max(0.0, plan.inputs[i].mean);
    double sweeps = double(kChunkBytes) / (words * std::max<unsigned>(plan.format.width, 1));
    maxCount_ = static_cast<uint32_t>(std::clamp(sweeps, 1.0, 65536.0));
    callerG_ = g;
    retryAt_ = 0;
    lastG_ = g - 1;
    run_ = demand_ = 0;
    RestartLocked(g);
    WakeWorker();
}

SweepView SweepAhead::View(uint64_t g) const
{
    const SweepChunk& ch = current_->chunk;
    const uint32_t i = static_cast<uint32_t>(g - ch.g0);
    const uint32_t begin = i ? ch.end[i - 1] : 0;
    return SweepView{current_->chunk.words.data() + begin, (ch.end[i] - begin) / plan_.format.width,
                     plan_.counting ? &ch.stops[size_t(i) * 6] : nullptr, ch.count - i, &ch.end[i], begin};
}

void SweepAhead::Used(uint64_t n)
{
    lastG_ += n - 1;
    run_ += n - 1;
}

bool SweepAhead::Take(uint64_t g, bool wait, SweepView* out)
{
    if (g == lastG_ + 1) ++run_;
    else run_ = 0; // a jump
    lastG_ = g;
    // The caller's own chunk needs no lock: no thread touches a slot that is not Free.
    if (current_ && g >= current_->chunk.g0 && g - current_->chunk.g0 < current_->chunk.count) {
        *out = View(g);
        return true;
    }
    // A caller that found nothing ready makes a few sweeps before it asks again.
    if (!wait && g < retryAt_) return false;
    std::unique_lock<std::mutex> lk(mu_);
    const bool got = TakeLocked(g, wait, lk, out);
    if (!got) retryAt_ = g + kRetry;
    WakeWorker();
    return got;
}

bool SweepAhead::TakeLocked(uint64_t g, bool wait, std::unique_lock<std::mutex>& lk, SweepView* out)
{
    callerG_ = g;
    demand_ = run_;
    if (current_) {
        current_->state = State::Free;
        current_ = nullptr;
    }
    auto await = [&](auto ready) {
        WakeWorker();
        waiting_ = true;
        readyCv_.wait(lk, ready);
        waiting_ = false;
    };
    if (g < fromG_) {
        // Before the generation's start: the caller makes its lead, or (a caller that went
        // back) the generation starts anew.
        if (!wait && fromG_ - g <= kLead) return false;
        RestartLocked(g);
        if (!wait) return false;
    }
    for (;;) {
        if (consumeSeq_ == nextSeq_) {
            // Nothing issued that the caller has not passed. When it has overtaken the threads,
            // the next chunk starts ahead of it, by about what it makes while a thread makes a
            // chunk; in-flight chunks behind it are dropped, the generation goes on.
            if (g > nextG_) nextG_ = aimG_ = wait ? g : g + std::max<uint64_t>(kLead, nextCount_);
            else if (wait && g < nextG_) RestartLocked(g);
            if (!wait) return false;
            await([&] { return consumeSeq_ < nextSeq_; });
            continue;
        }
        Slot& s = slots_[consumeSeq_ % slots_.size()];
        if (g < s.g0) return false; // the generation is ahead of the caller
        if (g - s.g0 >= s.count) {
            // The caller is past this chunk: drop it (a chunk still being filled is dropped by its thread).
            if (s.state == State::Ready) s.state = State::Free;
            ++consumeSeq_;
            continue;
        }
        if (s.state != State::Ready) {
            if (!wait) return false;
            await([&] { return s.state == State::Ready; });
        }
        current_ = &s;
        ++consumeSeq_;
        *out = View(g);
        return true;
    }
}

void SweepAhead::Work()
{
    SweepScratch scratch;
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
        while (!quit_ && !MayIssue()) {
            ++idle_;
            workCv_.wait(lk);
            --idle_;
        }
        if (quit_) return;
        Slot& s = slots_[nextSeq_ % slots_.size()];
        s.seq = nextSeq_++;
        s.epoch = epoch_.load();
        s.g0 = nextG_;
        s.count = nextCount_;
        s.state = State::Filling;
        nextG_ += nextCount_;
        nextCount_ = std::min(maxCount_, nextCount_ * 2);
        if (waiting_) readyCv_.notify_one(); // the caller waits for this chunk to be issued
        WakeWorker();                        // the next chunk for another thread
        const SweepPlan plan = plan_;
        const uint64_t c0 = s.g0 + delta_;
        lk.unlock();
        MakeSweeps(plan, s.g0, c0, s.count, s.chunk, scratch, &epoch_, s.epoch);
        made_.fetch_add(s.chunk.count, std::memory_order_relaxed);
        lk.lock();
        const bool wanted = s.epoch == epoch_.load() && s.seq >= consumeSeq_ && s.chunk.count == s.count;
        s.state = wanted ? State::Ready : State::Free;
        if (wanted && waiting_) readyCv_.notify_one();
    }
}

} // namespace ferrox
