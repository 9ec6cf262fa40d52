// The 65C02 register record and the small CPU routines the interpreter is built
// from: operand fetch, relative branches, binary and decimal ADC/SBC, reset and
// the NMI entry. Every memory access goes through the bus.
#pragma once
#include <cstdint>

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

uint8_t fetch_byte();
void branch_if(int condition);
void cpu_adc(uint8_t operand);
void cpu_sbc(uint8_t operand);
void cpu_reset();
void cpu_nmi();
