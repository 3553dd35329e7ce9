// Event generation and the FIFO of a simulated module.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "SimModule.h"
#include "SimRandom.h"

namespace ferrox {
namespace {

constexpr uint64_t kExactSkips = 4096;       // sweeps lost to a full FIFO counted exactly per call
constexpr uint64_t kReplayBytes = 128 * 1024; // replayed sweeps stamped at once

// DAC channel of the threshold of a hardware input bit (register 0x0C bit b): model 6 feeds
// STOP1..STOP7 from thresholds 1..7 and STOP8 from threshold 0; models 4 and 5 feed bit b from
// threshold b, and model 5 has its two thresholds on DAC channels 2 and 5.
int DacChannelOfBit(int model, unsigned bit)
{
    if (model == 6) return bit < 7 ? int(bit) + 1 : 0;
    if (model == 5) return bit == 0 ? 2 : 5;
    return int(bit);
}

} // namespace

bool SimModule::DdrInUse() const { return cfg_.ddr && (reg_[0x09] & 0x20); }

uint64_t SimModule::FifoCapacity() const
{
    if (DdrInUse()) {
        if (cfg_.ddrBytes) return cfg_.ddrBytes & ~uint64_t(7);
        int code = std::clamp((reg_[0x09] >> 6) & 7, 1, 5);
        return (1ull << 20) << (code - 1); // 1 MiB to 16 MiB
    }
    return cfg_.internalWords * 8;
}

void SimModule::ResizeFifo()
{
    // Only an empty FIFO changes its size (DDR memory switched on or off, another size code).
    fifoCap_ = FifoCapacity();
    if (fifo_.size() != fifoCap_) {
        fifo_.assign(fifoCap_, 0);
        fifo_.shrink_to_fit();
    }
    fifoHead_ = fifoSize_ = 0;
}

void SimModule::FifoReset(int64_t now)
{
    ResizeFifo();
    flushBytes_ = 0;
    lostPending_ = false;
    fifoFull_ = false;
    readCarry_ = 0;
    memReadyAt_ = now + int64_t(cfg_.resetReadyMs) * 1000000;
    // The reset empties the memory, not the acquisition: an armed module goes on with its run
    // (its run bit, presets and clocks untouched), and the sweeps after the reset count from 1.
    sweepCounter_ = 0;
}

void SimModule::PushWord(uint64_t word, unsigned width)
{
    if (FifoFree() < width) {
        ++stats_.wordsDropped;
        fifoFull_ = true;
        lostPending_ = true;
        return;
    }
    if (lostPending_) {
        word |= 1ull << (width * 8 - 1);
        lostPending_ = false;
    }
    uint64_t pos = fifoHead_ + fifoSize_;
    if (pos >= fifoCap_) pos -= fifoCap_;
    if (pos + width <= fifoCap_) {
        std::memcpy(&fifo_[pos], &word, width); // little-endian, as on the wire
    } else {
        for (unsigned i = 0; i < width; ++i) fifo_[(pos + i) % fifoCap_] = static_cast<uint8_t>(word >> (8 * i));
    }
    fifoSize_ += width;
    fifoWidth_ = width;
    ++stats_.wordsStored;
}

void SimModule::PushWords(uint8_t* words, uint64_t count, unsigned width)
{
    // As PushWord word by word: the FIFO does not drain within one sweep, so the words that fit
    // are the first ones, and once one is dropped the rest are too.
    const uint64_t fit = std::min<uint64_t>(count, FifoFree() / width);
    if (fit > 0) {
        if (lostPending_) {
            words[width - 1] |= 0x80; // the top bit of the first word (little-endian)
            lostPending_ = false;
        }
        uint64_t pos = fifoHead_ + fifoSize_;
        if (pos >= fifoCap_) pos -= fifoCap_;
        const uint64_t bytes = fit * width;
        const uint64_t first = std::min(bytes, fifoCap_ - pos);
        std::memcpy(&fifo_[pos], words, first);
        if (bytes > first) std::memcpy(&fifo_[0], words + first, bytes - first);
        fifoSize_ += bytes;
        fifoWidth_ = width;
        stats_.wordsStored += fit;
    }
    if (fit < count) {
        stats_.wordsDropped += count - fit;
        fifoFull_ = true;
        lostPending_ = true;
    }
}

void SimModule::InjectFifoFull()
{
    fifoFull_ = true;
    lostPending_ = true;
}

void SimModule::SetRate(double sweepsPerSecond)
{
    if (rate_ <= 0 && sweepsPerSecond > 0) nextSweepNs_ = double(runNs_);
    rate_ = std::max(0.0, sweepsPerSecond);
}

void SimModule::StartRun()
{
    running_ = true;
    presetStatus_ = 0;
    nextSweepNs_ = double(runNs_);
    nextStatusNs_ = runNs_ + int64_t(cfg_.streamStatusMs) * 1000000;
    scalerNs_ = runNs_;
}

void SimModule::StopByPreset(uint16_t statusBit)
{
    running_ = false;
    presetStatus_ |= statusBit;
    ++stats_.presetStops;
}

bool SimModule::Endless() const { return Reg48(0x13) >= (1ull << 40); }

bool SimModule::TimedSweeps() const
{
    if ((rate_ <= 0 && !cfg_.rateMax) || inputs_.paused || !source_.empty()) return false;
    if (!(reg_[0x00] & 1)) return false;
    if ((reg_[0x08] & 0xC0) == 0xC0) return false; // the inputs carry the calibration pulses
    if (cfg_.model == 6 && (reg_[0x0B] & 0x2000) && cfg_.swStartOnly) return false;
    return true;
}

bool SimModule::InputEnabled(unsigned bit) const
{
    unsigned inputs = (cfg_.caps >> 19) & 15;
    if (inputs == 0 || inputs > 8) inputs = 8;
    if (cfg_.model == 5) inputs = 2;
    if (bit >= inputs) return false;
    if (!(((reg_[0x0C] | reg_[0x0D]) >> bit) & 1)) return false;
    // START of models 4 and 5 gives events only with start-event generation (0x0C bit 15).
    if (cfg_.model != 6 && bit == 0 && !(reg_[0x0C] & 0x8000)) return false;
    if (cfg_.pulseHeight > 0 && dac_[DacChannelOfBit(cfg_.model, bit)] > cfg_.pulseHeight) return false;
    return true;
}

bool SimModule::CheckScalerPresets()
{
    if (!(reg_[0x07] & 0x0100)) return false;
    for (int i = 0; i < 2; ++i)
        if ((reg_[0x54] & (0x100 << i)) && scalerPreset_[i] && scaler_[4 + i] >= int64_t(scalerPreset_[i])) return true;
    return false;
}

void SimModule::GenerateSweep(bool pulse)
{
    if (!pulse && TakeSweepAhead()) return;
    ++genIndex_;
    bool endless = Endless() && !pulse;
    if (!endless) {
        ++sweepCounter_;
        ++sweepsSinceLoad_;
        ++stats_.sweeps;
    }
    Rng rng = Rng::ForSweep(DeviceSeed(cfg_.seed, index_), genIndex_);
    const FormatRow f = Format();
    uint64_t first, span;
    EventWindow(&first, &span);
    if (endless) {
        // Times keep rising: this chunk covers one sweep period of the run.
        double periodNs = rate_ > 0 ? 1e9 / rate_ : 1e6;
        first = static_cast<uint64_t>(nextSweepNs_ / UnitNs());
        span = std::max<uint64_t>(1, static_cast<uint64_t>(periodNs / UnitNs()));
    }

    std::vector<PendingEvent>& evs = sweepEvents_;
    evs.clear();
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!InputEnabled(bit)) continue;
        bool rise = (reg_[0x0C] >> bit) & 1, fall = (reg_[0x0D] >> bit) & 1;
        unsigned n = pulse ? 1u
                   : cfg_.counts == CountMode::Fixed ? static_cast<unsigned>(cfg_.events[bit] + 0.5)
                                                     : rng.Poisson(cfg_.events[bit], poissonLimit_[bit]);
        for (unsigned j = 0; j < n; ++j) {
            uint64_t t;
            if (pulse) {
                t = uint64_t(std::max<int64_t>(0, 10 + cfg_.skew[bit]));
            } else if (cfg_.times == TimeMode::Pattern) {
                t = first + ((j + 1) * span / (n + 1) + bit) % span;
            } else if (cfg_.times == TimeMode::Peaks) {
                double x = cfg_.peaks[bit % cfg_.peaks.size()] + rng.Normal() * cfg_.peakWidth;
                t = first + std::min<uint64_t>(span - 1, x <= 0 ? 0 : static_cast<uint64_t>(x));
            } else {
                t = first + rng.Below(span);
            }
            uint8_t edge = rise && fall ? uint8_t(rng.Next() >> 63) : uint8_t(fall && !rise);
            evs.push_back({t, uint8_t(8 + bit), edge, uint8_t(bit)});
        }
    }
    // In time order; events of equal time keep the order of their inputs.
    if (evs.size() > 32) {
        std::stable_sort(evs.begin(), evs.end(), [](const PendingEvent& a, const PendingEvent& b) { return a.time < b.time; });
    } else {
        for (size_t i = 1; i < evs.size(); ++i)
            for (size_t j = i; j > 0 && evs[j].time < evs[j - 1].time; --j) std::swap(evs[j], evs[j - 1]);
    }

    const uint64_t timeMask = FieldMask(f.timeBits);
    const uint16_t tagMask = reg_[0x0E];
    const bool counting = (reg_[0x50] & 0x0008) && cfg_.scalerEvents;
    EventFields e{};
    e.sweep = sweepCounter_;
    if (!endless) {
        e.code = 6; // start marker: input code 6 at time 0
        e.s1 = uint64_t(scaler_[0]);
        e.s2 = uint64_t(scaler_[1]);
        PushWord(EncodeWord(f, e), f.width);
    }
    for (const PendingEvent& p : evs) {
        if (counting) {
            int stop = cfg_.model == 6 ? p.bit + 1 : p.bit; // STOP number; 0 is START
            if (stop >= 1 && stop <= 6) ++scaler_[stop - 1];
        }
        e.code = p.code;
        e.edge = p.edge;
        e.time = p.time & timeMask;
        if (e.time == timeMask) e.time -= 1; // an all-ones time reads as 0
        switch (cfg_.tags) {
        case TagMode::Random: e.tag = rng.Next() & tagMask; break;
        case TagMode::Sweep: e.tag = sweepCounter_ & tagMask; break;
        case TagMode::Fixed: e.tag = cfg_.tagValue & tagMask; break;
        }
        e.s1 = uint64_t(scaler_[0]);
        e.s2 = uint64_t(scaler_[1]);
        PushWord(EncodeWord(f, e), f.width);
        ++stats_.events;
    }

    if ((reg_[0x07] & 0x0010) && sweepPreset_ && sweepsSinceLoad_ >= sweepPreset_) StopByPreset(0x1000);
    else if (CheckScalerPresets()) StopByPreset(0x0200);
}

