// The machine's address space: the 64 KB memory image and the bus that decodes
// every 65C02 address into RAM, module, ROM or one of the I/O devices (display,
// LEDs, row select, control latch, key lines, sensor rows).
#pragma once
#include <cstdint>

constexpr uint32_t MACHINE_CLOCK_HZ = 4915200;
constexpr uint32_t MEMORY_BYTES = 0x10000;

// The memory image, indexed by 65C02 address. The I/O window 0x2000-0x3FFF of
// the array is never used after the boot zeroed it.
extern uint8_t machine_memory[MEMORY_BYTES];

// Device registers. Written by the machine: row_select, control_latch.
// Written by the relay between runs: key_matrix, sensor_board.
extern uint8_t row_select;
extern uint8_t control_latch;
extern uint8_t key_matrix[2];
extern uint8_t sensor_board[8];

// Returns the byte the machine sees at the address.
uint8_t bus_read(uint16_t address);

// Stores into RAM or a device register, or drops the value.
void bus_write(uint16_t address, uint8_t value);

// Puts the devices in their power-on state: row_select 0xFF, the rest 0.
void bus_reset_devices();
