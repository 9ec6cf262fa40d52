// The flat 64 KB test bus under the names of the machine's bus, for the copy of
// the CPU core that tests/machine_core/CMakeLists.txt compiles against it: every
// address is RAM, and bus_read and bus_write are calls that record each access
// (flat_bus.h). There are no devices.
#pragma once
#include <cstdint>

constexpr uint32_t MEMORY_BYTES = 0x10000;

extern uint8_t machine_memory[MEMORY_BYTES];

// Returns the byte at the address and records the read.
uint8_t bus_read(uint16_t address);

// Stores the byte at the address, whatever the address, and records the write.
void bus_write(uint16_t address, uint8_t value);

// Does nothing: the flat bus has no devices to put in their power-on state.
void bus_reset_devices();