void SimModule::SkipSweeps(uint64_t n)
{
    // The FIFO is full: these sweeps happen, but none of their words is stored. Their words
    // count as dropped: exactly with fixed counts; with Poisson counts each sweep's from its own
    // draws, up to kExactSkips sweeps in one call, and beyond them (a clock far ahead of the
    // calls) by the mean, so that a call that finds many sweeps due stays short.
    const SweepPlan& plan = Plan();
    uint64_t events = 0;
    if (plan.counts == CountMode::Fixed) {
        events = SweepEvents(plan, 0) * n;
    } else {
        const uint64_t exact = std::min(n, kExactSkips);
        for (uint64_t i = 1; i <= exact; ++i) events += SweepEvents(plan, genIndex_ + i);
        double mean = 0;
        for (unsigned i = 0; i < plan.inputCount; ++i) mean += std::max(0.0, plan.inputs[i].mean);
        events += static_cast<uint64_t>(mean * double(n - exact) + 0.5);
    }
    const bool endless = Endless();
    genIndex_ += n;
    if (!endless) {
        sweepCounter_ += n;
        sweepsSinceLoad_ += n;
        stats_.sweeps += n;
    }
    stats_.events += events;
    stats_.wordsDropped += events + (endless ? 0 : n); // and a start marker per sweep
    fifoFull_ = true;
    lostPending_ = true;
}

