// The text files that the settings writer produces (settings files, data-file and list-file
// headers, shaped-ROI control files): every byte goes through one seam, and a file only takes
// its name once all of it has been written and closed, so that a failed save never leaves a
// truncated file that looks complete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

// The file functions of the writer. The defaults are the C library's; tests put in functions
// that fail as a full disk or a folder without write access do.
struct WriterFileOps {
    FILE* (*Open)(const char* name, const char* mode);
    size_t (*Write)(const void* data, size_t bytes, FILE* file); // bytes written
    int (*Close)(FILE* file);                                    // 0, or EOF when the data did not reach the disk
    int (*Remove)(const char* name);
};
extern WriterFileOps gWriterFile;
// The C library's functions.
WriterFileOps StandardWriterFile();

// A file opened through gWriterFile, closed through it when its owner goes. Close() closes it at
// once and tells whether the data reached the disk.
class WriterFileHandle {
public:
    WriterFileHandle() = default;
    explicit WriterFileHandle(FILE* file) : file_(file) {}
    WriterFileHandle(const WriterFileHandle&) = delete;
    WriterFileHandle& operator=(const WriterFileHandle&) = delete;
    WriterFileHandle(WriterFileHandle&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    WriterFileHandle& operator=(WriterFileHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            file_ = std::exchange(other.file_, nullptr);
        }
        return *this;
    }
    ~WriterFileHandle() { Close(); }

    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // True when the file was open and its close succeeded.
    bool Close()
    {
        FILE* file = std::exchange(file_, nullptr);
        return file && gWriterFile.Close(file) == 0;
    }

private:
    FILE* file_ = nullptr;
};

// The file a text is written to under its working name; the writer's functions take it in
// place of a bare FILE*. After the first failed write every further write is passed over, and
// the file is known to be incomplete.
class SettingsOut {
public:
    SettingsOut() = default;
    SettingsOut(const SettingsOut&) = delete;
    SettingsOut& operator=(const SettingsOut&) = delete;
    ~SettingsOut();

    // Creates the working file beside `name`. False (and nothing created) when it cannot be made.
    bool Create(const char* name);
    // One write of all the bytes; false when not all of them were written.
    bool Put(const char* text, size_t bytes);
    bool Put(const std::string& text) { return Put(text.data(), text.size()); }
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Failed() const { return failed_; }
    // Shows the "Disk Full!" box of this file, once.
    void ReportFull();
    // Closes the working file and gives it its name, replacing an older file of that name.
    // 0 done; -1 when a write or the close failed ("Disk Full!", unless shown already) or the
    // name could not be taken ("Cannot open file %s"): the working file is then removed and an
    // older file of that name stays as it was.
    int Commit();
    // Closes and removes the working file.
    void Discard();

private:
    WriterFileHandle file_;
    bool failed_ = false;
    bool reported_ = false;
    std::string name_;
    std::string work_;
};

// "%s" of a double as `format` (one conversion of a double, such as "%-12.0lf" or "%lg") writes
// it, when the settings reader gives back the same value from that text; otherwise the shortest
// text of the same width and flags that does. So the files keep their familiar form, and no
// value that a format would round (0.5 s written as "%.0lf") is changed by a save and a load.
std::string ExactNumber(const char* format, double value);
// The line of a key and its number in that form.
void PutNumber(SettingsOut& file, const char* key, const char* format, double value);

// The messages of a failed save: "Cannot open file %s" as a self-closing message of 3000 ms, and
// the "Disk Full!" box (main window to the front, WM_COMMAND 1090 to the display frame, a box
// titled "KORV Server").
void ReportCannotOpen(const char* name);
void ReportDiskFull();
