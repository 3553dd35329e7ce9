// Interleaved pair sums in loop B of the decoders of time differences in Endless mode: the
// reference pair, events held while it is open, the partner search, the pair count and the
// partner's flush, in both numberings.
#include <vector>

#include <gtest/gtest.h>

#include "Decode.h"
#include "DecoderTest.h"
#include "Settings.h"

namespace {

constexpr uint32_t kDiffEndless = SweepMode::TimeDiff | SweepMode::Endless;
constexpr uint32_t kRef = 1000; // the reference, a start event (code 8)
constexpr int kPair1 = 8;       // the pair spectra: derived spectra 8, 9, 10
constexpr int kPair2 = 9;

class IsumPairsTest : public DecoderTest {
protected:
    // Every pair configured; pair distances 4, the reference pair's 3. The reference is a start
    // event (code 8) in both numberings: START on models 4 and 5, STOP1 on model 6.
    void Start(uint32_t model, uint32_t more = 0)
    {
        veror_ = model == 6;
        RunSetup s{.model = model, .timePatch = 0x1, .sweepmode = kDiffEndless | more, .isumPairs = 7};
        if (!veror_) s.sweepmode |= SweepMode::RefStart | SweepMode::StartSpectrum;
        for (int input : {1, 2, 3, 4, 5, 6}) s.minChannel[input] = 4;
        s.minChannel[veror_ ? 0 : 7] = 3;
        StartRun(s);
    }
    // The spectrum (= slot, one module) of an input code.
    int Spectrum(int code) const { return veror_ ? code - 8 : (code == 8 ? 7 : code - 9); }
    void Run(std::initializer_list<EventFields> words)
    {
        Decode(veror_ ? EvalTime53DiffEndlessA : EvalTime53DiffEndless, Words(w_, words));
    }
    // The reference and its partner (code 9) 2 after it: the pair sum is 2002.
    void ReferencePairFound()
    {
        Run({{.code = 8, .falling = true, .time = kRef}, {.code = 9, .time = kRef + 2}});
        ASSERT_EQ(gEval.RefPairState[0][0], 1);
        ASSERT_EQ(gEval.RefPairSum[0][0], 2 * kRef + 2);
    }
    // The counts of the reference pair's two events.
    std::vector<Hit> ReferenceHits() const { return {{Spectrum(8), 0}, {Spectrum(9), 2}}; }
    std::vector<Hit> With(std::vector<Hit> hits) const
    {
        for (const Hit& h : ReferenceHits()) hits.push_back(h);
        return hits;
    }

    WordBuilder w_{0x1};
    bool veror_ = false;
};

TEST_F(IsumPairsTest, EveryPairInBothNumberings)
{
    for (uint32_t model : {4u, 6u}) {
        for (int pair = 0; pair < 3; ++pair) {
            SCOPED_TRACE(testing::Message() << "model " << model << " pair " << pair + 1);
            Start(model);
            ReferencePairFound();
            const int a = 10 + 2 * pair;
            const int b = a + 1;
            // b waits for its partner; a finds it 3 later: the pair counts 1100 + 1103 - 2002,
            // b is flushed into its own spectrum (on model 6, pair 3: STOP8, the last input).
            Run({{.code = b, .time = 1100}});
            EXPECT_EQ(gEval.StopCount[0][Spectrum(b)], 1u);
            Run({{.code = a, .time = 1103}});
            ExpectCounts(With({{kPair1 + pair, 201}, {Spectrum(b), 100}, {Spectrum(a), 103}}));
            EXPECT_EQ(gEval.StopCount[0][Spectrum(b)], 0u);
        }
    }
}

TEST_F(IsumPairsTest, TheReferencePairDecides)
{
    // No partner within 3 of the reference: no pair counts; every event counts on its own.
    Start(4);
    Run({{.code = 8, .falling = true, .time = kRef}, {.code = 9, .time = kRef + 10}, {.code = 9, .time = kRef + 1},
         {.code = 10, .time = 1100}, {.code = 11, .time = 1103}});
    EXPECT_EQ(gEval.RefPairState[0][0], -1); // a later code 9 within reach changes nothing
    ExpectCounts({{7, 0}, {0, 10}, {0, 1}, {1, 100}, {2, 103}});

    // While the reference pair is open the pair events wait; once it is found they pair.
    Start(4);
    Run({{.code = 8, .falling = true, .time = kRef}, {.code = 10, .time = 1100}});
    EXPECT_EQ(gEval.StopCount[0][1], 1u);
    ExpectCounts({{7, 0}});
    Run({{.code = 9, .time = kRef + 2}, {.code = 9, .time = kRef + 1}, {.code = 11, .time = 1103}});
    EXPECT_EQ(gEval.RefPairSum[0][0], 2 * kRef + 2);
    ExpectCounts({{7, 0}, {0, 2}, {0, 1}, {kPair1, 201}, {1, 100}, {2, 103}});

    // With STOP1 as the reference its own event is the partner: twice its time.
    StartRun({.timePatch = 0x1, .sweepmode = kDiffEndless, .isumPairs = 1});
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 9, .falling = true, .time = kRef}}));
    EXPECT_EQ(gEval.RefPairState[0][0], 1);
    EXPECT_EQ(gEval.RefPairSum[0][0], 2 * kRef);
}