template <class Due>
uint64_t SimModule::TakeSweepsAhead(Due due, uint64_t minFree)
{
    // Several sweeps of the threads' current chunk in one copy, when nothing depends on the
    // moment of each: no S fields, no scaler preset, the sweep preset not passed, every sweep
    // starting with minFree bytes free in the FIFO (as the one-by-one loops ask) and fitting
    // whole (a sweep that would be cut is left to GenerateSweep).
    if (!cfg_.fast || planDirty_ || !(replayOn_ || (aheadOn_ && ahead_))) return 0;
    const SweepPlan& p = plan_;
    const FormatRow& f = p.format;
    if (f.s1Bits || f.s2Bits || (reg_[0x07] & 0x0100) || Endless()) return 0;
    const uint64_t g = genIndex_ + 1, c = sweepCounter_ + 1;
    const bool preset = (reg_[0x07] & 0x0010) && sweepPreset_;
    if (preset && sweepsSinceLoad_ >= sweepPreset_) return 0;
    const uint64_t left = preset ? sweepPreset_ - sweepsSinceLoad_ : ~0ull;
    const uint64_t free = FifoFree();
    uint64_t bytes = 0, n = 0;
    uint8_t* words = nullptr;
    if (replayOn_) {
        // Every sweep has the same size: as many as fit, up to kReplayBytes at once.
        const uint64_t size = replay_.words.size(), need = std::max(minFree, size);
        const uint64_t fit = free >= need ? std::min((free - need) / size + 1, std::max<uint64_t>(1, kReplayBytes / size)) : 0;
        n = due(std::min(fit, left));
        if (n == 0) return 0;
        bytes = n * size;
        if (stamped_.size() < bytes) stamped_.resize(bytes);
        StampSweeps(p, replay_, c, n, stamped_.data());
        words = stamped_.data();
        if (p.counting)
            for (int k = 0; k < 6; ++k) scaler_[k] += int64_t(replay_.stops[k]) * int64_t(n);
    } else {
        if (c - g != aheadDelta_) return 0;
        SweepView v;
        if (!ahead_->Take(g, aheadWait_, &v)) return 0;
        const uint64_t most = due(std::min<uint64_t>(v.run, left));
        for (uint32_t prev = v.begin; n < most; ++n) {
            const uint64_t b = v.ends[n] - prev;
            if (free - bytes < minFree || b > free - bytes) break;
            bytes += b;
            prev = v.ends[n];
        }
        if (n == 0) return 0;
        if (v.stops) {
            for (uint64_t i = 0; i < n; ++i)
                for (int k = 0; k < 6; ++k) scaler_[k] += v.stops[i * 6 + k];
        }
        ahead_->Used(n);
        words = v.words;
    }
    const uint64_t count = bytes / f.width;
    PushWords(words, count, f.width);
    genIndex_ += n;
    sweepCounter_ += n;
    sweepsSinceLoad_ += n;
    stats_.sweeps += n;
    stats_.sweepsAhead += n;
    stats_.events += count - n;
    if (preset && sweepsSinceLoad_ >= sweepPreset_) StopByPreset(0x1000);
    return n;
}

