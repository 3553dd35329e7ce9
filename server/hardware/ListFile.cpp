// The data-block handler: every block of event words of a module goes to its list file (binary,
// or hexadecimal text lines formatted here by hand) and then to the test-pattern evaluation,
// the evaluation library and the module's decoder; the trailer of counter words at the end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "EvalDll.h"
#include "EvalState.h"
#include "EventDecoder.h"
#include "FileCalls.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "Notify.h"
#include "SectionTable.h"
#include "ShellState.h"
#include "StatusRecords.h"

uint32_t gListReopenBlocks = kListReopenBlocks;
std::atomic<uint32_t> ListBlockCount[kMaxModules];
std::atomic<uint32_t> ListReopenDeferred[kMaxModules];
std::atomic<uint32_t> ListReopenBusy;

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr uint32_t kChunkWords = 1024;
const char kHex[] = "0123456789abcdef";

// `digits` hexadecimal digits of v and a line end.
char* PutHex(char* out, uint64_t v, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHex[v & 15];
        v >>= 4;
    }
    out[digits] = '\n';
    return out + digits + 1;
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

bool TextList() { return gDat.lumfmt == 0; }

void AddStatus(double& field, double value)
{
    std::atomic_ref<double> ref(field);
    ref.store(ref.load(relaxed) + value, relaxed);
}

// A write that wrote less than asked: the file is closed for the rest of the run and the
// module stopped ("Disk full?", two beeps). True when the block is not to be evaluated.
bool DiskFull(int m, bool always)
{
    ModuleRecord& rec = gModuleRecord[m];
    std::fclose(rec.ListFileStream);
    rec.ListFileStream = nullptr;
    rec.ListFilePos = 0;
    if (!always && rec.ModuleStopped.load(relaxed)) return false;
    StopModule(m);
    HardwareWaitInfo(1000, "Disk full?");
    ServerBeep(BeepKind::Simple);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ServerBeep(BeepKind::Simple);
    return true;
}

// The list writing of a block: false when the disk was full and the block is not evaluated.
bool WriteBlock(int m, const uint8_t* block, uint32_t words, uint32_t width)
{
    ModuleRecord& rec = gModuleRecord[m];
    char text[kChunkWords * 17];
    for (uint32_t done = 0; done < words && rec.ListFileStream;) {
        const uint32_t n = std::min(kChunkWords, words - done);
        const uint8_t* p = block + size_t{done} * width;
        if (TextList()) {
            // Zero words give no line; every chunk's write is checked as the binary ones are.
            char* out = text;
            for (uint32_t i = 0; i < n; ++i) {
                const uint64_t w = width == 4 ? Load32(p + i * 4) : Load64(p + i * 8);
                if (w) out = PutHex(out, w, width * 2);
            }
            const size_t bytes = static_cast<size_t>(out - text);
            if (bytes && std::fwrite(text, 1, bytes, rec.ListFileStream) < bytes) return !DiskFull(m, width == 4);
        } else if (width == 4) {
            if (std::fwrite(p, 4, n, rec.ListFileStream) < n) return !DiskFull(m, true);
        } else {
            if (std::fwrite(p, 2, size_t{n} * 4, rec.ListFileStream) < size_t{n} * 4) return !DiskFull(m, false);
        }
        done += n;
    }
    return true;
}

// The periodic reopen of the list file, one module at a time.
void PeriodicReopen(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    if (!(gDat.savedata & SaveFlags::ListFile) || !rec.ListFileStream) return;
    const uint32_t every = std::max<uint32_t>(gListReopenBlocks, 1);
    const uint32_t blocks = ListBlockCount[m].fetch_add(1, relaxed) + 1;
    if (blocks % every) return;
    // 1. Another module reopens its file: this one waits for its next block.
    if (ListReopenBusy.load(relaxed)) {
        ListReopenDeferred[m].fetch_add(1, relaxed);
        return;
    }
    // 2. The module that waited goes first.
    if (ListReopenDeferred[m].load(relaxed) == 0)
        for (int n = 0; n < kMaxModules; ++n)
            if (n != m && ListReopenDeferred[n].load(relaxed)) {
                ListReopenDeferred[m].fetch_add(1, relaxed);
                return;
            }
    // 3. The reopen claimed; a module that lost the claim waits as well.
    uint32_t idle = 0;
    if (!ListReopenBusy.compare_exchange_strong(idle, 1, relaxed)) {
        ListReopenDeferred[m].fetch_add(1, relaxed);
        return;
    }
    ListReopenDeferred[m].store(0, relaxed);
    ListBlockCount[m].store(0, relaxed);
    const int64_t pos = FileTell(rec.ListFileStream);
    if (pos >= 0) {
        std::fclose(rec.ListFileStream);
        rec.ListFileStream = nullptr;
        rec.ListFilePos = pos;
        if (double* values = SpecValues(m))
            std::atomic_ref<double>(values[SpectrumValue::listfilesize]).store(static_cast<double>(pos) / 1e6, relaxed);
        rec.ListFileStream = std::fopen(rec.ListFileName, TextList() ? "a+t" : "a+b");
        if (!rec.ListFileStream) {
            // The saved position stays, so that a continue appends.
            HardwareWaitInfo(2000, "Cannot open file %s", rec.ListFileName);
            ListReopenBusy.store(0, relaxed);
            StopModule(m);
            return;
        }
        if (!FileSeek(rec.ListFileStream, pos)) HardwareWaitInfo(1000, "fsetpos error");
    }
    ListReopenBusy.store(0, relaxed);
}

