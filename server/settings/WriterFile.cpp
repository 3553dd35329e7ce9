/*
 * Writes text to a working file and turns it into the real file only when everything has
 * succeeded. Create opens the working file, Printf and PutNumber format into Put, and Put hands
 * the bytes to the replaceable functions in gWriterFile. A failed write is remembered in failed_,
 * so callers can write a whole section and ask once at the end. Commit or Discard then ends the
 * file.
 */
#include "WriterFile.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Messages.h"
#include "Notify.h"
#include "SettingsPlatform.h"
#include "Shell.h"

namespace {

// An item size of 1 makes fwrite return a byte count, which Put compares with the bytes it asked
// for.
size_t StdWrite(const void* data, size_t bytes, FILE* file)
{
    return std::fwrite(data, 1, bytes, file);
}

constexpr char kWorkSuffix[] = "~";  // the working file lies beside the file it becomes
constexpr int kCannotOpenMs = 3000;

// Text without a number is refused by the end check, as strtod would otherwise pass it off as 0.
// Padding after the number does no harm. A NaN never compares equal, so it never reads back.
bool ReadsBack(const char* text, double value)
{
    char* end = nullptr;
    const double back = std::strtod(text, &end);
    return end != text && back == value;
}

} // namespace

WriterFileOps StandardWriterFile()
{
    return WriterFileOps{std::fopen, StdWrite, std::fclose, std::remove};
}

WriterFileOps gWriterFile = StandardWriterFile();

// After a Commit the handle is empty and this does nothing; a file left uncommitted is removed.
SettingsOut::~SettingsOut()
{
    Discard();
}

bool SettingsOut::Create(const char* name)
{
    // Must come before work_ changes, because Discard removes the earlier working file by that
    // name.
    Discard();
    name_ = name;
    work_ = name_ + kWorkSuffix;
    failed_ = false;
    // Text mode: the files are read by the display program and edited by hand.
    reported_ = false;
    // When the open fails, failed_ stays false, so callers must check this result and not rely on
    // Failed().
    file_ = WriterFileHandle(gWriterFile.Open(work_.c_str(), "w"));
    return static_cast<bool>(file_);
}

bool SettingsOut::Put(const char* text, size_t bytes)
{
    if (!file_ || failed_) return false;
    if (bytes && gWriterFile.Write(text, bytes, file_.get()) != bytes) failed_ = true;
    return !failed_;
}

bool SettingsOut::Printf(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        failed_ = true;
        return false;
    }
    // n excludes the terminator: 511 characters still fit, 512 take the larger buffer.
    if (static_cast<size_t>(n) < sizeof small) return Put(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    // The first pass used up the arguments, so they have to be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    return Put(big.data(), static_cast<size_t>(n));
}

void SettingsOut::ReportFull()
{
    if (reported_) return;
    reported_ = true;
    ReportDiskFull();
}

int SettingsOut::Commit()
{
    if (!file_) {
        ReportCannotOpen(name_.c_str());
        return -1;
    }
    // Closing flushes the buffered bytes, so a full disk may show only here, after every Put has
    // succeeded. The file is closed even after a failed write, before it is removed.
    const bool closed = file_.Close();
    if (failed_ || !closed) {
        gWriterFile.Remove(work_.c_str());
        ReportFull();
        return -1;
    }
    if (!ReplaceSettingsFile(work_.c_str(), name_.c_str())) {
        gWriterFile.Remove(work_.c_str());
        ReportCannotOpen(name_.c_str());
        return -1;
    }
    return 0;
}

// Leaves failed_ and reported_ alone, so ReportFull still works afterwards, as SaveProiFile needs.
void SettingsOut::Discard()
{
    if (!file_) return;
    file_.Close();
    gWriterFile.Remove(work_.c_str());
}

std::string ExactNumber(const char* format, double value)
{
    // Large enough for "%lf" of the largest double, which has 309 digits before the point.
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    if (ReadsBack(text, value)) return text;
    // The same flags and width, with as many significant digits as the value needs.
    const char* p = format + 1;
    while (*p && std::strchr("-+ #0123456789", *p)) ++p;
    // For 0.5 and "%-12.0lf" the first text is "0", which does not read back. The head is then
    // "%-12", and "%-12.1g" gives "0.5" at the first try.
    const std::string head(format, static_cast<size_t>(p - format));
    // 17 significant digits bring back any finite double; a NaN runs through all the rounds and
    // keeps its last text.
    for (int digits = 1; digits <= 17; ++digits) {
        const std::string exact = head + "." + std::to_string(digits) + "g";
        std::snprintf(text, sizeof text, exact.c_str(), value);
        if (ReadsBack(text, value)) break;
    }
    return text;
}

void PutNumber(SettingsOut& file, const char* key, const char* format, double value)
{
    file.Printf("%s%s\n", key, ExactNumber(format, value).c_str());
}

void ReportCannotOpen(const char* name)
{
    // A very long name is cut to fit the message.
    char text[600];
    std::snprintf(text, sizeof text, "Cannot open file %s", name);
    ShowWaitInfo(kCannotOpenMs, text);
}

void ReportDiskFull()
{
    MainWindowToFront();
    ServerMessageBox("Disk Full!", kMbOk);
}