SweepPlan SimModule::MakePlan() const
{
    SweepPlan p;
    p.format = Format();
    p.deviceSeed = DeviceSeed(cfg_.seed, index_);
    EventWindow(&p.first, &p.span);
    p.counting = (reg_[0x50] & 0x0008) && cfg_.scalerEvents;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!InputEnabled(bit)) continue;
        SweepPlan::Input& in = p.inputs[p.inputCount++];
        in.bit = static_cast<uint8_t>(bit);
        in.rise = (reg_[0x0C] >> bit) & 1;
        in.fall = (reg_[0x0D] >> bit) & 1;
        int stop = cfg_.model == 6 ? int(bit) + 1 : int(bit); // STOP number; 0 is START
        in.stop = p.counting && stop >= 1 && stop <= 6 ? static_cast<uint8_t>(stop) : 0;
        in.fixed = static_cast<unsigned>(cfg_.events[bit] + 0.5);
        in.mean = cfg_.events[bit];
        in.limit = poissonLimit_[bit];
        in.peak = cfg_.peaks[bit % cfg_.peaks.size()];
    }
    p.counts = cfg_.counts;
    p.times = cfg_.times;
    p.peakWidth = cfg_.peakWidth;
    p.tags = cfg_.tags;
    p.tagMask = reg_[0x0E];
    p.tagValue = cfg_.tagValue;
    return p;
}

