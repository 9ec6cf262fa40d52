// The 65C02 register record and the CPU routines that are not inline: binary
// and decimal ADC and SBC, the reset sequence and the NMI entry. The operand
// fetch and the relative branch live inline in cpu.h.
#include "cpu.h"

#include "bus.h"

cpu_record cpu_state;
int32_t extra_cycles;

// Returns p with N and Z set from result and V and C from the arguments, every
// other bit (bit 5, B, D, I) kept.
static uint8_t flags_after_add(uint8_t p, unsigned result, bool overflow, bool carry)
{
    p &= static_cast<uint8_t>(~(FLAG_N | FLAG_V | FLAG_Z | FLAG_C));
    p |= static_cast<uint8_t>(result & FLAG_N);
    if ((result & 0xFF) == 0)
        p |= FLAG_Z;
    if (overflow)
        p |= FLAG_V;
    if (carry)
        p |= FLAG_C;
    return p;
}

// Adds the operand and the carry into a. V follows the binary rule in both
// modes; in decimal mode N, Z and C come from the adjusted result.
void cpu_adc(uint8_t operand)
{
    if ((cpu_state.p & FLAG_D) == 0) {
        add_binary(cpu_state.a, cpu_state.p, operand);
        return;
    }
    unsigned a = cpu_state.a;
    unsigned m = operand;
    unsigned carry = cpu_state.p & FLAG_C;
    unsigned sum = a + m + carry;
    bool overflow = (~(a ^ m) & (a ^ sum) & 0x80) != 0;
    unsigned lo = (a & 0x0F) + (m & 0x0F) + carry;
    unsigned hi = (a & 0xF0) + (m & 0xF0);
    if (lo > 9) {
        lo += 6;
        hi += 0x10;
    }
    // 0x90 itself stays: 0x45 + 0x45 is 0x90 with no carry.
    if (hi > 0x90)
        hi += 0x60;
    unsigned result = (lo & 0x0F) | (hi & 0xFF);
    cpu_state.a = static_cast<uint8_t>(result);
    cpu_state.p = flags_after_add(cpu_state.p, result, overflow, hi > 0xFF);
    extra_cycles += 1;
}

// Subtracts the operand and the borrow from a. Binary mode is ADC of the
// complement; in decimal mode C and V come from the binary difference and N, Z
// from the adjusted result.
void cpu_sbc(uint8_t operand)
{
    if ((cpu_state.p & FLAG_D) == 0) {
        cpu_adc(static_cast<uint8_t>(operand ^ 0xFF));
        return;
    }
    int a = cpu_state.a;
    int m = operand;
    int borrow = 1 - (cpu_state.p & FLAG_C);
    int lo = (a & 0x0F) - (m & 0x0F) - borrow;
    int hi = (a & 0xF0) - (m & 0xF0);
    int difference = a - m - borrow;
    if (lo < 0) {
        lo -= 6;
        hi -= 0x10;
    }
    if (hi < 0)
        hi -= 0x60;
    unsigned result = static_cast<unsigned>((lo & 0x0F) | (hi & 0xFF));
    bool overflow = ((a ^ m) & (a ^ difference) & 0x80) != 0;
    cpu_state.a = static_cast<uint8_t>(result);
    cpu_state.p = flags_after_add(cpu_state.p, result, overflow, difference >= 0);
    extra_cycles += 1;
}

// Runs the reset sequence on the record: a, x, y and cycles stay as they are.
void cpu_reset()
{
    cpu_state.s = 0xFD;
    cpu_state.p = static_cast<uint8_t>((cpu_state.p & ~FLAG_D) | FLAG_I | FLAG_B | FLAG_U);
    cpu_state.pc = static_cast<uint16_t>(bus_read(0xFFFC) | (bus_read(0xFFFD) << 8));
}

// Pushes one byte on the stack page; s wraps inside page 1.
static void push_byte(uint8_t value)
{
    bus_write(static_cast<uint16_t>(0x0100 + cpu_state.s), value);
    cpu_state.s = static_cast<uint8_t>(cpu_state.s - 1);
}

// Enters the NMI handler. The I flag does not hold it off; the pushed status
// has B clear and bit 5 set.
void cpu_nmi()
{
    push_byte(static_cast<uint8_t>(cpu_state.pc >> 8));
    push_byte(static_cast<uint8_t>(cpu_state.pc & 0xFF));
    push_byte(static_cast<uint8_t>((cpu_state.p & ~FLAG_B) | FLAG_U));
    cpu_state.p = static_cast<uint8_t>((cpu_state.p & ~FLAG_D) | FLAG_I);
    cpu_state.pc = static_cast<uint16_t>(bus_read(0xFFFA) | (bus_read(0xFFFB) << 8));
    cpu_state.cycles += NMI_ENTRY_CYCLES;
}
