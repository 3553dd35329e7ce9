// In-process fixture of the control language's tests (both builds): a server with its
// records as at start-up, the spectra's fixed sections in plain memory, a recording
// data-exchange library, and the recording doubles of every neighbour the rows call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FakeRovud.h"

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server with `devices` modules of eight inputs, every input spectrum active.
    void SetModules(int devices);
    // ExecCmd with a reply buffer of `size` bytes (0: none); the reply text is kept in `reply`.
    int Run(const std::string& line, int index = 0, size_t size = 1024);
    std::string reply;
    FakeRovud* rovud = nullptr;
};

// The double log's lines, and whether `expected` stand in it in this order (others between).
const std::vector<std::string>& Calls();
bool CallsInOrder(const std::vector<std::string>& expected);
bool Called(const std::string& line);
// The log lines of the notification doubles.
std::string Posted(uint32_t id, intptr_t lParam = 0);       // PostMainCommand
std::string Sent(uint32_t id, intptr_t lParam = 0);         // SendMainCommand
std::string ToFrame(uint32_t id, intptr_t lParam = 0);      // SendFrameCommand
std::string Broadcast(uint32_t code, intptr_t lParam = 0);  // PostStatusToAll