const SweepPlan& SimModule::Plan()
{
    if (planDirty_) {
        SweepPlan p = MakePlan();
        if (!(p == plan_)) {
            plan_ = p;
            planAhead_ = HasSweepMaker(plan_.format);
            aheadOn_ = false;
            replayOn_ = cfg_.fast && planAhead_ && Replayable(plan_);
            if (replayOn_) MakeReplay(plan_, replay_, ownScratch_);
        }
        planDirty_ = false;
    }
    return plan_;
}

bool SimModule::TakeFromThreads(const SweepPlan& p, uint64_t g, uint64_t c, SweepView* v)
{
    if (!ahead_) ahead_ = std::make_unique<SweepAhead>(cfg_.fastThreads);
    if (!aheadOn_ || c - g != aheadDelta_) {
        ahead_->Restart(p, g, c);
        aheadOn_ = true;
        aheadDelta_ = c - g;
    }
    return ahead_->Take(g, aheadWait_, v);
}

bool SimModule::TakeSweepAhead()
{
    if (!cfg_.fast || Endless()) return false; // endless times follow the run's clock
    const SweepPlan& p = Plan();
    if (!planAhead_) return false;
    const uint64_t g = genIndex_ + 1, c = sweepCounter_ + 1;
    const FormatRow& f = p.format;
    SweepView v;
    if (replayOn_) {
        stamped_.resize(std::max(stamped_.size(), replay_.words.size()));
        StampSweeps(p, replay_, c, 1, stamped_.data());
        v = SweepView{stamped_.data(), uint32_t(replay_.words.size() / f.width), p.counting ? replay_.stops : nullptr, 1, nullptr, 0};
        ++stats_.sweepsAhead;
    } else if (TakeFromThreads(p, g, c, &v)) {
        ++stats_.sweepsAhead;
    } else {
        MakeSweeps(p, g, c, 1, own_, ownScratch_);
        v = SweepView{own_.words.data(), own_.end[0] / f.width, p.counting ? own_.stops.data() : nullptr, 1, own_.end.data(), 0};
    }
    genIndex_ = g;
    sweepCounter_ = c;
    ++sweepsSinceLoad_;
    ++stats_.sweeps;
    if ((f.s1Bits || f.s2Bits) && (scaler_[0] || scaler_[1])) {
        // The S fields were counted from the sweep's start: add the counters' values at its start.
        const uint64_t base[2] = {uint64_t(scaler_[0]), uint64_t(scaler_[1])};
        const uint8_t pos[2] = {f.s1Pos, f.s2Pos}, bits[2] = {f.s1Bits, f.s2Bits};
        for (uint32_t i = 0; i < v.count; ++i) {
            uint64_t w = 0;
            std::memcpy(&w, v.words + size_t(i) * f.width, f.width);
            for (int k = 0; k < 2; ++k) {
                if (!bits[k]) continue;
                const uint64_t m = FieldMask(bits[k]);
                const uint64_t field = (((w >> pos[k]) & m) + base[k]) & m;
                w = (w & ~(m << pos[k])) | (field << pos[k]);
            }
            std::memcpy(v.words + size_t(i) * f.width, &w, f.width);
        }
    }
    if (v.stops)
        for (int k = 0; k < 6; ++k) scaler_[k] += v.stops[k];
    PushWords(v.words, v.count, f.width);
    stats_.events += v.count - 1;
    if ((reg_[0x07] & 0x0010) && sweepPreset_ && sweepsSinceLoad_ >= sweepPreset_) StopByPreset(0x1000);
    else if (CheckScalerPresets()) StopByPreset(0x0200);
    return true;
}

