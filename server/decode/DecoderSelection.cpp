// The choice of the event decoder: one row per word format, the KORV/DUZIR1 and the VEROR
// decoder side by side. Rows are tried in order; the first whose width, code and sweepmode
// bits match decides.
#include <cstring>

#include "DecodeHelpers.h"
#include "EventDecoder.h"
#include "Evaluation.h"
#include "ReportIf.h"
#include "Settings.h"
#include "WordFormats.h"

namespace {

constexpr uint32_t kAnyCode = 0xFFFFFFFF; // every code of the width not matched by an earlier row

struct DecoderRow {
    uint32_t width;      // EventWidth in bytes
    uint32_t code;       // time_patch, or kAnyCode
    uint32_t sweepBits;  // sweepmode bits that must all be set (0: none)
    DecoderChoice korv;  // models 4 and 5
    DecoderChoice veror; // model 6
};

// The row with this mask needs both bits: with TimeDiff alone the masked value differs from the
// mask, so a 0x01 module falls through to the EvalTime53Tag row.
constexpr uint32_t kDiffEndless = SweepMode::TimeDiff | SweepMode::Endless;

// Order matters where two rows can match the same module: 0x18 must stand before the kAnyCode row
// of 4-byte words, and the 0x01 row with sweepmode bits before the 0x01 row without, or the later
// row of each pair would never be reached. The 8-byte words have no catch-all row, so each of
// their codes needs its own.
const DecoderRow kDecoderRows[] = {
    {4, 0x18, 0, {"EvalTime26", EvalTime26}, {"EvalTime26A", EvalTime26A}},
    {4, kAnyCode, 0, {"EvalTime16Sweep10", EvalTime16Sweep10}, {"EvalTime16Sweep10A", EvalTime16Sweep10A}},
    {8, 0x09, 0, {"EvalTime38Sweep20", EvalTime38Sweep20}, {"EvalTime38Sweep20A", EvalTime38Sweep20A}},
    {8, 0x11, 0, {"EvalTime22Sweep20Tag16", EvalTime22Sweep20Tag16}, {"EvalTime22Sweep20Tag16A", EvalTime22Sweep20Tag16A}},
    {8, 0x21, 0, {"EvalTime24Sweep10S24", EvalTime24Sweep10S24}, {"EvalTime24Sweep10S24A", EvalTime24Sweep10S24A}},
    {8, 0x29, 0, {"EvalTime24Sweep10S24", EvalTime24Sweep10S24}, {"EvalTime24Sweep10S24A", EvalTime24Sweep10S24A}},
    {8, 0x31, 0, {"EvalTime16Sweep20S22", EvalTime16Sweep20S22}, {"EvalTime16Sweep20S22A", EvalTime16Sweep20S22A}},
    {8, 0x35, 0, {"EvalTime16Sweep20S22", EvalTime16Sweep20S22}, {"EvalTime16Sweep20S22A", EvalTime16Sweep20S22A}},
    {8, 0x15, 0, {"EvalTime16Sweep26Tag16", EvalTime16Sweep26Tag16}, {"EvalTime16Sweep26Tag16A", EvalTime16Sweep26Tag16A}},
    {8, 0x0D, 0, {"EvalTime30Sweep20Tag8", EvalTime30Sweep20Tag8}, {"EvalTime30Sweep20Tag8A", EvalTime30Sweep20Tag8A}},
    {8, 0x05, 0, {"EvalTime42Tag16", EvalTime42Tag16}, {"EvalTime42Tag16A", EvalTime42Tag16A}},
    {8, 0x25, 0, {"EvalTime36S22", EvalTime36S22}, {"EvalTime36S22A", EvalTime36S22A}},
    {8, 0x2D, 0, {"EvalTime36S22", EvalTime36S22}, {"EvalTime36S22A", EvalTime36S22A}},
    {8, 0x01, kDiffEndless, {"EvalTime53DiffEndless", EvalTime53DiffEndless},
     {"EvalTime53DiffEndlessA", EvalTime53DiffEndlessA}},
    {8, 0x01, 0, {"EvalTime53Tag", EvalTime53Tag}, {"EvalTime53TagA", EvalTime53TagA}},
};

} // namespace

DecoderChoice ChooseDecoder(uint32_t eventWidth, uint32_t modelType, uint32_t timePatch, uint32_t sweepmode)
{
    for (const DecoderRow& row : kDecoderRows) {
        if (row.width != eventWidth) continue;
        if (row.code != kAnyCode && row.code != timePatch) continue;
        if ((sweepmode & row.sweepBits) != row.sweepBits) continue;
        // Every model type other than kVerorModel gets the KORV/DUZIR1 decoder.
        return modelType == static_cast<uint32_t>(kVerorModel) ? row.veror : row.korv;
    }
    // A null decode tells the caller that no row fits, for example 8-byte words with code 0x1C, or
    // a width of 0.
    return {"", nullptr};
}

// Adds the block's words to the module's total from its size alone, without looking at them: 1000
// bytes of 8-byte words add 125, START and counter words included.
void CountBlockWithoutHistogram(int m, uint32_t bytes)
{
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules)) return;
    const uint32_t width = gEval.EventWidth[m];
    // A width of 0 would divide by zero below.
    if (width == 0) return;
    StatusAdd(gStatus[m].totalsum, bytes / width);
    if (double* values = SpecValues(m)) StatusPut(values[SpectrumValue::totalsum], StatusGet(gStatus[m].totalsum));
}

// The decoder is chosen anew for every block, so a changed sweepmode counts from the next block
// on.
void DecodeEventBlock(int m, const void* buffer, uint32_t bytes)
{
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules)) return;
    const uint32_t width = gEval.EventWidth[m];
    const DecoderChoice choice = ChooseDecoder(width, gModuleRecord[m].ModelType, gModuleRecord[m].time_patch,
                                               gTav[m].sweepmode);
    // This also protects the division below: no row has width 0, so a decoder found means a width
    // of 4 or 8.
    if (!choice.decode) return;
    // The decoder takes a count of words, and the division drops an incomplete word at the end: 20
    // bytes of 8-byte words give 2.
    choice.decode(m, buffer, bytes / width);
}
