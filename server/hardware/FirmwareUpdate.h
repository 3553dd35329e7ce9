// Writing a new boot image of the USB3 controller into the EEPROM of module A, from the about
// dialog (with the file dialog and a progress bar) or the service command "loadfxfw".
#pragma once

#include <cstdint>
#include <string>

// The image must end below the threshold offsets and unit numbers of the EEPROM.
inline constexpr uint32_t kFx3ImageLimit = 0x3FC00;
inline constexpr int kFx3BlockBytes = 64;
inline constexpr int kFx3ProgressControl = 1378;
inline constexpr int kFx3ProgressRange = 1000;
inline constexpr int kFx3FileDialogCode = 80;

enum class Fx3Result {
    Written,
    CannotRead,   // the file cannot be opened or read whole
    TooLarge,     // the padded image would reach the threshold offsets
    NoModule,     // module A is not open or the library lacks its EEPROM calls
    VerifyFailed, // a block read back differs from what was written
};

// The about dialog's button: asks for the file, writes it with progress. 0 written, -1 cancelled
// or failed (a failure is named in a self-closing message), 1 nothing started (no dialog, or
// CalibBusy set).
// `mode` 0 is the about dialog's (the only caller).
int LoadFx3Firmware(void* dialog, int mode);
// Writes the image padded with 0xFF to a multiple of 64 bytes (one block more when it is one
// already), block by block from address 0 of module A, reads it back and compares. 0 written,
// -1 not (the file unreadable, too large, or a block read back differs). With a dialog, its
// progress bar follows.
int WriteFirmwareFile(const char* fileName, void* dialog);
// The same with the reason; `progress` (may be null) receives the rising positions 0..999.
Fx3Result WriteFx3Image(const char* fileName, void (*progress)(void* context, int position), void* context);
// "done, please power down and restart" for Written, a message naming the file otherwise.
std::string Fx3ResultText(Fx3Result result, const char* fileName);