void SimModule::EmitCounterWords()
{
    // Stream status: real time, live time and sweeps as counter words (registers 6, 7, 8).
    const FormatRow f = Format();
    double tick = TickNs();
    uint64_t v[3] = {static_cast<uint64_t>(double(counterNs_) / tick),
                     static_cast<uint64_t>(double(counterNs_) * (1.0 - cfg_.deadFraction) / tick), sweepCounter_};
    for (unsigned i = 0; i < 3; ++i) {
        uint64_t r = 6 + i;
        if (f.width == 8) {
            PushWord(1 | (r << 4) | ((v[i] & FieldMask(56)) << 8), 8);
        } else {
            PushWord(1 | (r << 4) | ((v[i] & 0xFFFFFF) << 8), 4);
            PushWord(2 | (r << 4) | (((v[i] >> 24) & 0xFFFFFF) << 8), 4);
        }
    }
}

void SimModule::GenerateTestWords(int64_t dtNs)
{
    testCarry_ += cfg_.testRate * double(dtNs) * 1e-9;
    uint64_t n = static_cast<uint64_t>(testCarry_);
    testCarry_ -= double(n);
    n = std::min<uint64_t>(n, FifoFree() / 8); // the pattern generator waits for room
    bool counterTest = (reg_[0x02] & 3) && (reg_[0x02] & 8);
    uint16_t p = reg_[0x39];
    for (uint64_t i = 0; i < n; ++i, ++testWords_) {
        uint64_t k = testWords_;
        uint64_t u0, u1, u2, u3;
        if (counterTest) {
            // Four incrementing 16-bit counters.
            u0 = k & 0xFFFF, u1 = (k + 1) & 0xFFFF, u2 = (k + 2) & 0xFFFF, u3 = (k + 3) & 0xFFFF;
        } else {
            // Memory test: the pattern, its complement and a 32-bit word counter.
            u0 = p, u1 = p ^ 0xFFFFu, u2 = k & 0xFFFF, u3 = (k >> 16) & 0xFFFF;
        }
        PushWord(u0 | (u1 << 16) | (u2 << 32) | (u3 << 48), 8);
    }
}

void SimModule::FeedSource(int64_t dtNs)
{
    uint64_t n;
    if (cfg_.sourceRate > 0) {
        sourceCarry_ += cfg_.sourceRate * double(dtNs) * 1e-9;
        n = static_cast<uint64_t>(sourceCarry_);
        sourceCarry_ -= double(n);
    } else {
        n = FifoFree() / sourceWidth_;
    }
    n = std::min<uint64_t>(n, FifoFree() / sourceWidth_);
    while (n-- > 0) {
        if (sourcePos_ + sourceWidth_ > source_.size()) {
            if (!cfg_.sourceLoop) return;
            sourcePos_ = 0;
        }
        uint64_t w = 0;
        std::memcpy(&w, &source_[sourcePos_], sourceWidth_);
        sourcePos_ += sourceWidth_;
        PushWord(w, sourceWidth_);
        ++stats_.events;
    }
}

