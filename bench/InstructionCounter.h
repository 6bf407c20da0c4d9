#pragma once

#include <cstdint>
#include <string>

// Counts the user-space instructions this thread retires between start() and stop(),
// through the kernel's hardware counter. Where the kernel or the machine offers none
// (no PMU in a virtual machine, perf_event_paranoid above 2), available() is false and
// why() says so; callgrind (valgrind --tool=callgrind) then gives the same figure.
class InstructionCounter
{
public:
    InstructionCounter();
    ~InstructionCounter();
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool available() const { return fd >= 0; }
    const std::string& why() const { return reason; }

    void start();
    // Instructions since start().
    uint64_t stop();

private:
    int fd = -1;
    std::string reason;
};
