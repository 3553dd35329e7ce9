// A small stand-alone driver for fuzz targets written against the libFuzzer entry point.
// It runs every corpus file given on the command line, then a fixed number of deterministic
// mutations of them, so that a fuzz target is an ordinary ctest test under the sanitizers.
//   target [-runs=N] [-seed=S] [-max_total_time=SECONDS] [corpus files or folders...]
// With -max_total_time the mutations go on until that time has passed (CI runs every target so
// for a short time, tools/fuzz.sh); the seed fixes their sequence either way.
// A target may offer tokens (keys, section heads) that mutations splice in, through
//   extern "C" const char* const* KorvFuzzTokens();   (null-terminated list)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" const char* const* KorvFuzzTokens() __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

void ReadInputs(const std::filesystem::path& p, std::vector<Bytes>& out)
{
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(p, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) ReadInputs(f, out);
        return;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) return;
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input being run, written to "fuzz-crash.bin" in the working folder when the target
// aborts (a failed check, or a sanitizer report with ASAN_OPTIONS=abort_on_error=1), so that the
// finding can be replayed: target fuzz-crash.bin.
const Bytes* gRunning = nullptr;

extern "C" void WriteCrashInput(int sig)
{
    if (gRunning) {
        int fd = open("fuzz-crash.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            size_t done = 0;
            while (done < gRunning->size()) {
                ssize_t n = write(fd, gRunning->data() + done, gRunning->size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(fd);
        }
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void Run(const Bytes& b)
{
    gRunning = &b;
    // Copy into an exactly sized heap block so that the sanitizers see every overread.
    uint8_t* p = static_cast<uint8_t*>(std::malloc(b.size() ? b.size() : 1));
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    LLVMFuzzerTestOneInput(p, b.size());
    std::free(p);
    gRunning = nullptr;
}

Bytes Mutate(Bytes b, std::mt19937_64& rng, const std::vector<std::string>& tokens,
             const std::vector<Bytes>& pool)
{
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    static const uint8_t interesting[] = {0, 1, 0x7F, 0x80, 0xFF, '\n', '\r', '=', '[', ']',
                                          ';', ',', '-', ' ', '9', 'x', '0'};
    int steps = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < steps; ++i) {
        switch (rng() % 8) {
        case 0:
            if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            if (!b.empty()) b[pick(b.size())] = interesting[pick(sizeof interesting)];
            break;
        case 2:
            b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)),
                     interesting[pick(sizeof interesting)]);
            break;
        case 3:
            if (!b.empty()) {
                size_t at = pick(b.size());
                size_t n = 1 + pick(std::min<size_t>(16, b.size() - at));
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
            }
            break;
        case 4:
            if (!tokens.empty()) {
                const std::string& t = tokens[pick(tokens.size())];
                b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), t.begin(), t.end());
            }
            break;
        case 5:
            if (!pool.empty()) {
                const Bytes& o = pool[pick(pool.size())];
                if (!o.empty()) {
                    size_t at = pick(o.size());
                    size_t n = 1 + pick(std::min<size_t>(64, o.size() - at));
                    b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)),
                             o.begin() + static_cast<long>(at), o.begin() + static_cast<long>(at + n));
                }
            }
            break;
        case 6: {
            // A run of digits: numbers are where parsers overflow.
            std::string digits(1 + pick(24), '9');
            if (rng() % 2) digits[0] = '-';
            b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), digits.begin(), digits.end());
            break;
        }
        default:
            if (b.size() > 1) {
                size_t at = pick(b.size());
                size_t n = 1 + pick(std::min<size_t>(32, b.size() - at));
                Bytes copy(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
                b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), copy.begin(), copy.end());
            }
            break;
        }
    }
    if (b.size() > 65536) b.resize(65536);
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::signal(SIGABRT, WriteCrashInput);
    std::signal(SIGSEGV, WriteCrashInput);
    long runs = 10000;
    long seconds = 0;
    unsigned long long seed = 12345;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) runs = std::strtol(argv[i] + 6, nullptr, 10);
        else if (std::strncmp(argv[i], "-seed=", 6) == 0) seed = std::strtoull(argv[i] + 6, nullptr, 10);
        else if (std::strncmp(argv[i], "-max_total_time=", 16) == 0) seconds = std::strtol(argv[i] + 16, nullptr, 10);
        else if (argv[i][0] != '-') ReadInputs(argv[i], corpus);
    }
    std::vector<std::string> tokens;
    if (KorvFuzzTokens)
        for (const char* const* t = KorvFuzzTokens(); t && *t; ++t) tokens.emplace_back(*t);
    if (corpus.empty()) corpus.emplace_back();
    for (const Bytes& b : corpus) Run(b);

    std::mt19937_64 rng(seed);
    std::vector<Bytes> pool = corpus;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long i = 0;
    for (; seconds > 0 ? std::chrono::steady_clock::now() < until : i < runs; ++i) {
        Bytes b = Mutate(pool[rng() % pool.size()], rng, tokens, pool);
        Run(b);
        // Keep some mutants as parents so that changes accumulate.
        if (pool.size() < 256 && rng() % 16 == 0) pool.push_back(std::move(b));
        else if (rng() % 64 == 0) pool[rng() % pool.size()] = std::move(b);
    }
    std::printf("fuzz: %zu corpus inputs, %ld mutations (seed %llu), no finding\n", corpus.size(), i, seed);
    return 0;
}
