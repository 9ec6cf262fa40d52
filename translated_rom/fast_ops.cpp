// ADC, SBC and the run-time-address memory routines of translated code. They give
// the interpreter's results exactly; adc_op and sbc_op report the decimal-mode
// cycle as their result instead of adding it to extra_cycles.
#include "translated_rom/fast_ops.h"
#include "translated_rom/translation_runtime.h"

// Adds the operand and the carry into *a, binary or decimal by D; returns 1 in decimal mode.
int adc_op(uint8_t* a, uint8_t* p, unsigned operand)
{
    unsigned acc = *a;
    unsigned m = operand & 0xFF;
    unsigned carry = *p & FLAG_C;
    unsigned sum = acc + m + carry;
    unsigned overflow = add_overflow(acc, m, sum);
    unsigned result;
    unsigned carry_out;
    bool decimal = decimal_mode(*p);
    if (!decimal) {
        result = sum & 0xFF;
        carry_out = add_carry(sum);
    } else {
        unsigned lo = (acc & 0x0F) + (m & 0x0F) + carry;
        unsigned hi = (acc & 0xF0) + (m & 0xF0);
        if (lo > 9) {
            lo += 6;
            hi += 0x10;
        }
        carry_out = 0;
        // 0x90 itself stays: only a high nibble sum above 9 is adjusted.
        if (hi > 0x90) {
            hi += 0x60;
            carry_out = 1;
        }
        result = ((lo & 0x0F) | hi) & 0xFF;
    }
    *a = static_cast<uint8_t>(result);
    *p = status_after_add(*p, result, overflow, carry_out);
    return decimal;
}

// Subtracts the operand and the borrow from *a, binary or decimal by D; returns 1 in decimal mode.
int sbc_op(uint8_t* a, uint8_t* p, unsigned operand)
{
    if (!decimal_mode(*p)) {
        return adc_op(a, p, ~operand & 0xFF);
    }
    int acc = *a;
    int m = operand & 0xFF;
    int borrow = 1 - (*p & FLAG_C);
    int lo = (acc & 0x0F) - (m & 0x0F) - borrow;
    int hi = (acc & 0xF0) - (m & 0xF0);
    int diff = acc - m - borrow;
    if (lo & 0x10) {
        lo -= 6;
        hi -= 0x10;
    }
    if (hi & 0x100) {
        hi -= 0x60;
    }
    unsigned result = static_cast<unsigned>((lo & 0x0F) | hi) & 0xFF;
    unsigned overflow = subtract_overflow(static_cast<unsigned>(acc), static_cast<unsigned>(m),
                                          static_cast<unsigned>(diff));
    // No borrow out when a >= m + borrow, that is when bit 8 of the difference is clear.
    unsigned carry_out = (diff & 0x100) == 0;
    *a = static_cast<uint8_t>(result);
    *p = status_after_add(*p, result, overflow, carry_out);
    return 1;
}

// Reads a byte at a run-time address: the I/O window through bus_read, the rest from memory.
uint8_t bus_read_fast(uint16_t address)
{
    return read_fast_inline(address);
}

// Writes a byte at a run-time address: RAM directly, the I/O window through
// bus_write, module and ROM not at all.
void bus_write_fast(uint16_t address, uint8_t value)
{
    write_fast_inline(address, value);
}
