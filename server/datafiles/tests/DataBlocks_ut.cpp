// The data blocks of spectrum data files: heads, the values of every format as they are written,
// and reading them back into a spectrum. One spectrum's sections are plain arrays here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Calibration.h"
#include "DataBlocks.h"
#include "ServerState.h"
#include "WriterFile.h"
#include "DataLib.h"
#include "Doubles.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "SpectrumMemory.h"

namespace {

// A number below the `nbase` of 8 set in `SetUp`, so the tests work on a base spectrum; derived
// spectra are numbered from `nbase` on.
constexpr int kS = 2;

// Gives spectrum `kS` sections that are members of the fixture, so a test can set counts, texts
// and calibration directly and look at them after a read. `Counts` has to come before `Write` or
// `Read`, since it installs the counts view and the channel numbers. Both helpers go through one
// temporary file named after the running test, so tests with different names don't overwrite each
// other's file.
class BlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServerState();
        gDef.nbase = 8;
        std::memset(values_, 0, sizeof values_);
        texts_ = SpectrumTexts{};
        gSections.views[kS].valueview = values_;
        gSections.views[kS].textview = &texts_;
        gSetting[kS].active = 1;
        path_ = (std::filesystem::temp_directory_path() /
                 ("korv_blocks_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                    .string();
    }
    void TearDown() override
    {
        // The views point into this fixture, which is destroyed after the test; left in the global
        // table they would dangle for whatever runs next.
        gSections.views[kS] = SpectrumViews{};
        gSections.MappedChannels[kS] = gSections.SpecChannels[kS] = 0;
        // Tests replace the write function and the display library's entry in these globals, so
        // both are put back here, also after a test that failed halfway.
        gWriterFile = StandardWriterFile();
        gRovud = RovudApi{};
        std::filesystem::remove(path_);
    }

    // The spectrum's counts section holds these channels; its range is `range` (0: their number).
    void Counts(std::vector<uint32_t> c, uint32_t range = 0)
    {
        // The vector is moved in before its address is taken: the assignment can replace the
        // buffer, and a view set earlier would point to freed memory. Calling this again within a
        // test is therefore fine.
        counts_ = std::move(c);
        gSections.views[kS].countsview = counts_.data();
        gSections.MappedChannels[kS] = gSections.SpecChannels[kS] = counts_.size();
        gSetting[kS].range = range ? range : static_cast<uint32_t>(counts_.size());
    }

    // Gives the bytes of one text block as they stand in the file. A `display` of -1 takes the
    // spectrum's counts, another value that display's values; a `count` of 0 means all channels of
    // the section.
    std::string Write(int format, int display = -1, uint64_t count = 0)
    {
        FILE* f = std::fopen(path_.c_str(), "wb");
        const BlockSource source{kS, display, count ? count : counts_.size()};
        EXPECT_EQ(WriteTextBlock(source, format, f), 1);
        std::fclose(f);
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Reads a block of `bytes` and applies it with `op`; gives what is left unread.
    std::string Read(const std::string& bytes, int op, int format, int64_t rowLength = 0, int refModule = 0)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading.
        std::ofstream(path_, std::ios::binary) << bytes;
        FILE* f = std::fopen(path_.c_str(), "rb");
        // A fresh block for each read, so that neither values nor the `noCount` mark of the read
        // before carry over.
        block_ = DataBlock{};
        block_.spectrum = kS;
        ReadDataBlock(f, format, kNoCount, false, block_);
        ApplyDataBlock(block_, op, format, rowLength, refModule);
        // Kept because applying a 2-D block can change the row length handed in: passed as 0, it
        // comes back as 10 from a block with XRANGE=9.
        rowLength_ = rowLength;
        std::string rest;
        // `c` is an int so that a byte 0xFF is not taken for EOF. The rest shows where the reader
        // stopped, which is where the next block head must be found.
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) rest += static_cast<char>(c);
        std::fclose(f);
        return rest;
    }

    double values_[SpectrumValue::Count];
    SpectrumTexts texts_;
    std::vector<uint32_t> counts_;
    std::string path_;
    int64_t rowLength_ = 0;
    DataBlock block_;
};

