// Data blocks of spectrum data files: heads, values in each format, and reading them back into a
// spectrum (load, add, subtract, and through the calibrations).
#include "DataBlocks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Calibration.h"
#include "DataLib.h"
#include "Evaluation.h"
#include "FileCalls.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "SpectrumMemory.h"
#include "WriterFile.h"

namespace {

constexpr int kNoMemoryMs = 2000;
constexpr size_t kChunkBytes = 1 << 16;    // text goes out in writes of up to this size
constexpr int kDisplayLineChars = 256;     // lines before "[DATA]" of a 2-D block
constexpr char kNoMemory[] = "No memory";

void PutLittleEndian(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLittleEndian(const uint8_t* in)
{
    return in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// Words of a binary block from a value function, 512 at a time.
template <class Value>
int WriteWords(uint64_t count, FILE* file, Value value)
{
    uint8_t buffer[kBlockWords * 4];
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min<uint64_t>(kBlockWords, count - done);
        for (uint64_t k = 0; k < n; ++k) PutLittleEndian(buffer + 4 * k, value(done + k));
        if (gWriterFile.Write(buffer, 4 * n, file) != 4 * n) return 0;
        done += n;
    }
    return 1;
}

// Text collected into chunks; every write is checked, and after the first failure nothing more
// is written.
class ChunkOut {
public:
    explicit ChunkOut(FILE* file) : file_(file) { text_.reserve(kChunkBytes + 256); }
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n > 0) text_.append(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
        if (text_.size() >= kChunkBytes) Flush();
    }
    void Put(const std::string& text)
    {
        text_ += text;
        if (text_.size() >= kChunkBytes) Flush();
    }
    bool Finish()
    {
        Flush();
        return ok_;
    }

private:
    void Flush()
    {
        if (ok_ && !text_.empty()) ok_ = gWriterFile.Write(text_.data(), text_.size(), file_) == text_.size();
        text_.clear();
    }
    FILE* file_;
    std::string text_;
    bool ok_ = true;
};

// The values of a block, whichever their source.
class Values {
public:
    explicit Values(const BlockSource& source) : source_(source)
    {
        if (source.display >= 0) {
            count_ = gRovud.GetSVal ? source.count : 0;
        } else if (IsSpectrum(source.spectrum) && SpecCounts(source.spectrum)) {
            counts_ = SpecCounts(source.spectrum);
            count_ = std::min<uint64_t>(source.count, gSections.MappedChannels[source.spectrum]);
        }
    }
    uint64_t Count() const { return count_; }
    bool FromDisplay() const { return source_.display >= 0; }
    uint32_t At(uint64_t i) const
    {
        if (counts_) return counts_[i];
        return static_cast<uint32_t>(gRovud.GetSVal(source_.display, static_cast<int>(i)));
    }

private:
    BlockSource source_;
    const uint32_t* counts_ = nullptr;
    uint64_t count_ = 0;
};

// The cells of the triangular layout of a module whose sweep mode bits 1..3 are 3, as the
// reader places them: row y holds range - y cells and ends where the next begins, the last row
// ending at channel n. Channel i lies in the row of k = range - y cells with
// k(k - 1)/2 < n - i <= k(k + 1)/2; rows before row 0 (a section longer than the triangle) get
// negative numbers.
void WriteTriangle(ChunkOut& out, const Values& v, uint32_t range)
{
    const uint64_t n = v.Count();
    auto tri = [](unsigned __int128 k) { return k * (k + 1) / 2; };
    // The row of channel 0: the least k whose triangle holds n cells.
    unsigned __int128 k = static_cast<unsigned __int128>(std::sqrt(2.0 * static_cast<double>(n)));
    while (k > 0 && tri(k - 1) >= n) --k;
    while (tri(k) < n) ++k;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t d = n - i;
        while (k > 1 && tri(k - 1) >= d) --k;
        const uint32_t c = v.At(i);
        if (c == 0) continue;
        const long long x = static_cast<long long>(i - (n - static_cast<uint64_t>(tri(k))));
        const long long y = static_cast<long long>(range) - static_cast<long long>(k);
        out.Printf("%lld %lld %lu\n", x, y, static_cast<unsigned long>(c));
    }
}

