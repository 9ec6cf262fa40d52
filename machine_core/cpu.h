// The 65C02 register record and the small CPU routines the interpreter is built
// from: operand fetch, relative branches, binary and decimal ADC/SBC, reset and
// the NMI entry. Every memory access goes through the bus.
#pragma once
#include <cstdint>

#include "bus.h"

constexpr int NMI_ENTRY_CYCLES = 7;

// Status bits of p.
constexpr uint8_t FLAG_N = 0x80;
constexpr uint8_t FLAG_V = 0x40;
constexpr uint8_t FLAG_U = 0x20;
constexpr uint8_t FLAG_B = 0x10;
constexpr uint8_t FLAG_D = 0x08;
constexpr uint8_t FLAG_I = 0x04;
constexpr uint8_t FLAG_Z = 0x02;
constexpr uint8_t FLAG_C = 0x01;

struct cpu_record {
    uint8_t a;
    uint8_t x;
    uint8_t y;
    uint8_t s;
    uint8_t p;
    uint8_t spare;
    uint16_t pc;
    uint64_t cycles;
};

extern cpu_record cpu_state;

// Extra cycles of the instruction being interpreted (page crossings, taken
// branches, decimal mode); meaningful only inside one interpret_one call.
extern int32_t extra_cycles;

// Returns the byte at pc through the bus and advances pc by one (0xFFFF wraps
// to 0x0000). Inline: it sits under every interpreted operand byte.
[[gnu::always_inline]] inline uint8_t fetch_byte()
{
    uint16_t address = cpu_state.pc;
    cpu_state.pc = static_cast<uint16_t>(address + 1);
    return bus_read(address);
}

// Consumes a relative branch's offset byte and takes the branch when condition
// is non-zero: one extra cycle, one more when the target lies in another page
// than the address after the offset byte.
[[gnu::always_inline]] inline void branch_if(int condition)
{
    int8_t offset = static_cast<int8_t>(fetch_byte());
    if (!condition)
        return;
    uint16_t next = cpu_state.pc;
    uint16_t target = static_cast<uint16_t>(next + offset);
    cpu_state.pc = target;
    extra_cycles += ((next ^ target) > 0xFF) ? 2 : 1;
}

// Adds the operand and the carry into a in binary mode: C and V from the sum,
// N and Z from the result byte, bit 5, B, D and I of p kept. Inline: the
// interpreter runs it in place of a call for every binary ADC and SBC.
[[gnu::always_inline]] inline void add_binary(uint8_t& a, uint8_t& p, uint8_t operand)
{
    unsigned sum = a + operand + (p & FLAG_C);
    unsigned overflow = ~(a ^ operand) & (a ^ sum) & 0x80;
    unsigned flags =
        (p & ~(FLAG_N | FLAG_V | FLAG_Z | FLAG_C)) | (sum & FLAG_N) | (sum >> 8) | (overflow >> 1);
    if ((sum & 0xFF) == 0)
        flags |= FLAG_Z;
    a = static_cast<uint8_t>(sum);
    p = static_cast<uint8_t>(flags);
}

// Adds the operand and the carry into a, binary or decimal by D; a decimal add
// costs one extra cycle.
void cpu_adc(uint8_t operand);

// Subtracts the operand and the borrow from a, binary or decimal by D; a
// decimal subtraction costs one extra cycle.
void cpu_sbc(uint8_t operand);

// Runs the reset sequence: s = 0xFD, D cleared, I, B and bit 5 set, pc from the
// reset vector; no cycles are charged.
void cpu_reset();

// Enters the NMI handler: pushes pc and the status (B clear), sets I, clears D,
// loads pc from the NMI vector and charges NMI_ENTRY_CYCLES.
void cpu_nmi();
