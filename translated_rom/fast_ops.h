// ADC, SBC and the run-time-address memory routines that translated code calls,
// with the flag rules of ADC and SBC that both adc_op and sbc_op and the blocks'
// inline binary ADC and SBC are written from. They give exactly the
// interpreter's results; adc_op and sbc_op return the decimal-mode cycle instead
// of adding it to extra_cycles.
#pragma once
#include <cstdint>
#include "machine_core/cpu.h"

int adc_op(uint8_t* a, uint8_t* p, unsigned operand);
int sbc_op(uint8_t* a, uint8_t* p, unsigned operand);
uint8_t bus_read_fast(uint16_t address);
void bus_write_fast(uint16_t address, uint8_t value);

// Tells whether the status byte p selects decimal mode (D set).
[[gnu::always_inline]] constexpr bool decimal_mode(uint8_t p)
{
    return (p & FLAG_D) != 0;
}

// Returns FLAG_V when the binary sum of a and m (carry included) overflows as a
// signed byte, that is when a and m agree in bit 7 and sum does not; else 0.
// ADC takes V from this binary sum in decimal mode too.
[[gnu::always_inline]] constexpr unsigned add_overflow(unsigned a, unsigned m, unsigned sum)
{
    return (~(a ^ m) & (a ^ sum) & 0x80) >> 1;
}

// Returns FLAG_V when the binary difference a - m - borrow overflows as a
// signed byte, that is when a and m differ in bit 7 and the difference does not
// keep a's; else 0. Decimal SBC takes V from it.
[[gnu::always_inline]] constexpr unsigned subtract_overflow(unsigned a, unsigned m,
                                                            unsigned difference)
{
    return ((a ^ m) & (a ^ difference) & 0x80) >> 1;
}

// Returns the carry out of a binary sum of two bytes and a carry (0..511): 1 above 0xFF.
[[gnu::always_inline]] constexpr unsigned add_carry(unsigned sum)
{
    return sum >> 8;
}

// Returns p with V replaced by overflow (FLAG_V or 0).
[[gnu::always_inline]] constexpr uint8_t with_overflow(uint8_t p, unsigned overflow)
{
    return static_cast<uint8_t>((p & ~FLAG_V) | overflow);
}

// Returns the status after ADC or SBC: N and Z from the result byte, V and C as
// given (overflow FLAG_V or 0, carry 1 or 0), bit 5, B, D and I kept from p.
[[gnu::always_inline]] constexpr uint8_t status_after_add(uint8_t p, unsigned result,
                                                          unsigned overflow, unsigned carry)
{
    return static_cast<uint8_t>((p & ~(FLAG_N | FLAG_V | FLAG_Z | FLAG_C)) | (result & FLAG_N) |
                                overflow | (result == 0 ? FLAG_Z : 0) | carry);
}
