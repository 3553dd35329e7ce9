// The DAC codes that the logging modules were given for module m, by channel, from the doubles'
// log (0x8038 = code << 4, then 0x8037 = channel | 0x30). Test support only.
#pragma once

#include <map>
#include <string>

#include "Doubles.h"

inline std::map<int, int> DacCodes(int m)
{
    std::map<int, int> codes;
    int code = -1;
    const std::string data = "WriteRegister " + std::to_string(m) + " 8038 ";
    const std::string command = "WriteRegister " + std::to_string(m) + " 8037 ";
    for (const std::string& line : DoubleLog()) {
        if (line.rfind(data, 0) == 0) code = std::stoi(line.substr(data.size()), nullptr, 16) >> 4;
        if (line.rfind(command, 0) == 0) codes[std::stoi(line.substr(command.size()), nullptr, 16) & 0x0F] = code;
    }
    return codes;
}