void SimModule::CountScalerRates(int64_t upTo)
{
    int64_t dtNs = upTo - scalerNs_;
    if (dtNs <= 0) return;
    scalerNs_ = upTo;
    if (!(reg_[0x50] & 0x0008)) return;
    for (int i = 0; i < 6; ++i) {
        scalerCarry_[i] += cfg_.scalerRate[i] * double(dtNs) * 1e-9;
        double whole = std::trunc(scalerCarry_[i]);
        scaler_[i] += static_cast<int64_t>(whole);
        scalerCarry_[i] -= whole;
    }
}

void SimModule::Advance(int64_t now)
{
    int64_t dt = now - lastNow_;
    if (dt <= 0) return;
    lastNow_ = now;
    if (!open_ || !(reg_[0x00] & 1)) {
        if (running_) {
            runNs_ += dt;
            counterNs_ += dt;
        }
        return;
    }
    if (((reg_[0x02] & 3) && (reg_[0x02] & 8)) || (reg_[0x02] & 0x10)) {
        GenerateTestWords(dt);
        return;
    }
    if (!running_) return;

    // Where a time preset ends the run inside this step.
    int64_t limit = runNs_ + dt;
    uint16_t timeStop = 0;
    double tick = TickNs();
    if ((reg_[0x07] & 0x0400) && rtPreset_) {
        int64_t at = runNs_ + std::max<int64_t>(0, int64_t(double(rtPreset_) * tick) - counterNs_);
        if (at <= limit) limit = at, timeStop = 0x0100;
    }
    if ((reg_[0x07] & 0x0200) && ltPreset_) {
        int64_t at = runNs_ + std::max<int64_t>(0, int64_t(double(ltPreset_) * tick / (1.0 - cfg_.deadFraction)) - counterNs_);
        if (at <= limit) limit = at, timeStop = 0x0100;
    }

    const bool streamStatus = cfg_.firmware > 0x360 && (reg_[0x00] & 0x0300);
    const int64_t statusStep = int64_t(cfg_.streamStatusMs) * 1000000;
    auto statusUpTo = [&](int64_t t) {
        while (streamStatus && nextStatusNs_ <= t) {
            int64_t keep = counterNs_;
            counterNs_ += nextStatusNs_ - runNs_;
            EmitCounterWords();
            counterNs_ = keep;
            nextStatusNs_ += statusStep;
        }
        if (!streamStatus) nextStatusNs_ = std::max(nextStatusNs_, t);
    };

    if (!source_.empty()) {
        if (!inputs_.paused) FeedSource(limit - runNs_);
    } else if (TimedSweeps() && cfg_.rateMax) {
        // As fast as the FIFO takes them: top it up.
        uint64_t cap = fifoCap_ / 8 + 1;
        while (running_ && FifoFree() >= 64 * 8 && cap > 0) {
            uint64_t n = TakeSweepsAhead([&](uint64_t most) { return std::min(most, cap); }, 64 * 8);
            if (n == 0) {
                GenerateSweep(false);
                n = 1;
            }
            cap -= n;
        }
        nextSweepNs_ = double(limit);
    } else if (TimedSweeps()) {
        double period = 1e9 / rate_;
        if (!Endless()) period = std::max(period, double(Reg48(0x16) >> 1) * PeriodNs()); // hold-off floor
        uint64_t budget = fifoCap_ / 4 + 16;
        while (running_ && nextSweepNs_ < double(limit)) {
            int64_t ts = static_cast<int64_t>(nextSweepNs_);
            statusUpTo(ts);
            if (FifoFree() < 8 || budget-- == 0) {
                uint64_t n = static_cast<uint64_t>(std::ceil((double(limit) - nextSweepNs_) / period));
                bool hitPreset = false;
                if ((reg_[0x07] & 0x0010) && sweepPreset_ && !Endless()) {
                    uint64_t left = sweepPreset_ > sweepsSinceLoad_ ? sweepPreset_ - sweepsSinceLoad_ : 1;
                    if (left <= n) n = left, hitPreset = true;
                }
                if (FifoFree() < 8) SkipSweeps(n);
                else genIndex_ += n; // sweeps without words: nothing to store
                nextSweepNs_ += double(n) * period;
                if (hitPreset) {
                    limit = static_cast<int64_t>(nextSweepNs_ - period);
                    StopByPreset(0x1000);
                }
                break;
            }
            if (!streamStatus && !(reg_[0x50] & 0x0008)) {
                // Nothing happens between these sweeps but their own words: take those that are
                // due in one go (times stepped as one by one, so that the same sweeps are due).
                auto due = [&](uint64_t most) {
                    double t = nextSweepNs_;
                    uint64_t n = 0;
                    while (n < most && t < double(limit) && n <= budget) {
                        t += period;
                        ++n;
                    }
                    return n;
                };
                if (uint64_t n = TakeSweepsAhead(due, 8)) {
                    int64_t last = ts;
                    for (uint64_t i = 0; i < n; ++i) {
                        last = static_cast<int64_t>(nextSweepNs_);
                        nextSweepNs_ += period;
                    }
                    budget -= n - 1;
                    scalerNs_ = std::max(scalerNs_, last);
                    if (!running_) limit = std::max(runNs_, last);
                    continue;
                }
            }
            CountScalerRates(ts);
            GenerateSweep(false);
            nextSweepNs_ += period;
            if (!running_) limit = std::max(runNs_, ts);
        }
    } else {
        nextSweepNs_ = std::max(nextSweepNs_, double(limit));
    }
    statusUpTo(limit);
    CountScalerRates(limit);
    counterNs_ += limit - runNs_;
    runNs_ = limit;
    if (!running_) return;
    if (timeStop) StopByPreset(timeStop);
    else if (CheckScalerPresets()) StopByPreset(0x0200);
}

