// ADC, SBC and the run-time-address memory routines of translated code. They give
// the interpreter's results exactly; adc_op and sbc_op report the decimal-mode
// cycle as their result instead of adding it to extra_cycles.
#include "translated_rom/fast_ops.h"
#include "translated_rom/translation_runtime.h"

// Adds the operand and the carry into *a, binary or decimal by D; returns 1 in decimal mode.
int adc_op(uint8_t* a, uint8_t* p, unsigned operand)
{
    int acc = *a;
    int m = operand & 0xFF;
    int carry = *p & 0x01;
    int sum = acc + m + carry;
    int overflow = (~(acc ^ m) & (acc ^ sum) & 0x80) != 0;
    int result;
    int carry_out;
    int decimal = (*p & 0x08) != 0;
    if (!decimal) {
        result = sum & 0xFF;
        carry_out = sum > 0xFF;
    } else {
        int lo = (acc & 0x0F) + (m & 0x0F) + carry;
        int hi = (acc & 0xF0) + (m & 0xF0);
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
    *p = static_cast<uint8_t>((*p & 0x3C) | (result & 0x80) | (overflow << 6) |
                              (result == 0 ? 0x02 : 0) | carry_out);
    return decimal;
}

// Subtracts the operand and the borrow from *a, binary or decimal by D; returns 1 in decimal mode.
int sbc_op(uint8_t* a, uint8_t* p, unsigned operand)
{
    if (!(*p & 0x08)) {
        return adc_op(a, p, ~operand & 0xFF);
    }
    int acc = *a;
    int m = operand & 0xFF;
    int borrow = 1 - (*p & 0x01);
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
    int result = ((lo & 0x0F) | hi) & 0xFF;
    int overflow = ((acc ^ m) & (acc ^ diff) & 0x80) != 0;
    int carry_out = (diff & 0x100) == 0;
    *a = static_cast<uint8_t>(result);
    *p = static_cast<uint8_t>((*p & 0x3C) | (result & 0x80) | (overflow << 6) |
                              (result == 0 ? 0x02 : 0) | carry_out);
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