// The width of a module's event words, or 0 when the preparation left none that is known.
uint32_t WidthOf(int m)
{
    const uint32_t w = gEval.EventWidth[m];
    return w == 4 || w == 8 ? w : 0;
}

// Record k of the trailer in the word width, text or binary.
void TrailerRecord(int m, uint8_t code, uint64_t v, uint32_t width, uint8_t* bytes, size_t* used)
{
    ModuleRecord& rec = gModuleRecord[m];
    char text[40];
    if (width == 8) {
        const uint64_t w = ((v & 0x00FFFFFFFFFFFFFFull) << 8) | code;
        if (TextList()) {
            std::fwrite(text, 1, static_cast<size_t>(PutHex(text, w, 16) - text), rec.ListFileStream);
        } else {
            std::memcpy(bytes + *used, &w, 8);
            *used += 8;
        }
        return;
    }
    const uint32_t w1 = static_cast<uint32_t>(((v & 0xFFFFFF) << 8) | code);
    const uint32_t w2 = static_cast<uint32_t>((((v >> 24) & 0xFFFFFF) << 8) | static_cast<uint8_t>(code + 1));
    if (TextList()) {
        char* out = PutHex(text, w1, 8);
        out = PutHex(out, w2, 8);
        std::fwrite(text, 1, static_cast<size_t>(out - text), rec.ListFileStream);
    } else {
        std::memcpy(bytes + *used, &w1, 4);
        std::memcpy(bytes + *used + 4, &w2, 4);
        *used += 8;
    }
}

// Step 5 and 6 of the handler: the test pattern, the evaluation library and the decoder, or the
// count of the words alone.
void Evaluate(int m, const uint8_t* block, uint32_t words, uint32_t width)
{
    const ModuleRecord& rec = gModuleRecord[m];
    if (gDat.savedata & SaveFlags::NoHistogram) {
        CountBlockWithoutHistogram(m, words * width);
        return;
    }
    if (rec.ModeCopy) {
        EvalTestBlock(m, block, words * width / 8);
        return;
    }
    if (EvalDllLoaded.load(relaxed) && EvalBuf)
        EvalBuf(m, static_cast<int32_t>(width), rec.time_patch, block, static_cast<int32_t>(words));
    DecodeEventBlock(m, block, words * width);
}

} // namespace

void ResetListFileCounters(int module)
{
    if (!ValidModule(module)) return;
    ListBlockCount[module].store(0, relaxed);
    ListReopenDeferred[module].store(0, relaxed);
}

void HandleDataBlock(int module, const void* buffer, uint32_t bytes)
{
    if (!ValidModule(module) || !buffer) return;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    // 1. A module without a word width counts the bytes as partial.
    const uint32_t width = WidthOf(m);
    if (!width) {
        gReadoutCounters[m].PartialBytes.fetch_add(bytes, relaxed);
        return;
    }
    const uint32_t words = bytes / width;
    // The bytes of a last word that is not whole are neither written nor decoded.
    if (bytes % width) gReadoutCounters[m].PartialBytes.fetch_add(bytes % width, relaxed);
    const auto* block = static_cast<const uint8_t*>(buffer);
    ReadoutCounters& counters = gReadoutCounters[m];
    const uint64_t t0 = ReadoutClockNs();
    if (gShell.ReplayState.convertedList) {
        // 2. "Write converted .ls file" in replay: the converted list.
        WriteConvertedList(m, block, words * width);
    } else {
        // 3. The block into the list file.
        const bool written =
            !(gDat.savedata & SaveFlags::ListFile) || !rec.ListFileStream || WriteBlock(m, block, words, width);
        counters.ListNs.fetch_add(ReadoutClockNs() - t0, relaxed);
        if (!written) return;
        // 4. The list file reopened every so many blocks.
        PeriodicReopen(m);
    }
    const uint64_t t1 = ReadoutClockNs();
    Evaluate(m, block, words, width);
    counters.EvalNs.fetch_add(ReadoutClockNs() - t1, relaxed);
}