// The values of a 2-D block fill rows of the spectrum's x dimension (its range when it has
// none). A last row that is not full is written too, so no channel is left out of the file.
// A spectrum of a module in the triangular layout is written in that layout.
void Write2D(ChunkOut& out, const Values& v, int s, int refModule)
{
    const SettingData& d = IsSpectrum(s) ? gSetting[s] : gSetting[0];
    const uint64_t count = v.Count();
    uint64_t columns = d.xdim >= 2 ? static_cast<uint64_t>(d.xdim) : d.range;
    if (columns < 1) columns = std::max<uint64_t>(count, 1);
    const uint64_t rows = std::max<uint64_t>((count + columns - 1) / columns, 1);
    const SpectrumTexts* texts = IsSpectrum(s) ? SpecTexts(s) : nullptr;
    out.Printf("[DISPLAY]\nVER=244\nTYPE=1\nDATALEN=2\nXPARAM=0\nYPARAM=1\n");
    out.Printf("XRANGE=%-lld\nYRANGE=%-lld\n", static_cast<long long>(columns - 1), static_cast<long long>(rows - 1));
    out.Printf("NAME=%.*s\nXTITLE=x\nYTITLE=y\n\n[DATA]\n", texts ? static_cast<int>(sizeof texts->datfile) : 0,
               texts ? texts->datfile : "");
    const int m = std::clamp(refModule, 0, kMaxModules - 1);
    if (IsSpectrum(s) && !v.FromDisplay() && (gTav[m].sweepmode & 0xE) == 6) {
        WriteTriangle(out, v, d.range);
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t c = v.At(i);
        if (c != 0)
            out.Printf("%llu %llu %lu\n", static_cast<unsigned long long>(i % columns),
                       static_cast<unsigned long long>(i / columns), static_cast<unsigned long>(c));
    }
}

// ---------------------------------------------------------------------------------------------
// Reading.

// The text of a data block read through one buffer; the stream itself is positioned only when
// the block is done (Sync), so that reading value by value stays fast.
class TextReader {
public:
    explicit TextReader(FILE* file) : file_(file), base_(FileTell(file)) {}

