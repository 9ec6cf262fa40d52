// The machine's address space: the 64 KB memory image and the bus that decodes
// every 65C02 address into RAM, module, ROM or one of the I/O devices (display,
// LEDs, row select, control latch, key lines, sensor rows).
#pragma once
#include <cstdint>

constexpr uint32_t MACHINE_CLOCK_HZ = 4915200;
constexpr uint32_t MEMORY_BYTES = 0x10000;

// The four areas of the address space, as the bus decodes an address: RAM
// 0x0000-0x1FFF, the I/O window 0x2000-0x3FFF, the module 0x4000-0x7FFF and the
// ROM 0x8000-0xFFFF, in address order.
enum address_class : uint8_t { ADDRESS_RAM, ADDRESS_IO, ADDRESS_MODULE, ADDRESS_ROM };

// Returns the area an address lies in.
constexpr address_class address_class_of(uint16_t address)
{
    return address < 0x2000   ? ADDRESS_RAM
           : address < 0x4000 ? ADDRESS_IO
           : address < 0x8000 ? ADDRESS_MODULE
                              : ADDRESS_ROM;
}

// The memory image, indexed by 65C02 address. The I/O window 0x2000-0x3FFF of
// the array is never used after the boot zeroed it.
extern uint8_t machine_memory[MEMORY_BYTES];

// Device registers. Written by the machine: row_select, control_latch.
// Written by the relay between runs: key_matrix, sensor_board.
extern uint8_t row_select;
extern uint8_t control_latch;
extern uint8_t key_matrix[2];
extern uint8_t sensor_board[8];

// Returns the byte a device shows at an address inside the I/O window
// 0x2000-0x3FFF (key lines, sensor rows; 0xFF everywhere else).
uint8_t bus_read_io(uint16_t address);

// Stores a value into the device register at an address inside the I/O window
// 0x2000-0x3FFF (row select, control latch), or drops it.
void bus_write_io(uint16_t address, uint8_t value);

// Returns the byte the machine sees at the address: RAM, module and ROM in one
// unsigned range test and one array read, the I/O window through the devices.
// The array index is widened as unsigned, which costs no extra instruction.
[[gnu::always_inline]] inline uint8_t bus_read(uint16_t address)
{
    if (static_cast<uint16_t>(address - 0x2000) > 0x1FFF)
        return machine_memory[static_cast<uint32_t>(address)];
    return bus_read_io(address);
}

// Stores into RAM or a device register, or drops the value (module and ROM
// never change after the boot loaded them).
[[gnu::always_inline]] inline void bus_write(uint16_t address, uint8_t value)
{
    if (address < 0x2000)
        machine_memory[static_cast<uint32_t>(address)] = value;
    else if (address < 0x4000)
        bus_write_io(address, value);
}

// Puts the devices in their power-on state: row_select 0xFF, the rest 0.
void bus_reset_devices();
