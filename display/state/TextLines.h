// Reading the display program's small text files (option files, the device INI, colour files,
// "COMMENT.TXT") and the numbers in their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// True when `line` begins with `key`, compared without regard to case over the key's length.
bool PrefixMatches(const char* line, const char* key);

// "%d": optional blanks, an optional sign and at least one digit; a number beyond 32 bits is
// taken as the nearest end. False, with `out` unchanged, when no number stands there.
bool ReadInt(const char* text, int32_t* out);
// "%x": optional blanks and hexadecimal digits (an optional "0x"), modulo 2^32.
bool ReadHex(const char* text, uint32_t* out);

// Copies at most size - 1 bytes of `text` and terminates; the source need not be terminated
// within `maxSource` bytes (texts read from shared sections).
void CopyBounded(char* target, size_t size, const char* text, size_t maxSource = SIZE_MAX);

// The line reader of the option files, the device INI and the colour files: characters up to
// a line feed; a carriage return ends the line's text (the rest of that physical line is not
// seen); a longer line is cut into pieces of 255 characters, each handed on as a line of its
// own; a last line without a line feed is dropped. `onLine` returns false to stop reading;
// ForEachFileLine then returns false too.
using LineHandler = bool (*)(const char* line, void* context);
bool ForEachFileLine(std::FILE* file, LineHandler onLine, void* context);
inline constexpr size_t kFileLinePiece = 255;

// One text line of an open file into `buffer`: up to the line feed (not stored) or size - 1
// characters, whichever comes first (the rest of a longer line is left for the next call); a
// carriage return is stored as the string's end. Returns 1 when the end of the file was met
// (what was read is still stored and terminated), else 0.
int ReadFileLine(std::FILE* file, char* buffer, size_t size);

// A FILE* that closes itself.
class TextFile {
public:
    TextFile(const char* path, const char* mode) : file_(path ? std::fopen(path, mode) : nullptr) {}
    ~TextFile()
    {
        if (file_) std::fclose(file_);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Closes now; false when the close (the last write) failed.
    bool Close()
    {
        std::FILE* f = file_;
        file_ = nullptr;
        return f && std::fclose(f) == 0;
    }

private:
    std::FILE* file_;
};
