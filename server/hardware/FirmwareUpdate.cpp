// The USB3 controller's boot image written into the EEPROM of module A.
#include "FirmwareUpdate.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "FileDialogs.h"
#include "FirmwareProgress.h"
#include "HardwareState.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "UsbLibrary.h"
#include "WaitInfo.h"

namespace {

constexpr int kModuleA = 0;
constexpr int kResultMessageMs = 3000;
constexpr char kDialogTitle[] = "Load FX3 Firmware File";

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed open needs no check here.
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The whole file, or false when it cannot be opened or read to its end.
bool ReadImage(const char* fileName, std::vector<uint8_t>& bytes)
{
    File f(fileName ? std::fopen(fileName, "rb") : nullptr);
    if (!f) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long length = std::ftell(f.get());
    if (length < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    // The length is taken once; a file that yields fewer bytes than that counts as unreadable.
    bytes.resize(static_cast<size_t>(length));
    return std::fread(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

// 0 for an empty image, else the next multiple of 64 above the length: a length that is one
// already gets a whole block of 0xFF more.
size_t PaddedLength(size_t n)
{
    // With blocks of 64, 100 bytes become 128 and 128 become 192.
    return n == 0 ? 0 : (n / kFx3BlockBytes) * kFx3BlockBytes + kFx3BlockBytes;
}

// The image must already be padded to whole blocks, because each compare takes a full block from
// it.
bool Verify(const std::vector<uint8_t>& image)
{
    uint8_t block[kFx3BlockBytes];
    for (size_t o = 0; o < image.size(); o += kFx3BlockBytes) {
        // Cleared before each read, so that a call that delivers nothing cannot pass on the bytes
        // of the block before.
        std::memset(block, 0, sizeof block);
        gFx.readeeprom(kModuleA, &gFxDevTable, static_cast<uint32_t>(o), kFx3BlockBytes, block);
        if (std::memcmp(block, image.data() + o, kFx3BlockBytes) != 0) return false;
    }
    return true;
}

void DialogProgress(void* dialog, int position)
{
    SetFirmwareProgress(dialog, position);
}

// The current directory, put back when the object goes: the file dialog may change it.
class KeepCurrentDirectory {
public:
    KeepCurrentDirectory() { saved_ = std::filesystem::current_path(error_); }
    ~KeepCurrentDirectory()
    {
        // The error is dropped, as a destructor must not throw; nothing is restored when the
        // directory could not be read at the start.
        std::error_code ignored;
        if (!error_) std::filesystem::current_path(saved_, ignored);
    }

private:
    std::filesystem::path saved_;
    std::error_code error_;
};

} // namespace

// Every refusal comes before the first write, so a file that is unreadable or too large, or a
// closed module, leaves the EEPROM as it was. The readback starts only after the last block is
// written.
Fx3Result WriteFx3Image(const char* fileName, void (*progress)(void* context, int position), void* context)
{
    std::vector<uint8_t> image;
    if (!ReadImage(fileName, image)) return Fx3Result::CannotRead;
    const size_t padded = PaddedLength(image.size());
    // The padded image must end below the threshold offsets and the unit numbers.
    if (padded > kFx3ImageLimit) return Fx3Result::TooLarge;
    if (!gFx.writeeeprom || !gFx.readeeprom || !gModuleRecord[kModuleA].Opened) return Fx3Result::NoModule;
    // The fill is 0xFF, and from here the image holds whole blocks, which both the copy below and
    // Verify rely on.
    image.resize(padded, 0xFF);
    int last = -1;
    for (size_t o = 0; o < padded; o += kFx3BlockBytes) {
        uint8_t block[kFx3BlockBytes];
        std::memcpy(block, image.data() + o, kFx3BlockBytes);
        gFx.writeeeprom(kModuleA, &gFxDevTable, static_cast<uint32_t>(o), kFx3BlockBytes, block);
        // The position is that of the block's start: with a range of 1000 and two blocks it is 0,
        // then 500, and the end value is never reported. As last starts at -1 the 0 is reported,
        // and blocks that fall on the same position cause one call.
        const int position = static_cast<int>(o * static_cast<double>(kFx3ProgressRange) / padded);
        if (progress && position > last) {
            progress(context, position);
            last = position;
        }
    }
    return Verify(image) ? Fx3Result::Written : Fx3Result::VerifyFailed;
}

// Folds every failure into -1; a caller that needs the reason uses WriteFx3Image. Without a dialog
// no progress is reported.
int WriteFirmwareFile(const char* fileName, void* dialog)
{
    const Fx3Result result = WriteFx3Image(fileName, dialog ? DialogProgress : nullptr, dialog);
    return result == Fx3Result::Written ? 0 : -1;
}

std::string Fx3ResultText(Fx3Result result, const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    switch (result) {
    case Fx3Result::Written: return "done, please power down and restart";
    case Fx3Result::CannotRead: return "Cannot read the FX3 firmware file " + name;
    case Fx3Result::TooLarge: return "The FX3 firmware file " + name + " is too large: nothing written";
    case Fx3Result::NoModule: return "Module A is not open: FX3 firmware " + name + " not written";
    case Fx3Result::VerifyFailed: return "FX3 firmware " + name + " not written correctly! Please load it again";
    }
    return "";
}

// Returns 1 when there is no dialog or CalibBusy is taken, -1 when the choice is cancelled or the
// write fails, and 0 when written and verified.
int LoadFx3Firmware(void* dialog, int)
{
    uint32_t idle = 0;
    // Claims CalibBusy in one step, only from 0, so two callers cannot both enter. The dialog is
    // tested first, so a null one never takes the flag.
    if (!dialog || !CalibBusy.compare_exchange_strong(idle, 1, std::memory_order_relaxed)) return 1;
    Fx3Result result = Fx3Result::CannotRead;
    bool chosen = false;
    {
        // The directory is put back only after the write, so a relative name is opened from
        // wherever the file dialog left the process.
        KeepCurrentDirectory keep;
        char* name = gHardware.Fx3FileName;
        // A name still in the buffer is offered again; the default fills only an empty one.
        if (!*name) std::snprintf(name, kFx3FileNameChars, "fx3v11.img");
        chosen = AskOpenFileName(dialog, kFx3FileDialogCode, name, kDialogTitle) != 0;
        if (chosen) {
            ShowFirmwareProgress(dialog, true);
            result = WriteFx3Image(name, DialogProgress, dialog);
        }
        // Given back on the cancelled path as well, and before the result message, so the flag is
        // not held while that is shown.
        CalibBusy.store(0, std::memory_order_relaxed);
        ShowFirmwareProgress(dialog, false);
    }
    if (!chosen) return -1;
    ShowWaitInfo(kResultMessageMs, Fx3ResultText(result, gHardware.Fx3FileName).c_str());
    return result == Fx3Result::Written ? 0 : -1;
}
