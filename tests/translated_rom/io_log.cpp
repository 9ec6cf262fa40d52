// The recorder of I/O accesses: the linker sends every call of bus_read_io and
// bus_write_io here (--wrap of their C++ symbol names) and the real device
// routines are reached through their __real_ names.
#include "io_log.h"
#include <cstdio>
#include "machine_core/bus.h"
#include "machine_core/cpu.h"

// The symbols that --wrap makes of the two device routines (Itanium names).
uint8_t real_bus_read_io(uint16_t address) asm("__real__Z11bus_read_iot");
void real_bus_write_io(uint16_t address, uint8_t value) asm("__real__Z12bus_write_ioth");
uint8_t logged_bus_read_io(uint16_t address) asm("__wrap__Z11bus_read_iot");
void logged_bus_write_io(uint16_t address, uint8_t value) asm("__wrap__Z12bus_write_ioth");

static io_log* recording = nullptr;

// Appends one access to the log being recorded, if any.
static void record(uint8_t write, uint16_t address, uint8_t value)
{
    if (recording == nullptr) {
        return;
    }
    if (recording->count < IO_LOG_CAPACITY) {
        recording->entries[recording->count] = {write, value, address, cpu_state.cycles};
    }
    recording->count++;
}

// Reads the device and records the access.
uint8_t logged_bus_read_io(uint16_t address)
{
    uint8_t value = real_bus_read_io(address);
    record(0, address, value);
    return value;
}

// Records the access and writes the device.
void logged_bus_write_io(uint16_t address, uint8_t value)
{
    record(1, address, value);
    real_bus_write_io(address, value);
}

// Empties the log and records into it.
void io_log_start(io_log* log)
{
    log->count = 0;
    recording = log;
}

// Ends the recording.
void io_log_stop()
{
    recording = nullptr;
}

// Describes one access in a line of its own.
std::string describe_access(const io_access& access, bool with_cycle)
{
    char text[64];
    int n = snprintf(text, sizeof text, "%s %04X = %02X", access.write ? "write" : "read",
                     access.address, access.value);
    if (with_cycle) {
        snprintf(text + n, sizeof text - n, " at cycle %llu",
                 static_cast<unsigned long long>(access.cycle));
    }
    return text;
}

// Describes the first access at which the logs differ, then a difference of counts.
std::string compare_io_logs(const io_log& a, const io_log& b, bool with_cycles)
{
    uint32_t kept_a = a.count < IO_LOG_CAPACITY ? a.count : IO_LOG_CAPACITY;
    uint32_t kept_b = b.count < IO_LOG_CAPACITY ? b.count : IO_LOG_CAPACITY;
    for (uint32_t i = 0; i < kept_a && i < kept_b; i++) {
        const io_access& x = a.entries[i];
        const io_access& y = b.entries[i];
        if (x.write != y.write || x.address != y.address || x.value != y.value ||
            (with_cycles && x.cycle != y.cycle)) {
            return "I/O access " + std::to_string(i) + ": " + describe_access(x, with_cycles) +
                   " / " + describe_access(y, with_cycles);
        }
    }
    if (a.count != b.count) {
        return "I/O accesses " + std::to_string(a.count) + " / " + std::to_string(b.count);
    }
    return "";
}

// Counts the leading accesses before the cycle (a log's cycles never decrease).
uint32_t accesses_before(const io_log& log, uint64_t cycle)
{
    uint32_t n = 0;
    uint32_t kept = log.count < IO_LOG_CAPACITY ? log.count : IO_LOG_CAPACITY;
    while (n < kept && log.entries[n].cycle < cycle) {
        n++;
    }
    return n;
}
