// The one hand-written header that rom_translator's generated machine_run_until
// includes: the machine's shared state, the routines that translated blocks call,
// and the inline forms of the run-time-address memory routines.
#pragma once
#include <cstdint>
#include <cstring>
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "machine_core/interpreter.h"
#include "translated_rom/fast_ops.h"
#include "translated_rom/run_loop.h"

// Reads a byte at an address computed at run time: the I/O window through the
// bus, everything else straight from the memory image.
[[gnu::always_inline]] inline uint8_t read_fast_inline(uint16_t address)
{
    if (static_cast<uint16_t>(address - 0x2000) < 0x2000) {
        return bus_read(address);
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
        bus_write(address, value);
    }
}

// Returns the little-endian word at a zero-page address below 0xFF (a pointer
// of the indirect modes): one 16-bit load on little-endian hosts.
[[gnu::always_inline]] inline uint16_t zero_page_word(uint8_t address)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t word;
    memcpy(&word, machine_memory + address, 2);
    return word;
#else
    return static_cast<uint16_t>(machine_memory[address] | machine_memory[address + 1] << 8);
#endif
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
// sbc_op on copies, so that the register copies never have their address
// taken; returns the new A in bits 0-7 and the new P in bits 8-15.
[[gnu::always_inline]] inline unsigned decimal_packed(bool subtract, uint8_t a, uint8_t p,
                                                      unsigned operand)
{
    uint8_t ta = a;
    uint8_t tp = p;
    if (subtract) {
        sbc_op(&ta, &tp, operand);
    } else {
        adc_op(&ta, &tp, operand);
    }
    return ta | tp << 8;
}

// On x86-64 with GCC the hottest register copies of the blocks are bound to
// host registers: in one very large function the allocator left to itself
// keeps them in memory. Only registers that every call preserves in both the
// System V and the Windows ABI are used (rbx, r12-r15; rbp stays free for a
// frame pointer), so the copies survive the calls of the blocks. Elsewhere
// they are ordinary locals.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PINNED register
#define HOST_REGISTER(name) asm(name)
#else
#define PINNED
#define HOST_REGISTER(name)
#endif

// Spends the cycles n of an instruction from the budget copy R and makes the
// next block's budget test, leaving for the label when the budget is reached
// (R <= 0). On x86-64 with GCC one subtraction sets the flags that the test
// uses (asm goto with an output needs GCC 11); elsewhere it is the same in plain C.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 11
#define SPEND(n, label)                                                                            \
    asm goto("subq %1, %0\n\tjle %l[" #label "]" : "+r"(R) : "i"(n) : "cc" : label)
#else
#define SPEND(n, label)                                                                            \
    do {                                                                                           \
        R -= (n);                                                                                  \
        if (__builtin_expect(R <= 0, 0)) {                                                         \
            goto label;                                                                            \
        }                                                                                          \
    } while (0)
#endif