    // "%u": unsigned decimal taken modulo 2^32; "%d": signed decimal kept to 32 bits; "%lf".
    bool ReadUnsigned(uint32_t& v)
    {
        return Number([&](const char* t, char** end) {
            const unsigned long long n = std::strtoull(t, end, 10);
            v = static_cast<uint32_t>(n);
        });
    }
    // A count as the writer writes it: decimal digits of at most 2^32 - 1, ended by a blank or a
    // line end. Anything else that begins as a number (a sign, a fraction, more than 32 bits) is
    // no count: false, and `noCount` says so. Digits that the end of the file ends are taken,
    // with `atEnd`: the writer ends every value with a line end.
    bool ReadCount(uint32_t& v, bool& noCount, bool& atEnd)
    {
        noCount = atEnd = false;
        const int64_t start = Pos();
        uint32_t n = 0;
        if (!ReadUnsigned(n)) return false;
        const int64_t end = Pos();
        SetPos(start);
        bool digits = true;
        bool large = false;
        uint64_t value = 0;
        bool any = false;
        for (int64_t p = start; p < end; ++p) {
            const int c = Get();
            if (!any && std::isspace(c)) continue;
            any = true;
            if (!std::isdigit(c)) {
                digits = false;
                continue;
            }
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > UINT32_MAX) large = true, value = UINT32_MAX + uint64_t{1};
        }
        int after = Get();
        while (after == '\r') after = Get();
        SetPos(end);
        if (!digits || large || (after != EOF && !std::isspace(after))) {
            noCount = true;
            SetPos(start);
            return false;
        }
        atEnd = after == EOF;
        v = n;
        return true;
    }
    bool ReadSigned(int32_t& v)
    {
        return Number([&](const char* t, char** end) {
            const long long n = std::strtoll(t, end, 10);
            v = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
        });
    }
    bool ReadDouble(double& v)
    {
        return Number([&](const char* t, char** end) { v = std::strtod(t, end); });
    }

    // As ReadTextLine: 0 a line, 1 end of file.
    int ReadLine(char* buffer, int size)
    {
        int n = 0;
        bool any = false;
        for (;;) {
            const int c = Get();
            if (c == EOF) break;
            any = true;
            if (c == '\n') break;
            buffer[n++] = c == '\r' ? '\0' : static_cast<char>(c);
            if (n == size - 1) break;
        }
        buffer[n] = '\0';
        return any ? 0 : 1;
    }

    // True when only blanks stand before the end of the file or a block head ("["): where a
    // value could not be read, the block ends there; anything else is a value that is no count.
    bool AtBlockEnd()
    {
        const int64_t start = Pos();
        int c = Get();
        while (c != EOF && std::isspace(c)) c = Get();
        SetPos(start);
        return c == EOF || c == '[';
    }

    int64_t Pos() const { return base_ + static_cast<int64_t>(pos_); }
    void SetPos(int64_t p)
    {
        if (p >= base_ && p <= base_ + static_cast<int64_t>(len_)) {
            pos_ = static_cast<size_t>(p - base_);
            return;
        }
        base_ = p;
        pos_ = len_ = 0;
        FileSeek(file_, p);
    }
    // Leaves the stream just behind what was used.
    void Sync() { FileSeek(file_, Pos()); }

private:
    static constexpr size_t kWindow = 128; // characters a number may take

    bool Fill(size_t need)
    {
        if (len_ - pos_ >= need) return true;
        std::memmove(buffer_, buffer_ + pos_, len_ - pos_);
        base_ += static_cast<int64_t>(pos_);
        len_ -= pos_;
        pos_ = 0;
        while (len_ < need) {
            const size_t got = std::fread(buffer_ + len_, 1, sizeof buffer_ - len_, file_);
            if (got == 0) break;
            len_ += got;
        }
        return len_ > 0;
    }
    int Get()
    {
        if (pos_ >= len_ && !Fill(1)) return EOF;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    // Blanks and line ends are passed over; then the conversion takes what it can of at most
    // kWindow characters. Nothing convertible: the position stays at the number's place.
    template <class Convert>
    bool Number(Convert convert)
    {
        for (;;) {
            if (pos_ >= len_ && !Fill(1)) return false;
            if (!std::isspace(static_cast<unsigned char>(buffer_[pos_]))) break;
            ++pos_;
        }
        Fill(kWindow);
        char text[kWindow + 1];
        const size_t n = std::min(kWindow, len_ - pos_);
        std::memcpy(text, buffer_ + pos_, n);
        text[n] = '\0';
        char* end = text;
        convert(text, &end);
        if (end == text) return false;
        const size_t used = static_cast<size_t>(end - text);
        pos_ += used;
        // A number longer than the window is one value (as far as the window took it): the
        // rest of its text is passed over, so that the next value keeps its own channel.
        if (used == kWindow) {
            while ((pos_ < len_ || Fill(1)) && NumberChar(buffer_[pos_])) ++pos_;
        }
        return true;
    }
    static bool NumberChar(char c)
    {
        return std::isdigit(static_cast<unsigned char>(c)) || std::strchr(".+-eE", c) != nullptr;
    }

    FILE* file_;
    int64_t base_;
    size_t pos_ = 0;
    size_t len_ = 0;
    char buffer_[1 << 15];
};