void WriteConvertedList(int module, const void* block, uint32_t bytes)
{
    if (!ValidModule(module) || !block) return;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    const uint32_t width = WidthOf(m);
    if (!width || !(gDat.savedata & SaveFlags::ListFile) || !rec.ListFileStream) return;
    const auto* p = static_cast<const uint8_t*>(block);
    const uint32_t words = bytes / width;
    char out[kChunkWords * 17];
    for (uint32_t done = 0; done < words;) {
        const uint32_t n = std::min(kChunkWords, words - done);
        size_t used = 0;
        for (uint32_t i = 0; i < n; ++i, ++done) {
            if (width == 4) {
                const uint32_t w = Load32(p + size_t{done} * 4);
                if (!w) continue;
                const uint32_t r = (w >> 4) | (w << 28);
                if (TextList()) used = static_cast<size_t>(PutHex(out + used, r, 8) - out);
                else {
                    std::memcpy(out + used, &r, 4);
                    used += 4;
                }
            } else {
                const uint64_t w = Load64(p + size_t{done} * 8);
                if (!(w & 0xFFFF)) continue;
                const uint64_t r = (w >> 4) | (w << 60);
                if (TextList()) used = static_cast<size_t>(PutHex(out + used, r, 16) - out);
                else {
                    std::memcpy(out + used, &r, 8);
                    used += 8;
                }
            }
        }
        if (used) std::fwrite(out, 1, used, rec.ListFileStream);
    }
    PeriodicReopen(m);
}

void WriteListTrailer(int module)
{
    if (!ValidModule(module)) return;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    // 1. Nothing without a list file.
    if (!(gDat.savedata & SaveFlags::ListFile) || !rec.ListFileStream) return;
    const uint32_t width = 4 + 4 * (rec.time_patch & 1);
    // 2., 3.
    uint8_t bytes[72];
    size_t used = 0;
    TrailerRecord(m, 0x61, rec.RealTimeCount, width, bytes, &used);
    TrailerRecord(m, 0x71, rec.LiveTimeCount, width, bytes, &used);
    TrailerRecord(m, 0x81, rec.SweepCount, width, bytes, &used);
    if (gScSetting[m].scarm) {
        const ScalerBlock* block = gShell.ScalerBlocks[m];
        for (int k = 0; k < 6; ++k)
            TrailerRecord(m, static_cast<uint8_t>(k << 4 | 1), block ? static_cast<uint64_t>(block->word[k]) : 0, width,
                          bytes, &used);
    }
    if (used) std::fwrite(bytes, 1, used, rec.ListFileStream);
}

void EvalTestBlock(int module, const void* block, uint32_t words)
{
    if (!ValidModule(module) || !block) return;
    const int m = module;
    const auto* p = static_cast<const uint8_t*>(block);
    for (uint32_t i = 0; i < words && gEval.AcceptEvents[m].load(relaxed); ++i) EvalTestWord(m, Load64(p + size_t{i} * 8));
    const int modules = ModuleCount();
    const uint16_t mode = gModuleRecord[m].ModeCopy;
    auto add = [&](int s, double k) {
        if (s >= kMaxSpectra) return;
        AddStatus(gStatus[s].totalsum, k);
        AddStatus(gStatus[s].roisum, k);
    };
    if (mode & 3) {
        add(m, 2.0 * words);
        add(m + modules, 2.0 * words);
    }
    if (mode & 0x10) {
        for (int i = 0; i < 4; ++i) add(m + i * modules, words);
    }
}

void EvalTestWord(int module, uint64_t word)
{
    if (!ValidModule(module)) return;
    const uint16_t mode = gModuleRecord[module].ModeCopy;
    const uint32_t u[4] = {static_cast<uint32_t>(word & 0xFFFF), static_cast<uint32_t>(word >> 16 & 0xFFFF),
                           static_cast<uint32_t>(word >> 32 & 0xFFFF), static_cast<uint32_t>(word >> 48)};
    if (mode & 3) {
        AddTestCount(module, 0, u[0]);
        AddTestCount(module, 1, u[1]);
        AddTestCount(module, 0, u[2]);
        AddTestCount(module, 1, u[3]);
    } else if (mode & 0x10) {
        for (int i = 0; i < 4; ++i) AddTestCount(module, i, u[i]);
    }
}

void AddTestCount(int module, int input, uint32_t channel)
{
    if (!ValidModule(module) || input < 0 || input >= kMaxInputs) return;
    const int64_t s = module + int64_t{input} * ModuleCount();
    if (s >= kMaxSpectra) return;
    uint32_t* counts = SpecCounts(static_cast<int>(s));
    if (counts && channel < gSetting[s].range && channel < gSections.MappedChannels[s]) ++counts[channel];
}
