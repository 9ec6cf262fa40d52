// The one hand-written header that rom_translator's generated machine_run_until
// includes: the machine's shared state, the routines that translated blocks call,
// and the inline forms of the run-time-address memory routines.
#pragma once
#include <cstdint>
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "machine_core/interpreter.h"
#include "translated_rom/fast_ops.h"
#include "translated_rom/run_loop.h"

// The rare calls of translated blocks (the I/O window, decimal ADC and SBC) go
// through these wrappers. On x86-64 they save every register they use, so the
// blocks' register copies stay in host registers across them instead of being
// kept in memory for the whole function; the generated unit is then compiled
// with general registers only.
#if defined(__x86_64__)
#define PRESERVES_REGISTERS __attribute__((no_caller_saved_registers))
#else
#define PRESERVES_REGISTERS
#endif

// bus_read and bus_write for an address inside the I/O window.
PRESERVES_REGISTERS uint8_t io_read(uint16_t address);
PRESERVES_REGISTERS void io_write(uint16_t address, uint8_t value);

// adc_op and sbc_op.
PRESERVES_REGISTERS int adc_call(uint8_t* a, uint8_t* p, unsigned operand);
PRESERVES_REGISTERS int sbc_call(uint8_t* a, uint8_t* p, unsigned operand);

// Reads a byte at an address computed at run time: the I/O window through the
// bus, everything else straight from the memory image.
[[gnu::always_inline]] inline uint8_t read_fast_inline(uint16_t address)
{
    if (static_cast<uint16_t>(address - 0x2000) < 0x2000) {
        return io_read(address);
    }
    return machine_memory[address];
}

// Writes a byte at an address computed at run time: RAM directly, the I/O
// window through the bus; module and ROM stay as the boot loaded them.
[[gnu::always_inline]] inline void write_fast_inline(uint16_t address, uint8_t value)
{
    if (address < 0x2000) {
        machine_memory[address] = value;
    } else if (address < 0x4000) {
        io_write(address, value);
    }
}

// Translated code keeps N and Z together in one value nz: Z is set when its
// low byte is 0, N is bit 7 of its low byte OR its high byte. A result r is
// simply nz = r; BIT and PLP, which set N and Z apart, use the high byte.
[[gnu::always_inline]] inline unsigned nz_negative(unsigned nz)
{
    return (nz | nz >> 8) & 0x80;
}

// Builds the status byte from the flag copies of translated code: N and Z from
// nz, C from fc (0 or 1), V, D, I and bits 4-5 from p.
[[gnu::always_inline]] inline uint8_t join_status(uint8_t p, unsigned nz, uint8_t fc)
{
    return static_cast<uint8_t>((p & 0x7C) | nz_negative(nz) | ((nz & 0xFF) == 0 ? 0x02 : 0) | fc);
}

// Returns the nz value of a status byte (N and Z taken from it).
[[gnu::always_inline]] inline unsigned status_nz(uint8_t full)
{
    return ((full & 0x80) << 8) | ((full & 0x02) ? 0 : 1);
}

// Runs decimal ADC (subtract false) or SBC (subtract true) through adc_op or
// sbc_op on copies; returns the new A in bits 0-7 and the new P in bits 8-15.
[[gnu::always_inline]] inline unsigned decimal_packed(bool subtract, uint8_t a, uint8_t p,
                                                      unsigned operand)
{
    uint8_t ta = a;
    uint8_t tp = p;
    if (subtract) {
        sbc_call(&ta, &tp, operand);
    } else {
        adc_call(&ta, &tp, operand);
    }
    return ta | tp << 8;
}

// On x86-64 with GCC the register copies of the blocks are bound to host
// registers: in one very large function the allocator left to itself keeps the
// hottest of them in memory. Every call that machine_run_until makes preserves
// all registers (the wrappers above and its interpreter loop), so the copies
// survive them. Elsewhere they are ordinary locals.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PINNED register
#define HOST_REGISTER(name) asm(name)
#else
#define PINNED
#define HOST_REGISTER(name)
#endif