TEST_F(IsumPairsTest, PartnerSearch)
{
    struct Case {
        const char* name;
        uint32_t more; // sweepmode
        std::vector<EventFields> words;
        std::vector<Hit> hits;
        uint32_t held1, held2; // words left in the buffers of STOP2 and STOP3
    };
    const uint32_t stop3Off = 1u << (SweepMode::InputOffShift + 2);
    const Case cases[] = {
        {"partner buffer empty: held", 0, {{.code = 11, .time = 1103}}, {}, 0, 1},
        {"only earlier partner events: both held", 0, {{.code = 10, .time = 1090}, {.code = 11, .time = 1103}}, {}, 1, 1},
        {"a partner event beyond the distance: flushed, no pair", 0,
         {{.code = 10, .time = 1110}, {.code = 11, .time = 1103}}, {{1, 110}, {2, 103}}, 0, 0},
        {"the first partner within reach pairs", 0,
         {{.code = 10, .time = 1101}, {.code = 10, .time = 1104}, {.code = 11, .time = 1103}},
         {{kPair1, 202}, {1, 101}, {1, 104}, {2, 103}}, 0, 0},
        {"partner input off: held", stop3Off, {{.code = 10, .time = 1100}}, {}, 1, 0},
        {"pair 1 at -1 counts at 0", 0, {{.code = 11, .time = 1000}, {.code = 10, .time = 1001}},
         {{kPair1, 0}, {2, 0}, {1, 1}}, 0, 0},
        {"pair 2 at -1 is not counted", 0, {{.code = 13, .time = 1000}, {.code = 12, .time = 1001}},
         {{4, 0}, {3, 1}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(4, c.more);
        ReferencePairFound();
        for (const EventFields& f : c.words) Run({f});
        ExpectCounts(With(c.hits));
        EXPECT_EQ(gEval.StopCount[0][1], c.held1);
        EXPECT_EQ(gEval.StopCount[0][2], c.held2);
    }
}

TEST_F(IsumPairsTest, MissingRingsBuffersAndSectionsGiveNoPair)
{
    SlotCounters nroi{}, ntot{};
    const uint64_t w = w_.Masked(10, 1100);
    Start(4);
    ReferencePairFound();
    // No partner buffer: handed back, nothing held.
    gEval.StopBuffer[0][2] = nullptr;
    EXPECT_EQ(PairIsumEvent(0, 0, 10, 1100, w, nroi, ntot), 0);
    // No pair rings.
    gEval.RefPairState[0] = nullptr;
    EXPECT_EQ(PairIsumEvent(0, 0, 10, 1100, w, nroi, ntot), 0);
    EXPECT_EQ(PairIsumEvent(0, 0, 9, 1001, w, nroi, ntot), 0);
    EXPECT_EQ(gEval.StopCount[0][1], 0u);

    // A pair spectrum whose range grew past its section, or that names no section. A longer
    // sweep lets the pair value pass the section (1024 channels).
    for (int tamper = 0; tamper < 3; ++tamper) {
        SCOPED_TRACE(tamper);
        Start(4);
        ReferencePairFound();
        gSetting[0].range = 4096;
        if (tamper == 0) gSetting[kPair1].range = 1u << 30;
        if (tamper == 1) TestEvalPlan().IsumSpectrum1 = kMaxSpectra;
        if (tamper == 2) TestEvalPlan().IsumSpectrum1 = 20;
        Run({{.code = 11, .time = 2100}, {.code = 10, .time = 2103}}); // pair value 2201, past 1024
        EXPECT_EQ(Total(kPair1), 0u);
        EXPECT_EQ(Total(kPair2), 0u);
    }
}

} // namespace
