// Scenario tests of the event decoders: word streams built with the word builder, decoded as
// blocks, and the counts compared with every spectrum (a count that lands anywhere else
// fails the test).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "EvalFixture.h"
#include "EventDecoder.h"
#include "Evaluation.h"
#include "SpectrumMemory.h"
#include "WordBuilder.h"

// A count expected in spectrum s at channel c (from the start of its section).
struct Hit {
    int s;
    uint64_t c;
    uint32_t n = 1;
};

// One word stream of a decoder and where its counts must land.
struct WordCase {
    const char* name;
    EventDecoder decoder;
    RunSetup setup;
    std::vector<EventFields> words;
    std::vector<Hit> hits;
};

class DecoderTest : public EvalFixture {
protected:
    // Each case in a run of its own (the format's time_patch set on its setup), as one block.
    template <size_t N>
    void RunWordCases(const WordBuilder& builder, const WordCase (&cases)[N])
    {
        for (const WordCase& c : cases) {
            SCOPED_TRACE(c.name);
            RunSetup setup = c.setup;
            setup.timePatch = builder.Format().code;
            StartRun(setup);
            std::vector<uint64_t> block;
            for (const EventFields& f : c.words) block.push_back(builder(f));
            Decode(c.decoder, block);
            ExpectCounts(c.hits);
        }
    }
    // Decodes `words` as one block of `decoder`, in the width of the run's format.
    void Decode(EventDecoder decoder, const std::vector<uint64_t>& words, int module = 0)
    {
        if (EventWidthOf(setup_.timePatch) == 4) {
            std::vector<uint32_t> block(words.begin(), words.end());
            decoder(module, block.data(), static_cast<uint32_t>(block.size()));
        } else {
            decoder(module, words.data(), static_cast<uint32_t>(words.size()));
        }
    }
    std::vector<uint64_t> Words(const WordBuilder& builder, std::initializer_list<EventFields> fields)
    {
        std::vector<uint64_t> out;
        for (const EventFields& f : fields) out.push_back(builder(f));
        return out;
    }
    // Every count of every spectrum is one of `hits`.
    void ExpectCounts(const std::vector<Hit>& hits)
    {
        uint64_t expected[kMaxSpectra] = {};
        for (const Hit& h : hits) {
            EXPECT_EQ(Count(h.s, h.c), h.n) << "spectrum " << h.s << " channel " << h.c;
            expected[h.s] += h.n;
        }
        for (int s = 0; s < kMaxSpectra; ++s) EXPECT_EQ(Total(s), expected[s]) << "spectrum " << s;
    }
    // Value word `index` of spectrum s ("KORV_CT_%d"), which the run maps for its inputs.
    double Value(int s, int index) { return values_[s][index]; }
    // Maps the value sections of the run's input spectra.
    void MapValues()
    {
        for (int s = 0; s < kInputSpectra; ++s) {
            values_[s].assign(SpectrumValue::Count, 0.0);
            gSections.views[s].valueview = values_[s].data();
        }
    }

    std::vector<double> values_[kInputSpectra];
};
