// Received bytes into command lines, and what goes back to the peer for each of them: the echo,
// the refusal of a line that is too long and the one answer per line. Standard C++; the port,
// the reader thread and the messages to the server's window are in Portex_win.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace portex {

enum class Echo {
    None,
    Line,      // the completed line, then CR LF
    Character, // each character as it comes; the end of the line as CR LF
};
// Echo bits of the settings record: bit 0 line echo, bit 1 character echo; both set counts as
// line echo. Higher bits are ignored.
Echo EchoFromBits(int32_t bits);

// The command slot holds 80 bytes with the terminating zero.
inline constexpr size_t kMaxLine = 79;

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kTooLongAnswer = "line too long\r\n";
inline constexpr std::string_view kNotAnsweringAnswer = "server not answering\r\n";

class LineAssembler {
public:
    explicit LineAssembler(Echo echo) : echo_(echo) {}

    enum class Event {
        None,
        Line,    // a command line is complete: line()
        TooLong, // a line of more than kMaxLine characters ended; its refusal is in `out`
    };
    // Takes one received byte. CR and LF end a line; an empty line is ignored; a zero byte is
    // dropped; every other value passes into the line. Appends to `out` what goes back to the
    // peer at once (echo, refusal).
    Event Feed(uint8_t byte, std::string& out);
    // The line of the last Line event, without its end.
    const std::string& line() const { return line_; }

private:
    Echo echo_;
    std::string pending_;
    std::string line_;
    bool tooLong_ = false;
};

// How the server took a line.
struct CommandResult {
    enum Kind {
        Answered,     // the reply text is the answer
        WroteItself,  // the command wrote its answer to the link itself (WriteToComm)
        NotAnswering, // no answer within the time limit, or no server
    } kind = Answered;
    std::string reply;
};
// What goes back to the peer for a line that was handed to the server: the reply followed by
// CR LF (an empty reply as CR LF alone; a reply that ends in LF or CR LF has that end replaced),
// nothing when the command wrote to the link itself.
std::string AnswerFor(const CommandResult& result);

// What the receiver needs of the port and of the server.
class LinkIo {
public:
    virtual ~LinkIo() = default;
    // Reads what has arrived, waiting at most a short time-out: the byte count, 0 after the
    // time-out, negative when the port failed (after a pause of the same length).
    virtual int Read(uint8_t* buffer, int size) = 0;
    // Sends bytes to the peer, serialised with WriteToComm.
    virtual void Send(std::string_view bytes) = 0;
    // Hands a complete line to the server and waits for it.
    virtual CommandResult RunCommand(const std::string& line) = 0;
    virtual bool Stopping() = 0;
};

// Reads, echoes and runs lines until Stopping(). Bytes that arrive while a command runs stay in
// the port (or in the rest of the last read) until its answer has gone.
void RunReceiver(LinkIo& io, Echo echo);

} // namespace portex
