// Fuzz target of the line assembly: a random byte stream, read in random chunks, with random
// echo bits, through the receiver loop. What the peer sees must equal what a plain model of the
// rules gives: split at CR and LF with zero bytes removed; an empty piece gives nothing; a piece
// of more than 79 characters is refused (character echo shows its first 79); any other piece is
// echoed as the echo bits say and gets exactly one answer.
//   input: [echo bits] [largest chunk] [stream...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/FakeLinkIo.h"
#include "LineAssembly.h"

namespace {

std::string ModelAnswer(const std::string& line)
{
    if (line[0] == '?') return "report\r\n";
    if (line[0] == '!') return "server not answering\r\n";
    if (line[0] == '-') return "\r\n";
    return "R(" + line + ")\r\n";
}

std::string Model(const std::string& stream, portex::Echo echo, std::vector<std::string>& lines)
{
    std::string out;
    std::string piece;
    for (char c : stream) {
        if (c == '\0') continue;
        if (c != '\r' && c != '\n') {
            piece += c;
            continue;
        }
        if (piece.size() > portex::kMaxLine) {
            if (echo == portex::Echo::Character) out += piece.substr(0, portex::kMaxLine) + "\r\n";
            out += "line too long\r\n";
        } else if (!piece.empty()) {
            if (echo != portex::Echo::None) out += piece + "\r\n";
            out += ModelAnswer(piece);
            lines.push_back(piece);
        }
        piece.clear();
    }
    if (echo == portex::Echo::Character) out += piece.substr(0, portex::kMaxLine);
    return out;
}

} // namespace

extern "C" const char* const* KorvFuzzTokens()
{
    static const char* const tokens[] = {"\r", "\n", "\r\n", "?\r", "!x\r", "-\n", "start\r", nullptr};
    return tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const portex::Echo echo = portex::EchoFromBits(data[0]);
    const size_t largest = static_cast<size_t>(data[1] % 64) + 1;
    const std::string stream(reinterpret_cast<const char*>(data + 2), size - 2);

    std::vector<std::string> chunks;
    for (size_t i = 0, n = 1; i < stream.size(); i += n, n = n % largest + 1)
        chunks.push_back(stream.substr(i, n));
    portex_test::FakeLinkIo io(chunks);
    portex::RunReceiver(io, echo);

    std::vector<std::string> lines;
    const std::string want = Model(stream, echo, lines);
    if (io.sent != want || io.lines != lines || io.emptySends != 0) {
        std::fprintf(stderr, "peer saw %zu bytes, the model %zu; %zu lines run, the model %zu\n", io.sent.size(),
                     want.size(), io.lines.size(), lines.size());
        std::abort();
    }
    return 0;
}