uint32_t AddCounts(uint32_t a, uint32_t b)
{
    // A channel holds at most 2^32 - 1: a sum beyond stays there instead of wrapping round.
    return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

// Where the values of a block go: into the channels (load, add, subtract), or into a zeroed
// buffer that the calibrated add or subtract then maps onto the spectrum.
class BlockTarget {
public:
    // `apply`: whether the values reach the spectrum at all.
    BlockTarget(int s, int op, uint64_t n, bool apply) : s_(s), op_(op), n_(n)
    {
        counts_ = apply ? SpecCounts(s) : nullptr;
        channels_ = counts_ ? std::min<uint64_t>(n, gSections.MappedChannels[s]) : 0;
        if (Calibrated()) {
            buffer_.reset(new (std::nothrow) uint32_t[std::max<uint64_t>(n, 1)]());
            if (!buffer_) {
                ShowWaitInfo(kNoMemoryMs, kNoMemory);
                RestoreCalibration(s);
            }
        }
    }
    bool Calibrated() const { return op_ == 2 || op_ == -2; }
    // False when a calibrated block has no buffer: the block changes nothing.
    bool Ready() const { return !Calibrated() || buffer_; }

    void Put(uint64_t i, uint32_t v)
    {
        if (Calibrated()) {
            if (i < n_) buffer_[i] = v;
            return;
        }
        if (i >= channels_) return;
        uint32_t& c = counts_[i];
        if (op_ == 0) c = v;
        else if (op_ > 0) c = AddCounts(c, v);
        else c = v >= c ? 0 : c - v;
    }

    // A calibrated block maps its buffer onto the spectrum (when its values are applied) and
    // puts the live calibration back in every case.
    void Finish()
    {
        if (!Calibrated() || !buffer_) return;
        if (counts_) AddCalibratedSpectrum(s_, op_, buffer_.get());
        RestoreCalibration(s_);
    }

private:
    int s_;
    int op_;
    uint64_t n_;
    uint32_t* counts_ = nullptr;
    uint64_t channels_ = 0;
    std::unique_ptr<uint32_t[]> buffer_;
};

bool SpectrumActive(int s)
{
    return gSetting[s].active != 0;
}

// Position of a 2-D cell in the spectrum: row by row, or in the triangular layout (row y
// holding range - y cells) of a module whose sweep mode bits 1..3 are 3.
int64_t CellPosition(int32_t x, int32_t y, int64_t rowLength, bool triangle, uint64_t n, uint32_t range)
{
    __int128 p;
    if (triangle) {
        const __int128 k = static_cast<__int128>(range) - y;
        p = static_cast<__int128>(n) + x - k * (k + 1) / 2;
    } else {
        p = static_cast<__int128>(y) * rowLength + x;
    }
    if (p > INT64_MAX) return INT64_MAX;
    if (p < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(p);
}

bool TextFormat(int format)
{
    return format == FormatAscii || format == FormatCsv || format == Format2D;
}

// One value of an ASCII or CSV block, its count as the writer writes it (TextReader::ReadCount).
bool TakeValue(TextReader& in, int format, uint32_t& c, bool& noCount, bool& atEnd)
{
    noCount = atEnd = false;
    double x;
    if (format == FormatCsv && !in.ReadDouble(x)) return false;
    return in.ReadCount(c, noCount, atEnd);
}

// One cell "column row count" of a 2-D block.
bool TakeCell(TextReader& in, DataBlock::Cell& cell, bool& noCount, bool& atEnd)
{
    noCount = atEnd = false;
    return in.ReadSigned(cell.x) && in.ReadSigned(cell.y) && in.ReadCount(cell.count, noCount, atEnd);
}

void ReadBinaryBlock(FILE* file, uint64_t announced, DataBlock& block)
{
    uint8_t buffer[kBlockWords * 4];
    size_t partial = 0;
    while (announced == kNoCount || block.Values() < announced) {
        const uint64_t left = announced == kNoCount ? kBlockWords : announced - block.Values();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockWords, left));
        const size_t got = std::fread(buffer, 1, 4 * want, file);
        for (size_t k = 0; k + 4 <= got; k += 4) block.counts.push_back(GetLittleEndian(buffer + k));
        if (got < 4 * want) {
            partial = got % 4;
            break;
        }
    }
    block.cutInValue = partial != 0;
    block.cut = block.cutInValue || (announced != kNoCount && block.Values() < announced);
}

