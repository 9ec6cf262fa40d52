// The machine's accesses to its I/O window in the order they happen, recorded
// for the differential tests: the test program is linked with bus_read_io and
// bus_write_io wrapped (see CMakeLists.txt), so every path (translated blocks,
// the interpreter loop, the model) passes through io_log.cpp.
#pragma once
#include <cstdint>
#include <string>

// One access: read or write, address, value and cpu_state.cycles at the time.
// The interpreter and the model have the count at the instruction's start there;
// translated blocks keep their count apart and leave it stale.
struct io_access {
    uint8_t write;
    uint8_t value;
    uint16_t address;
    uint64_t cycle;
};

constexpr uint32_t IO_LOG_CAPACITY = 1 << 16;

// The accesses of one run; an access beyond the capacity is counted, not kept.
struct io_log {
    io_access entries[IO_LOG_CAPACITY];
    uint32_t count;
};

// Records every access into the log (emptied first) until io_log_stop.
void io_log_start(io_log* log);
void io_log_stop();

// Describes the first difference between two logs (reads and writes, addresses,
// values, and the cycles when with_cycles is true), empty when they are the same.
std::string compare_io_logs(const io_log& a, const io_log& b, bool with_cycles);

// Describes one access: "read 2C05 = 7F at cycle 1234" (without the cycle when
// with_cycle is false).
std::string describe_access(const io_access& access, bool with_cycle);

// Counts the accesses of the log made by instructions that began before the cycle.
uint32_t accesses_before(const io_log& log, uint64_t cycle);
