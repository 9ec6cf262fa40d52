// A flat 64 KB bus for testing the CPU alone: bus_read and bus_write go straight
// to machine_memory at every address (no I/O window, no read-only images) and
// record each access. Linked with the CPU core compiled against flat_bus/bus.h.
#include "bus.h"
#include "flat_bus.h"

uint8_t machine_memory[MEMORY_BYTES];

bus_access bus_log[BUS_LOG_ENTRIES];
int bus_log_count = 0;

// Records one access while the log has room; the count keeps growing.
static void record(uint16_t address, uint8_t value, uint8_t is_write)
{
    if (bus_log_count < BUS_LOG_ENTRIES)
        bus_log[bus_log_count] = {address, value, is_write};
    ++bus_log_count;
}

// Forgets the recorded accesses.
void flat_bus_clear_log()
{
    bus_log_count = 0;
}

// Returns the array byte at any address and records the read.
uint8_t bus_read(uint16_t address)
{
    uint8_t value = machine_memory[address];
    record(address, value, 0);
    return value;
}

// Stores into the array at any address and records the write.
void bus_write(uint16_t address, uint8_t value)
{
    machine_memory[address] = value;
    record(address, value, 1);
}

// Does nothing: the flat bus has no devices.
void bus_reset_devices() {}
