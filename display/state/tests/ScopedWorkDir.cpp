/*
 * Gives a test its own directory under the system's temporary one: construction creates and enters
 * it, Write and Read use files there by name, and destruction returns and deletes it.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "DisplayFixture.h"

namespace fs = std::filesystem;

ScopedWorkDir::ScopedWorkDir(const char* tag)
{
    previous_ = fs::current_path().string();
    std::random_device rd;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path p = fs::temp_directory_path() / (std::string("vorlix_") + tag + "_" + std::to_string(rd()) + "_" +
                                              std::to_string(stamp));
    fs::create_directories(p);
    path_ = p.string();
    fs::current_path(p);
}

ScopedWorkDir::~ScopedWorkDir()
{
    // Leaving comes first because Windows refuses to remove a process's current directory; the
    // error code keeps file system failures from throwing out of the destructor.
    std::error_code error;
    fs::current_path(previous_, error);
    fs::remove_all(path_, error);
}

void ScopedWorkDir::Write(const char* name, const std::string& text) const
{
    std::ofstream f(fs::path(path_) / name, std::ios::binary);
    f << text;
}

std::string ScopedWorkDir::Read(const char* name) const
{
    std::ifstream f(fs::path(path_) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