uint32_t SimModule::ReadBulk(int64_t now, uint8_t* buf, uint32_t len)
{
    Advance(now);
    if (!(reg_[0x00] & 1) || fifoSize_ == 0) return 0;
    uint64_t want = std::min<uint64_t>(len, fifoSize_);
    uint64_t mt = cfg_.minTransfer ? cfg_.minTransfer : 512;
    uint64_t n = want / mt * mt;
    // Below one packet only what a flush committed comes out, once.
    if (flushBytes_ > 0) n = std::max(n, std::min(want, flushBytes_));
    n &= ~uint64_t(3);
    if (n == 0) return 0;
    uint64_t first = std::min(n, fifoCap_ - fifoHead_);
    std::memcpy(buf, &fifo_[fifoHead_], first);
    if (n > first) std::memcpy(buf + first, &fifo_[0], n - first);
    fifoHead_ = (fifoHead_ + n) % fifoCap_;
    fifoSize_ -= n;
    flushBytes_ = flushBytes_ > n ? flushBytes_ - n : 0;
    stats_.bytesRead += n;
    readCarry_ += n;
    stats_.wordsRead += readCarry_ / fifoWidth_;
    readCarry_ %= fifoWidth_;
    return static_cast<uint32_t>(n);
}

void SimModule::LoadSourceFile()
{
    if (cfg_.sourceFile.empty()) return;
    std::ifstream f(cfg_.sourceFile, std::ios::binary);
    std::vector<uint8_t> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::string text(all.begin(), all.end());
    size_t data = text.find("[DATA]");
    if (data == std::string::npos) return;
    size_t tp = text.find("time_patch=");
    if (tp != std::string::npos && tp < data) {
        unsigned long code = std::strtoul(text.c_str() + tp + 11, nullptr, 16);
        sourceWidth_ = (code & 1) ? 8 : 4;
    }
    size_t start = text.find('\n', data);
    if (start == std::string::npos) return;
    source_.assign(all.begin() + static_cast<std::ptrdiff_t>(start + 1), all.end());
    source_.resize(source_.size() / sourceWidth_ * sourceWidth_);
}

} // namespace ferrox
