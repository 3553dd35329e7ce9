// A peer and a server without a port: the received bytes come in given chunks, everything sent
// back is collected in one stream, and the server answers by the first character of the line.
#pragma once

#include <string>
#include <vector>

#include "LineAssembly.h"

namespace portex_test {

// Server rules: "?..." writes "report\r\n" to the link itself, "!..." does not answer in time,
// "-..." answers with an empty reply, anything else with "R(<line>)".
class FakeLinkIo final : public portex::LinkIo {
public:
    explicit FakeLinkIo(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}

    int Read(uint8_t* buffer, int size) override
    {
        if (next_ == chunks_.size()) {
            stopping_ = true; // the peer has nothing more to say: close
            return 0;
        }
        std::string& chunk = chunks_[next_];
        int n = static_cast<int>(chunk.size() - taken_);
        if (n > size) n = size;
        chunk.copy(reinterpret_cast<char*>(buffer), static_cast<size_t>(n), taken_);
        taken_ += static_cast<size_t>(n);
        if (taken_ == chunk.size()) {
            ++next_;
            taken_ = 0;
        }
        return n;
    }
    void Send(std::string_view bytes) override
    {
        if (bytes.empty()) ++emptySends;
        sent += bytes;
        if (stopAfterSends && ++sends_ == stopAfterSends) stopping_ = true;
    }
    portex::CommandResult RunCommand(const std::string& line) override
    {
        lines.push_back(line);
        portex::CommandResult r;
        if (line[0] == '?') {
            sent += "report\r\n";
            r.kind = portex::CommandResult::WroteItself;
        } else if (line[0] == '!') {
            r.kind = portex::CommandResult::NotAnswering;
        } else if (line[0] != '-') {
            r.reply = "R(" + line + ")";
        }
        if (stopAfterLines && lines.size() == stopAfterLines) stopping_ = true;
        return r;
    }
    bool Stopping() override { return stopping_; }

    std::string sent;
    std::vector<std::string> lines;
    int emptySends = 0;
    size_t stopAfterLines = 0;
    size_t stopAfterSends = 0; // the close comes right after this many sends

private:
    std::vector<std::string> chunks_;
    size_t next_ = 0;
    size_t taken_ = 0;
    bool stopping_ = false;
    size_t sends_ = 0;
};

} // namespace portex_test