// Builds the expected bytes by shifting, lowest byte first, so the result doesn't depend on the
// byte order of the machine: 0x01020304 gives 04 03 02 01.
std::string Words(std::vector<uint32_t> w)
{
    std::string bytes;
    for (uint32_t v : w)
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>(v >> (8 * k));
    return bytes;
}

TEST_F(BlockTest, BlockHeadsNameBaseAndDerivedSpectra)
{
    // With 8 base spectra, spectrum 5 keeps its number, while spectrum 10 is derived spectrum 10 -
    // 8 = 2.
    EXPECT_EQ(DataBlockHead(5, 1024), "[TDAT5,1024 ]\n");
    EXPECT_EQ(DataBlockHead(10, 512), "[CDAT2,512 ]\n");
    int index = 0;
    EXPECT_EQ(ReadSettingLine("[CDAT2,512 ]", &index), 2);
    EXPECT_EQ(index, 10) << "the reader takes back what the writer writes";
}

TEST_F(BlockTest, TextFormatsAsWritten)
{
    // Six channels with range 3 make two rows. Channel 5 is column 2 of row 1, so its CSV x is 1.5
    // + 2 * 0.25 = 2 and its 2-D line reads "2 1 3".
    Counts({0, 7, 4000000000u, 0, 0, 3}, 3);
    values_[SpectrumValue::caloff] = 1.5;
    values_[SpectrumValue::calfact] = 0.25;
    gSetting[kS].caluse = 1;
    std::strcpy(texts_.datfile, "run7.asc");

    EXPECT_EQ(Write(FormatAscii), "0\n7\n4000000000\n0\n0\n3\n");
    // x by the calibration, counted again in every block of `range` channels.
    EXPECT_EQ(Write(FormatCsv), "1.5\t0\n1.75\t7\n2\t4000000000\n1.5\t0\n1.75\t0\n2\t3\n");
    // Rows of `range` columns; only the cells that are not 0.
    EXPECT_EQ(Write(Format2D), "[DISPLAY]\nVER=244\nTYPE=1\nDATALEN=2\nXPARAM=0\nYPARAM=1\nXRANGE=2\nYRANGE=1\n"
                               "NAME=run7.asc\nXTITLE=x\nYTITLE=y\n\n[DATA]\n1 0 7\n2 0 4000000000\n2 1 3\n");
    // `xdim` takes precedence over the range as row length: with 4 columns channel 5 moves to
    // column 1 of row 1, a row of only two cells. The 53 characters skipped are the heading lines
    // before XRANGE, which stay the same.
    gSetting[kS].xdim = 4;
    EXPECT_EQ(Write(Format2D).substr(53), "XRANGE=3\nYRANGE=1\nNAME=run7.asc\nXTITLE=x\nYTITLE=y\n\n[DATA]\n"
                                          "1 0 7\n2 0 4000000000\n1 1 3\n")
        << "a last row that is not full is written too";
    EXPECT_EQ(Write(FormatAscii + 7), "") << "an unknown format writes no values";
}

TEST_F(BlockTest, ZeroRangeAndEmptySpectra)
{
    Counts({5, 6}, 0);
    // Set by hand, because `Counts` takes a range of 0 as the number of channels.
    gSetting[kS].range = 0;
    EXPECT_EQ(Write(FormatCsv), "0\t5\n1\t6\n") << "no range: the channels count on";
    EXPECT_NE(Write(Format2D).find("XRANGE=1\nYRANGE=0\n"), std::string::npos) << "no range: one row";
    Counts({0, 0, 0, 0});
    const std::string empty = Write(Format2D);
    EXPECT_EQ(empty.substr(empty.size() - 7), "[DATA]\n") << "an empty spectrum: no value lines";
}

TEST_F(BlockTest, DisplayValuesComeFromTheDisplayProgram)
{
    Counts({1, 2, 3});
    // Channels 0, 1 and 2 of display 4 give -5, 5 and 15; another display gives 0, so a wrong
    // display number would show.
    gRovud.GetSVal = [](int display, int channel) { return display == 4 ? channel * 10 - 5 : 0; };
    EXPECT_EQ(Write(FormatAscii, 4, 3), "-5\n5\n15\n") << "display values are signed";
    FILE* f = std::fopen(path_.c_str(), "wb");
    EXPECT_EQ(WriteSValBlocks(4, 2, f), 1);
    std::fclose(f);
    EXPECT_EQ(std::filesystem::file_size(path_), 8u);
    gRovud.GetSVal = nullptr;
    EXPECT_EQ(Write(FormatAscii, 4, 3), "") << "without the library there are no values";
}

