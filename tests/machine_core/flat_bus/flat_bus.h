// The flat 64 KB test bus: every address is RAM, and every access the CPU makes
// is recorded in order, so that tests can check an instruction's exact traffic.
#pragma once
#include <cstdint>

struct bus_access {
    uint16_t address;
    uint8_t value;
    uint8_t is_write;
};

constexpr int BUS_LOG_ENTRIES = 64;

extern bus_access bus_log[BUS_LOG_ENTRIES];
extern int bus_log_count; // accesses since the last flat_bus_clear_log, may exceed the log

// Forgets the recorded accesses.
void flat_bus_clear_log();
