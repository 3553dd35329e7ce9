#include "LineAssembly.h"

namespace portex {

Echo EchoFromBits(int32_t bits)
{
    if (bits & 1) return Echo::Line;
    if (bits & 2) return Echo::Character;
    return Echo::None;
}

LineAssembler::Event LineAssembler::Feed(uint8_t byte, std::string& out)
{
    if (byte == 0) return Event::None;
    if (byte == '\r' || byte == '\n') {
        if (tooLong_) {
            tooLong_ = false;
            if (echo_ == Echo::Character) out += kLineEnd;
            out += kTooLongAnswer;
            return Event::TooLong;
        }
        if (pending_.empty()) return Event::None;
        if (echo_ == Echo::Line) out += pending_;
        if (echo_ != Echo::None) out += kLineEnd;
        line_.swap(pending_);
        pending_.clear();
        return Event::Line;
    }
    if (tooLong_) return Event::None; // the rest of a refused line is dropped unechoed
    if (pending_.size() == kMaxLine) {
        tooLong_ = true;
        pending_.clear();
        return Event::None;
    }
    pending_ += static_cast<char>(byte);
    if (echo_ == Echo::Character) out += static_cast<char>(byte);
    return Event::None;
}

std::string AnswerFor(const CommandResult& result)
{
    switch (result.kind) {
    case CommandResult::WroteItself:
        return {};
    case CommandResult::NotAnswering:
        return std::string(kNotAnsweringAnswer);
    case CommandResult::Answered:
        break;
    }
    // A reply that ends its own last line (the reports' CR LF, the failures' LF) gets the
    // link's line end in place of its own: one line end, never an empty line after it.
    std::string answer = result.reply;
    if (!answer.empty() && answer.back() == '\n') {
        answer.pop_back();
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    }
    answer += kLineEnd;
    return answer;
}

void RunReceiver(LinkIo& io, Echo echo)
{
    LineAssembler assembler(echo);
    uint8_t buffer[256];
    std::string out;
    while (!io.Stopping()) {
        int got = io.Read(buffer, static_cast<int>(sizeof buffer));
        for (int i = 0; i < got; ++i) {
            if (assembler.Feed(buffer[i], out) != LineAssembler::Event::Line) continue;
            // A close that came before the line's end runs no more lines, and echoes none: a
            // line whose echo has gone out is run and answered, also while the link closes.
            if (io.Stopping()) return;
            // The echo of the line goes before its answer.
            if (!out.empty()) io.Send(out);
            out.clear();
            std::string answer = AnswerFor(io.RunCommand(assembler.line()));
            if (!answer.empty()) io.Send(answer);
        }
        if (!out.empty()) io.Send(out);
        out.clear();
    }
}

} // namespace portex