TEST_F(BlockTest, BinaryWordsAreLittleEndianWithNothingBetween)
{
    std::vector<uint32_t> c(1300);
    // Below 256 the four bytes of a word are equal and would hide a wrong byte order; from 256 on
    // they differ, as 256 gives 0x01010100 after the cut to 32 bits.
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint32_t>(i * 0x01010101u);
    Counts(c);
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_EQ(WriteSpectrumBlocks(kS, 0, c.size(), f), 1);
    // 1000 + 301 is one channel more than the 1300 there are. The whole request is turned down:
    // the comparison below finds no byte of it in the file.
    EXPECT_EQ(WriteSpectrumBlocks(kS, 1000, 301, f), 0) << "nothing beyond the section";
    std::fclose(f);
    std::ifstream in(path_, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), Words(c));
}

TEST_F(BlockTest, FailedWritesAreReported)
{
    Counts(std::vector<uint32_t>(3000, 9));
    // Static, so that the lambda can use it without a capture. It plays the space left on a disk:
    // each write takes what still fits and returns that smaller number, as a full disk would.
    static size_t room;
    gWriterFile.Write = [](const void* data, size_t bytes, FILE* f) {
        const size_t n = std::min(bytes, room);
        room -= n;
        return std::fwrite(data, 1, n, f);
    };
    for (int format : {FormatAscii, FormatCsv, Format2D}) {
        room = 100;
        FILE* f = std::fopen(path_.c_str(), "wb");
        EXPECT_EQ(WriteTextBlock(BlockSource{kS, -1, 3000}, format, f), 0) << format;
        std::fclose(f);
    }
    // Room for 1026 of the 3000 words.
    room = 4 * 1024 + 8;
    FILE* f = std::fopen(path_.c_str(), "wb");
    EXPECT_EQ(WriteSpectrumBlocks(kS, 0, 3000, f), 0);
    std::fclose(f);
    EXPECT_EQ(std::filesystem::file_size(path_), 4u * 1024 + 8) << "the first short write ends the block";
}

TEST_F(BlockTest, TextLoadAddAndSubtract)
{
    Counts({10, 10, 10, 10});
    // The reader stops right behind the last digit, so the line end before the next head is still
    // unread.
    EXPECT_EQ(Read("1\r\n2\r\n3\r\n4\r\n[TDAT3,4 ]\r\n", 0, FormatAscii), "\r\n[TDAT3,4 ]\r\n");
    EXPECT_EQ(counts_, (std::vector<uint32_t>{1, 2, 3, 4}));
    Read("5\n5\n5\n5\n", 1, FormatAscii);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{6, 7, 8, 9}));
    Read("7\n7\n7\n7\n", -1, FormatAscii);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{0, 0, 1, 2})) << "a channel never goes below 0";
    // The x column doesn't choose the channel; the order of the lines does. Channel 2 held 1, and
    // 1 + 4294967295 would wrap to 0 without the limit.
    Read("0.5\t4294967295\n1\t3\n2\t4294967295\n3\t3\n", 1, FormatCsv);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{4294967295u, 3, 4294967295u, 5})) << "a sum stays at the largest count";
}

TEST_F(BlockTest, AShortTextBlockEndsAtTheLineThatHoldsNoNumber)
{
    Counts({10, 10, 10, 10});
    EXPECT_EQ(Read("1\n2\n[CDAT0,4 ]\n9\n", 0, FormatAscii), "\n[CDAT0,4 ]\n9\n");
    EXPECT_EQ(counts_, (std::vector<uint32_t>{1, 2, 10, 10})) << "the rest keeps its counts";
    // The x value 2.5 is readable but its count is not, so the whole line is left unread, and only
    // channel 0 changes: 1 + 7 = 8.
    EXPECT_EQ(Read("1.5 7\n2.5 x\n", 1, FormatCsv), "\n2.5 x\n");
    EXPECT_EQ(counts_, (std::vector<uint32_t>{8, 2, 10, 10}));
    // The values must still be consumed, or the next block's head would not be found.
    gSetting[kS].active = 0;
    EXPECT_EQ(Read("4\n4\n4\n4\n[TDAT1,4 ]\n", 0, FormatAscii), "\n[TDAT1,4 ]\n")
        << "an inactive spectrum's values are read and dropped";
    EXPECT_EQ(counts_, (std::vector<uint32_t>{8, 2, 10, 10}));
}