void Read2DBlock(TextReader& in, uint64_t announced, bool triangle, DataBlock& block)
{
    char line[kDisplayLineChars];
    bool data = false;
    while (in.ReadLine(line, sizeof line) == 0) {
        if (KeyMatches(line, "[DATA]")) {
            data = true;
            break;
        }
        // The next block's head: this block has no data line.
        if (KeyMatches(line, "[TDAT") || KeyMatches(line, "[CDAT")) break;
        int32_t v;
        if (KeyMatches(line, "XRANGE=") && ScanInt(line + 7, v) && v != 0) block.rowLength = static_cast<int64_t>(v) + 1;
    }
    block.cut = !data;
    while (data) {
        const int64_t start = in.Pos();
        DataBlock::Cell cell;
        bool atEnd;
        if (!TakeCell(in, cell, block.noCount, atEnd)) {
            in.SetPos(start);
            if (!in.AtBlockEnd()) block.noCount = true;
            break;
        }
        block.cells.push_back(cell);
        if (atEnd) {
            block.cut = block.cutInValue = true;
            break;
        }
        if (triangle || block.rowLength <= 0 || announced == kNoCount) continue;
        const int64_t p = CellPosition(cell.x, cell.y, block.rowLength, false, 0, 0);
        if (p < 0 || static_cast<uint64_t>(p) >= announced) block.cellOutside = true;
    }
}

void ReadValueBlock(TextReader& in, int format, uint64_t announced, DataBlock& block)
{
    while (announced == kNoCount || block.Values() < announced) {
        const int64_t start = in.Pos();
        uint32_t c;
        bool atEnd;
        if (!TakeValue(in, format, c, block.noCount, atEnd)) {
            in.SetPos(start);
            if (!in.AtBlockEnd()) block.noCount = true;
            break;
        }
        block.counts.push_back(c);
        if (atEnd) {
            block.cutInValue = true;
            break;
        }
    }
    block.cut = block.cutInValue || (announced != kNoCount && block.Values() < announced && !block.noCount);
}

// The cells of a 2-D block put into channels 0 .. n - 1 in their order: a cell that lies before
// the channel reached (out of order) or beyond the channels is dropped.
void Apply2DCells(const DataBlock& block, BlockTarget& target, int s, uint64_t n, int64_t rowLength, int refModule)
{
    const int m = std::clamp(refModule, 0, kMaxModules - 1);
    const bool triangle = (gTav[m].sweepmode & 0xE) == 6;
    const uint32_t range = gSetting[s].range;
    const int64_t count = static_cast<int64_t>(std::min<uint64_t>(n, INT64_MAX));
    size_t next = 0;
    int64_t position = -1;
    uint32_t value = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (position < i) {
            if (next < block.cells.size()) {
                const DataBlock::Cell& cell = block.cells[next++];
                position = CellPosition(cell.x, cell.y, rowLength, triangle, n, range);
                value = cell.count;
            } else {
                position = count;
            }
        }
        target.Put(static_cast<uint64_t>(i), position == i ? value : 0);
    }
}

} // namespace

std::string DataBlockHead(int s, uint64_t count)
{
    const int base = std::clamp(gDef.nbase, 0, kMaxSpectra);
    char head[64];
    if (s < base)
        std::snprintf(head, sizeof head, "[TDAT%d,%llu ]\n", s, static_cast<unsigned long long>(count));
    else
        std::snprintf(head, sizeof head, "[CDAT%d,%llu ]\n", s - base, static_cast<unsigned long long>(count));
    return head;
}

