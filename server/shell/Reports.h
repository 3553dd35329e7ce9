// The report commands of the control language ("?", "sendfile ", "sendconf ", "senddat ",
// "sendkey "): texts that a remote controller parses. Each writes from the start of the reply
// (null: none) and never more than `replySize` bytes with the terminator; a report that does
// not fit is cut at the end. "?" and the file listings also go over the serial link when it
// is open.
#pragma once

#include <cstddef>
#include <cstdint>

// "?": 1 when the serial part ran, else 0.
int GetStatusText(char* reply, size_t replySize);
// "sendfile ": 0 when the file cannot be opened, else 1.
int SendTextFile(char* reply, size_t replySize, const char* fileName);
// "sendconf ": the module's settings written to "tempcnf<m>.cnf" and listed.
void SendConfig(char* reply, size_t replySize, int module);
// "senddat ": the non-zero channels of the spectrum from `first`, at most `lineLimit` lines.
void SendSpectrumData(char* reply, size_t replySize, int module, int spectrum, uint32_t first, int lineLimit);
// "sendkey ": the identification line of the module.
void GetModuleLine(int module, char* reply, size_t replySize);