// A count is what the writer writes: decimal digits up to 2^32 - 1. Leading zeros and a long x
// value of a CSV line are fine; a count beyond 32 bits, signed or a fraction ends the block
// there, as no count, and nothing after it is taken.
TEST_F(BlockTest, AValueThatIsNoCountEndsTheBlock)
{
    const std::string digits(100000, '7');
    struct Case {
        std::string bytes;
        int format;
        std::vector<uint32_t> counts;
        bool noCount;
    } cases[] = {
        {"1\n" + std::string(127, '0') + "5\n3\n4\n", FormatAscii, {1, 5, 3, 4}, false},
        {"0 1\n" + digits + ".5 2\n2 3\n3 4\n", FormatCsv, {1, 2, 3, 4}, false},
        {"1\n" + digits + "\n3\n4\n", FormatAscii, {1, 10, 10, 10}, true},
        {"1\n4294967296\n3\n4\n", FormatAscii, {1, 10, 10, 10}, true},
        {"1\n-5\n3\n4\n", FormatAscii, {1, 10, 10, 10}, true},
        {"1\n2.5\n3\n4\n", FormatAscii, {1, 10, 10, 10}, true},
        {"0 1\n1 " + digits + "e3\n2 3\n3 4\n", FormatCsv, {1, 10, 10, 10}, true},
    };
    for (const Case& c : cases) {
        // Only the start of the input, to keep 100000 digits out of a failure message.
        SCOPED_TRACE(c.bytes.substr(0, 12));
        Counts({10, 10, 10, 10});
        Read(c.bytes, 0, c.format);
        EXPECT_EQ(counts_, c.counts);
        EXPECT_EQ(block_.noCount, c.noCount);
        // The bad value is always the second one, so just the first is kept; the channels behind
        // it still show their old 10.
        EXPECT_EQ(block_.Values(), c.noCount ? 1u : 4u);
    }
}

TEST_F(BlockTest, TwoDimensionalBlocksListTheCellsThatAreNotZero)
{
    Counts(std::vector<uint32_t>(40, 1));
    // XRANGE=9 means rows of 10, so cell 3 2 is channel 2 * 10 + 3 = 23. On a load the cells not
    // listed become 0, here from 1.
    EXPECT_EQ(Read("[DISPLAY]\nXRANGE=9\nYRANGE=3\n[DATA]\n3 2 17\n[TDAT4,40 ]\n", 0, Format2D), "\n[TDAT4,40 ]\n");
    EXPECT_EQ(rowLength_, 10);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(counts_[i], i == 23 ? 17u : 0u) << i;

    // Without XRANGE the row length passed in counts: cell 0 1 is channel 4. The section name is
    // also taken in lower case.
    Read("[data]\n1 0 5\n0 1 6\n", 1, Format2D, 4);
    EXPECT_EQ(counts_[1], 5u);
    EXPECT_EQ(counts_[4], 6u);
    Read("[DATA]\n1 0 9\n3 2 1\n", -1, Format2D, 10);
    EXPECT_EQ(counts_[1], 0u) << "subtract stops at 0";
    EXPECT_EQ(counts_[23], 16u);
}

TEST_F(BlockTest, TriangularLayoutOfTwoDimensionalBlocks)
{
    // Row y holds range - y cells: rows of 4, 3, 2 and 1 cells in 10 channels.
    Counts(std::vector<uint32_t>(10, 0), 4);
    gTav[0].sweepmode = 6;
    // The rows begin at channels 0, 4, 7 and 9, so 0 1 is channel 4, 2 1 is channel 6 and 0 3 is
    // channel 9. The row length of 10 passed in has no effect on these places.
    Read("[DATA]\n0 1 5\n2 1 8\n0 3 9\n", 0, Format2D, 10, 0);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{0, 0, 0, 0, 5, 0, 8, 0, 0, 9}));
}