int WriteSpectrumBlocks(int s, uint64_t first, uint64_t count, FILE* file)
{
    const uint32_t* counts = IsSpectrum(s) ? SpecCounts(s) : nullptr;
    if (!counts || first > gSections.MappedChannels[s] || count > gSections.MappedChannels[s] - first) return 0;
    return WriteWords(count, file, [&](uint64_t i) { return counts[first + i]; });
}

int WriteSValBlocks(int display, int count, FILE* file)
{
    if (!gRovud.GetSVal) return 0;
    return WriteWords(static_cast<uint64_t>(std::max(count, 0)), file, [&](uint64_t i) {
        return static_cast<uint32_t>(gRovud.GetSVal(display, static_cast<int>(i)));
    });
}

int WriteTextBlock(const BlockSource& source, int format, FILE* file)
{
    const Values v(source);
    ChunkOut out(file);
    const int s = source.spectrum;
    switch (format) {
    case FormatAscii:
        for (uint64_t i = 0; i < v.Count(); ++i) {
            if (v.FromDisplay()) out.Printf("%d\n", static_cast<int32_t>(v.At(i)));
            else out.Printf("%u\n", v.At(i));
        }
        break;
    case FormatCsv: {
        // x by the spectrum's calibration, channels counted again in each block of `range`
        // (a section of several cycles); a spectrum without range simply counts on.
        const uint64_t range = IsSpectrum(s) ? gSetting[s].range : 0;
        for (uint64_t i = 0; i < v.Count(); ++i) {
            const uint64_t x = range ? i % range : i;
            out.Printf("%lg\t%u\n", SpecCalibValue(s, static_cast<double>(x)), v.At(i));
        }
        break;
    }
    case Format2D: Write2D(out, v, s, source.refModule); break;
    default: break;
    }
    return out.Finish() ? 1 : 0;
}

uint64_t BlockHeadCount(const char* head)
{
    static const char* const kHeads[] = {"[TDAT", "[CDAT", "[DATA"};
    if (std::none_of(std::begin(kHeads), std::end(kHeads), [&](const char* h) { return KeyMatches(head, h); }))
        return kNoCount;
    const char* p = head + 5;
    char* end;
    std::strtol(p, &end, 10);
    if (end == p || *end != ',') return kNoCount;
    p = end + 1;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return kNoCount;
    errno = 0;
    const unsigned long long count = std::strtoull(p, &end, 10);
    if (errno == ERANGE || count >= kNoCount) return kNoCount;
    while (*end == ' ') ++end;
    return *end == ']' ? count : kNoCount;
}

void ReadDataBlock(FILE* file, int format, uint64_t announced, bool triangle, DataBlock& block)
{
    block.announced = announced;
    if (format == FormatBinary) {
        ReadBinaryBlock(file, announced, block);
        return;
    }
    if (!TextFormat(format)) return;
    TextReader in(file);
    if (format == Format2D) Read2DBlock(in, announced, triangle, block);
    else ReadValueBlock(in, format, announced, block);
    in.Sync();
}

void ApplyDataBlock(const DataBlock& block, int op, int format, int64_t& rowLength, int refModule)
{
    const int s = block.spectrum;
    if (!IsSpectrum(s)) return;
    if (format == Format2D && block.rowLength > 0) rowLength = block.rowLength;
    // A text block reaches an active spectrum only; binary words any spectrum with counts.
    const bool reaches = format == FormatBinary ? SpecCounts(s) != nullptr : SpectrumActive(s);
    if (!reaches) {
        if (op == 2 || op == -2) RestoreCalibration(s);
        return;
    }
    const uint64_t n = gSections.SpecChannels[s];
    BlockTarget target(s, op, n, true);
    // A calibrated block without its buffer changes nothing.
    if (!target.Ready()) return;
    if (format == Format2D) {
        Apply2DCells(block, target, s, n, rowLength, refModule);
    } else {
        const uint64_t count = std::min<uint64_t>(block.counts.size(), n);
        for (uint64_t i = 0; i < count; ++i) target.Put(i, block.counts[i]);
    }
    target.Finish();
}