TEST_F(BlockTest, TriangularBlocksAreWrittenAsTheyAreRead)
{
    gTav[1].sweepmode = 6; // module B in the triangular layout, module A not
    struct Case {
        size_t channels; // the triangle of range 4 holds 10; more begin in rows before row 0
        int refModule;
        const char* cells;
    } cases[] = {
        {10, 1, "0 0 1\n1 0 2\n2 0 3\n3 0 4\n0 1 5\n1 1 6\n2 1 7\n0 2 8\n1 2 9\n0 3 10\n"},
        {13, 1, "2 -1 1\n3 -1 2\n4 -1 3\n0 0 4\n1 0 5\n"},
        {10, 0, "0 0 1\n1 0 2\n2 0 3\n3 0 4\n0 1 5\n1 1 6\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> ramp(c.channels);
        // Starts at 1, since a cell of 0 would not be written and its place would go unchecked.
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint32_t>(i + 1);
        Counts(ramp, 4);
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_EQ(WriteTextBlock(BlockSource{kS, -1, ramp.size(), c.refModule}, Format2D, f), 1);
        std::fclose(f);
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string written = text.str();
        EXPECT_NE(written.find("[DATA]\n" + std::string(c.cells)), std::string::npos) << c.channels << written;

        std::fill(counts_.begin(), counts_.end(), 0u);
        // The heading with XRANGE is cut off, so the row length is given here. The reference
        // module must be the one used for writing, or the cells land elsewhere.
        Read(written.substr(written.find("[DATA]")), 0, Format2D, 4, c.refModule);
        EXPECT_EQ(counts_, ramp) << c.channels << " channels, module " << c.refModule;
    }
}

TEST_F(BlockTest, BinaryBlocksStopAtTheEndOfTheFile)
{
    Counts(std::vector<uint32_t>(600, 50));
    std::vector<uint32_t> words(600);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint32_t>(i);
    Read(Words(words), 0, FormatBinary);
    EXPECT_EQ(counts_, words);
    // The length is given because the string holds a zero byte. Channel 2 gets only two of its
    // four bytes and keeps its 2, while 0 - 100 stops at 0.
    Read(Words({100, 1}) + std::string("\x05\x00", 2), -1, FormatBinary);
    EXPECT_EQ(counts_[0], 0u);
    EXPECT_EQ(counts_[1], 0u);
    EXPECT_EQ(counts_[2], 2u) << "the incomplete word and the rest change nothing";
    // Unlike text values, which an inactive spectrum drops.
    gSetting[kS].active = 0;
    Read(Words({7}), 1, FormatBinary);
    EXPECT_EQ(counts_[0], 7u) << "binary data reach an inactive spectrum too";
}

TEST_F(BlockTest, CalibratedBlocksMapTheFileThroughBothCalibrations)
{
    // Live: width 1; the file (its header applied): width 2.
    Counts(std::vector<uint32_t>(4, 0));
    values_[SpectrumValue::calfact] = 1;
    gSetting[kS].caluse = 1;
    // Has to stand between the two assignments: it keeps the live width 1 before the file's width
    // 2 takes its place, as a header being applied would do.
    SaveCalibration(kS);
    values_[SpectrumValue::calfact] = 2;
    Read("40\n80\n0\n0\n", 2, FormatAscii);
    // Channels are centred on their x. The file's 40 covers -1 to 1 and its 80 covers 1 to 3, that
    // is 20 and 40 per unit. Live channel 1, from 0.5 to 1.5, gets 10 + 20 = 30; channel 3, from
    // 2.5 to 3.5, gets 20. The 10 below -0.5 falls outside the spectrum.
    EXPECT_EQ(counts_, (std::vector<uint32_t>{20, 30, 40, 20}));
    EXPECT_EQ(values_[SpectrumValue::calfact], 1) << "the live calibration is back";

    // The read before put width 1 back, so the file's width is set again; -2 then takes off the
    // same shares and leaves 0 everywhere.
    values_[SpectrumValue::calfact] = 2;
    Read(Words({40, 80, 0, 0}), -2, FormatBinary);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(values_[SpectrumValue::calfact], 1);
}

} // namespace
