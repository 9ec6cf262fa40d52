// The one-instruction interpreter of the machine's 65C02-class CPU: one 256-way
// switch, each CMOS opcode its own case with its base cycle count, the bit
// instructions and the undefined opcodes in one shared handler. Every access
// goes through the bus exactly once, with no dummy reads or writes.
#include "interpreter.h"

#include "bus.h"
#include "cpu.h"

namespace {

// N and Z of every result byte, so that setting them is one table read.
struct nz_table {
    uint8_t flags[256];
};

// Builds the N and Z table at compile time.
constexpr nz_table make_nz_table()
{
    nz_table table{};
    for (int value = 0; value < 256; ++value)
        table.flags[value] = static_cast<uint8_t>((value & FLAG_N) | (value == 0 ? FLAG_Z : 0));
    return table;
}

constexpr nz_table nz_flags = make_nz_table();

// Reads one data byte through the bus.
[[gnu::always_inline]] inline uint8_t read_at(uint16_t address)
{
    return bus_read(address);
}

// Writes one data byte through the bus.
[[gnu::always_inline]] inline void write_at(uint16_t address, uint8_t value)
{
    bus_write(address, value);
}

// Returns the little-endian operand word at pc, low byte first.
[[gnu::always_inline]] inline uint16_t fetch_word()
{
    unsigned lo = fetch_byte();
    unsigned hi = fetch_byte();
    return static_cast<uint16_t>(lo | (hi << 8));
}

// Charges the +p cycle when an indexed address left the page of its base.
[[gnu::always_inline]] inline void page_cycle(uint16_t base, uint16_t address)
{
    extra_cycles += ((base ^ address) >> 8) != 0;
}

// Returns the word read from a zero-page pointer; a pointer at 0xFF takes its
// high byte from 0x0000, never from 0x0100.
[[gnu::always_inline]] inline uint16_t zero_page_word(uint8_t pointer)
{
    unsigned lo = read_at(pointer);
    unsigned hi = read_at(static_cast<uint8_t>(pointer + 1));
    return static_cast<uint16_t>(lo | (hi << 8));
}

// Effective addresses of the addressing modes. The _read forms are those of
// instructions that read their operand and so take the +p cycle; stores and
// read-modify-write instructions use the plain forms with fixed counts.

// Returns the zero-page address z.
[[gnu::always_inline]] inline uint16_t ea_zp()
{
    return fetch_byte();
}

// Returns (z + x) & 0xFF: zp,X wraps inside page 0.
[[gnu::always_inline]] inline uint16_t ea_zp_x()
{
    return static_cast<uint8_t>(fetch_byte() + cpu_state.x);
}

// Returns (z + y) & 0xFF: zp,Y wraps inside page 0.
[[gnu::always_inline]] inline uint16_t ea_zp_y()
{
    return static_cast<uint8_t>(fetch_byte() + cpu_state.y);
}

// Returns the absolute address w.
[[gnu::always_inline]] inline uint16_t ea_abs()
{
    return fetch_word();
}

// Returns w + x over the full 16 bits, with no page cycle.
[[gnu::always_inline]] inline uint16_t ea_abs_x()
{
    return static_cast<uint16_t>(fetch_word() + cpu_state.x);
}

// Returns w + y over the full 16 bits, with no page cycle.
[[gnu::always_inline]] inline uint16_t ea_abs_y()
{
    return static_cast<uint16_t>(fetch_word() + cpu_state.y);
}

// Returns w + x and charges +p when the high byte changed.
[[gnu::always_inline]] inline uint16_t ea_abs_x_read()
{
    uint16_t base = fetch_word();
    uint16_t address = static_cast<uint16_t>(base + cpu_state.x);
    page_cycle(base, address);
    return address;
}

// Returns w + y and charges +p when the high byte changed.
[[gnu::always_inline]] inline uint16_t ea_abs_y_read()
{
    uint16_t base = fetch_word();
    uint16_t address = static_cast<uint16_t>(base + cpu_state.y);
    page_cycle(base, address);
    return address;
}

// Returns the word at the zero-page pointer (z + x) & 0xFF.
[[gnu::always_inline]] inline uint16_t ea_zp_x_ind()
{
    return zero_page_word(static_cast<uint8_t>(fetch_byte() + cpu_state.x));
}

// Returns the word at the zero-page pointer z.
[[gnu::always_inline]] inline uint16_t ea_zp_ind()
{
    return zero_page_word(fetch_byte());
}

// Returns the word at the zero-page pointer z plus y, with no page cycle.
[[gnu::always_inline]] inline uint16_t ea_zp_ind_y()
{
    return static_cast<uint16_t>(zero_page_word(fetch_byte()) + cpu_state.y);
}

// Returns the word at the zero-page pointer z plus y and charges +p when the high byte changed.
[[gnu::always_inline]] inline uint16_t ea_zp_ind_y_read()
{
    uint16_t base = zero_page_word(fetch_byte());
    uint16_t address = static_cast<uint16_t>(base + cpu_state.y);
    page_cycle(base, address);
    return address;
}

// Sets N and Z from a result byte and returns it.
[[gnu::always_inline]] inline uint8_t load(uint8_t value)
{
    cpu_state.p = (cpu_state.p & static_cast<uint8_t>(~(FLAG_N | FLAG_Z))) | nz_flags.flags[value];
    return value;
}

// ORs the operand into a.
[[gnu::always_inline]] inline void ora(uint8_t value)
{
    cpu_state.a = load(cpu_state.a | value);
}

// ANDs the operand into a.
[[gnu::always_inline]] inline void and_a(uint8_t value)
{
    cpu_state.a = load(cpu_state.a & value);
}

// XORs the operand into a.
[[gnu::always_inline]] inline void eor(uint8_t value)
{
    cpu_state.a = load(cpu_state.a ^ value);
}

// Adds the operand and the carry into a as cpu_adc does, the binary add inline.
[[gnu::always_inline]] inline void adc(uint8_t value)
{
    if ((cpu_state.p & FLAG_D) == 0)
        add_binary(cpu_state.a, cpu_state.p, value);
    else
        cpu_adc(value);
}

// Subtracts the operand and the borrow from a as cpu_sbc does, the binary
// subtraction (the add of the complement) inline.
[[gnu::always_inline]] inline void sbc(uint8_t value)
{
    if ((cpu_state.p & FLAG_D) == 0)
        add_binary(cpu_state.a, cpu_state.p, static_cast<uint8_t>(value ^ 0xFF));
    else
        cpu_sbc(value);
}

// Compares a register with the operand: C when register >= operand, N and Z of
// the 8-bit difference.
[[gnu::always_inline]] inline void compare(uint8_t reg, uint8_t value)
{
    uint8_t p = cpu_state.p & static_cast<uint8_t>(~(FLAG_N | FLAG_Z | FLAG_C));
    p |= static_cast<uint8_t>(reg - value) & FLAG_N;
    if (reg == value)
        p |= FLAG_Z;
    if (reg >= value)
        p |= FLAG_C;
    cpu_state.p = p;
}

// Tests a AND the operand: N and V from the operand's bits 7 and 6, Z from the AND.
[[gnu::always_inline]] inline void bit(uint8_t value)
{
    uint8_t p = cpu_state.p & static_cast<uint8_t>(~(FLAG_N | FLAG_V | FLAG_Z));
    p |= value & (FLAG_N | FLAG_V);
    if ((cpu_state.a & value) == 0)
        p |= FLAG_Z;
    cpu_state.p = p;
}

// Tests a AND an immediate operand: Z only, N and V unchanged.
[[gnu::always_inline]] inline void bit_immediate(uint8_t value)
{
    uint8_t p = cpu_state.p & static_cast<uint8_t>(~FLAG_Z);
    if ((cpu_state.a & value) == 0)
        p |= FLAG_Z;
    cpu_state.p = p;
}

// Puts bit 0 of carry into C.
[[gnu::always_inline]] inline void set_carry(unsigned carry)
{
    cpu_state.p = static_cast<uint8_t>((cpu_state.p & ~FLAG_C) | carry);
}

// Shifts left: C takes bit 7, N and Z the result (so for every shift and rotate).
[[gnu::always_inline]] inline uint8_t asl(uint8_t value)
{
    set_carry(value >> 7);
    return load(static_cast<uint8_t>(value << 1));
}

// Shifts right: C takes bit 0, N is always 0.
[[gnu::always_inline]] inline uint8_t lsr(uint8_t value)
{
    set_carry(value & 1);
    return load(value >> 1);
}

// Rotates left through C.
[[gnu::always_inline]] inline uint8_t rol(uint8_t value)
{
    unsigned carry_in = cpu_state.p & FLAG_C;
    set_carry(value >> 7);
    return load(static_cast<uint8_t>((value << 1) | carry_in));
}

// Rotates right through C.
[[gnu::always_inline]] inline uint8_t ror(uint8_t value)
{
    unsigned carry_in = cpu_state.p & FLAG_C;
    set_carry(value & 1);
    return load(static_cast<uint8_t>((value >> 1) | (carry_in << 7)));
}

// Returns value + 1 with N and Z.
[[gnu::always_inline]] inline uint8_t inc(uint8_t value)
{
    return load(static_cast<uint8_t>(value + 1));
}

// Returns value - 1 with N and Z.
[[gnu::always_inline]] inline uint8_t dec(uint8_t value)
{
    return load(static_cast<uint8_t>(value - 1));
}

// Shifts a memory byte left. The read-modify-write forms read the byte once
// and write the new value once.
[[gnu::always_inline]] inline void asl_at(uint16_t address)
{
    write_at(address, asl(read_at(address)));
}

// Shifts a memory byte right.
[[gnu::always_inline]] inline void lsr_at(uint16_t address)
{
    write_at(address, lsr(read_at(address)));
}

// Rotates a memory byte left.
[[gnu::always_inline]] inline void rol_at(uint16_t address)
{
    write_at(address, rol(read_at(address)));
}

// Rotates a memory byte right.
[[gnu::always_inline]] inline void ror_at(uint16_t address)
{
    write_at(address, ror(read_at(address)));
}

// Increments a memory byte.
[[gnu::always_inline]] inline void inc_at(uint16_t address)
{
    write_at(address, inc(read_at(address)));
}

// Decrements a memory byte.
[[gnu::always_inline]] inline void dec_at(uint16_t address)
{
    write_at(address, dec(read_at(address)));
}

// Sets the bits of a in memory; Z = 1 when a AND the old byte is 0.
[[gnu::always_inline]] inline void tsb(uint16_t address)
{
    uint8_t value = read_at(address);
    bit_immediate(value);
    write_at(address, value | cpu_state.a);
}

// Clears the bits of a in memory; Z = 1 when a AND the old byte is 0.
[[gnu::always_inline]] inline void trb(uint16_t address)
{
    uint8_t value = read_at(address);
    bit_immediate(value);
    write_at(address, value & static_cast<uint8_t>(~cpu_state.a));
}

// Pushes a byte: written at 0x0100 + s, then s goes down, wrapping in page 1.
[[gnu::always_inline]] inline void push(uint8_t value)
{
    write_at(static_cast<uint16_t>(0x0100 + cpu_state.s), value);
    cpu_state.s = static_cast<uint8_t>(cpu_state.s - 1);
}

// Pulls a byte: s goes up, wrapping in page 1, then the byte at 0x0100 + s.
[[gnu::always_inline]] inline uint8_t pull()
{
    cpu_state.s = static_cast<uint8_t>(cpu_state.s + 1);
    return read_at(static_cast<uint16_t>(0x0100 + cpu_state.s));
}

// Pulls a byte and sets N and Z from it.
[[gnu::always_inline]] inline uint8_t pull_nz()
{
    return load(pull());
}

// Jumps through the pointer at address; the high byte comes from address + 1
// even when that is the next page (0x12FF, 0x1300).
[[gnu::always_inline]] inline void jmp_indirect(uint16_t address)
{
    unsigned lo = read_at(address);
    unsigned hi = read_at(static_cast<uint16_t>(address + 1));
    cpu_state.pc = static_cast<uint16_t>(lo | (hi << 8));
}

// Calls a subroutine: both operand bytes are read before the pushes, so a push
// that overwrites the operand does not change the target.
[[gnu::always_inline]] inline void jsr()
{
    uint16_t target = fetch_word();
    uint16_t last_byte = static_cast<uint16_t>(cpu_state.pc - 1);
    push(static_cast<uint8_t>(last_byte >> 8));
    push(static_cast<uint8_t>(last_byte & 0xFF));
    cpu_state.pc = target;
}

// Returns from a subroutine to the pulled address + 1.
[[gnu::always_inline]] inline void rts()
{
    unsigned lo = pull();
    unsigned hi = pull();
    cpu_state.pc = static_cast<uint16_t>((lo | (hi << 8)) + 1);
}

// Returns from an interrupt: status (bits 4 and 5 forced), then pc, no + 1.
[[gnu::always_inline]] inline void rti()
{
    cpu_state.p = pull() | 0x30;
    unsigned lo = pull();
    unsigned hi = pull();
    cpu_state.pc = static_cast<uint16_t>(lo | (hi << 8));
}

// Breaks to the vector at 0xFFFE: the byte after the opcode is skipped unread,
// BRK + 2 and the status are pushed, D cleared, I set.
[[gnu::always_inline]] inline void brk()
{
    uint16_t resume = static_cast<uint16_t>(cpu_state.pc + 1);
    push(static_cast<uint8_t>(resume >> 8));
    push(static_cast<uint8_t>(resume & 0xFF));
    push(cpu_state.p | 0x30);
    cpu_state.p = static_cast<uint8_t>((cpu_state.p & ~FLAG_D) | FLAG_I);
    unsigned lo = read_at(0xFFFE);
    unsigned hi = read_at(0xFFFF);
    cpu_state.pc = static_cast<uint16_t>(lo | (hi << 8));
}

// Ends an instruction: charges base + extra cycles, keeps bits 4 and 5 of p at
// 1 and returns the cycles charged.
[[gnu::always_inline]] inline int finish(int base_cycles)
{
    int cycles = base_cycles + extra_cycles;
    cpu_state.cycles += static_cast<uint32_t>(cycles);
    cpu_state.p |= 0x30;
    return cycles;
}

// Executes the bit instructions and the undefined opcodes by bit pattern: low
// digit 7 is RMBn/SMBn and F is BBRn/BBSn (n = bits 4-6, bit 7 chooses set or
// reset), 3 and B are 1-byte 1-cycle no-operations, 0x5C, 0xDC and 0xFC skip two
// operand bytes and the rest (x2, 0x44, 0x54, 0xD4, 0xF4) one, in 2 cycles,
// without reading them.
int bit_or_undefined(uint8_t opcode)
{
    uint8_t mask = static_cast<uint8_t>(1u << ((opcode >> 4) & 7));
    switch (opcode & 0x0F) {
        case 0x07: {
            uint16_t address = ea_zp();
            uint8_t value = read_at(address);
            value = (opcode & 0x80) ? (value | mask) : (value & static_cast<uint8_t>(~mask));
            write_at(address, value);
            return finish(5);
        }
        case 0x0F: {
            // The tested byte is read before the offset byte is consumed.
            uint8_t value = read_at(ea_zp());
            bool set = (value & mask) != 0;
            branch_if((opcode & 0x80) ? set : !set);
            return finish(5);
        }
        case 0x03:
        case 0x0B:
            return finish(1);
        case 0x0C:
            cpu_state.pc = static_cast<uint16_t>(cpu_state.pc + 2);
            return finish(2);
        default:
            cpu_state.pc = static_cast<uint16_t>(cpu_state.pc + 1);
            return finish(2);
    }
}

} // namespace

// Executes the instruction at cpu_state.pc, adds its cycles to cpu_state.cycles
// and returns them (1..7).
int interpret_one()
{
    uint8_t opcode = fetch_byte();
    extra_cycles = 0;
    cpu_record& r = cpu_state; // a short name for the cases below
    // The counts are the machine's own, including those that look like misprints:
    // shifts and rotates in abs,X take 7 and the stores in abs,X, abs,Y and
    // (zp),Y take 5, 5 and 6 whatever the page crossing.
    // clang-format off
    switch (opcode) {
        case 0x00: brk(); return finish(7);                                     // BRK
        case 0x01: ora(read_at(ea_zp_x_ind())); return finish(6);               // ORA (zp,X)
        case 0x04: tsb(ea_zp()); return finish(5);                              // TSB zp
        case 0x05: ora(read_at(ea_zp())); return finish(3);                     // ORA zp
        case 0x06: asl_at(ea_zp()); return finish(5);                           // ASL zp
        case 0x08: push(r.p | 0x30); return finish(3);                          // PHP
        case 0x09: ora(fetch_byte()); return finish(2);                         // ORA #
        case 0x0A: r.a = asl(r.a); return finish(2);                            // ASL A
        case 0x0C: tsb(ea_abs()); return finish(6);                             // TSB abs
        case 0x0D: ora(read_at(ea_abs())); return finish(4);                    // ORA abs
        case 0x0E: asl_at(ea_abs()); return finish(6);                          // ASL abs
        case 0x10: branch_if(!(r.p & FLAG_N)); return finish(2);                // BPL rel
        case 0x11: ora(read_at(ea_zp_ind_y_read())); return finish(5);          // ORA (zp),Y
        case 0x12: ora(read_at(ea_zp_ind())); return finish(5);                 // ORA (zp)
        case 0x14: trb(ea_zp()); return finish(5);                              // TRB zp
        case 0x15: ora(read_at(ea_zp_x())); return finish(4);                   // ORA zp,X
        case 0x16: asl_at(ea_zp_x()); return finish(6);                         // ASL zp,X
        case 0x18: r.p &= ~FLAG_C; return finish(2);                            // CLC
        case 0x19: ora(read_at(ea_abs_y_read())); return finish(4);             // ORA abs,Y
        case 0x1A: r.a = inc(r.a); return finish(2);                            // INC A
        case 0x1C: trb(ea_abs()); return finish(6);                             // TRB abs
        case 0x1D: ora(read_at(ea_abs_x_read())); return finish(4);             // ORA abs,X
        case 0x1E: asl_at(ea_abs_x()); return finish(7);                        // ASL abs,X
        case 0x20: jsr(); return finish(6);                                     // JSR abs
        case 0x21: and_a(read_at(ea_zp_x_ind())); return finish(6);             // AND (zp,X)
        case 0x24: bit(read_at(ea_zp())); return finish(3);                     // BIT zp
        case 0x25: and_a(read_at(ea_zp())); return finish(3);                   // AND zp
        case 0x26: rol_at(ea_zp()); return finish(5);                           // ROL zp
        case 0x28: r.p = pull() | 0x30; return finish(4);                       // PLP
        case 0x29: and_a(fetch_byte()); return finish(2);                       // AND #
        case 0x2A: r.a = rol(r.a); return finish(2);                            // ROL A
        case 0x2C: bit(read_at(ea_abs())); return finish(4);                    // BIT abs
        case 0x2D: and_a(read_at(ea_abs())); return finish(4);                  // AND abs
        case 0x2E: rol_at(ea_abs()); return finish(6);                          // ROL abs
        case 0x30: branch_if(r.p & FLAG_N); return finish(2);                   // BMI rel
        case 0x31: and_a(read_at(ea_zp_ind_y_read())); return finish(5);        // AND (zp),Y
        case 0x32: and_a(read_at(ea_zp_ind())); return finish(5);               // AND (zp)
        case 0x34: bit(read_at(ea_zp_x())); return finish(4);                   // BIT zp,X
        case 0x35: and_a(read_at(ea_zp_x())); return finish(4);                 // AND zp,X
        case 0x36: rol_at(ea_zp_x()); return finish(6);                         // ROL zp,X
        case 0x38: r.p |= FLAG_C; return finish(2);                             // SEC
        case 0x39: and_a(read_at(ea_abs_y_read())); return finish(4);           // AND abs,Y
        case 0x3A: r.a = dec(r.a); return finish(2);                            // DEC A
        case 0x3C: bit(read_at(ea_abs_x_read())); return finish(4);             // BIT abs,X
        case 0x3D: and_a(read_at(ea_abs_x_read())); return finish(4);           // AND abs,X
        case 0x3E: rol_at(ea_abs_x()); return finish(7);                        // ROL abs,X
        case 0x40: rti(); return finish(6);                                     // RTI
        case 0x41: eor(read_at(ea_zp_x_ind())); return finish(6);               // EOR (zp,X)
        case 0x45: eor(read_at(ea_zp())); return finish(3);                     // EOR zp
        case 0x46: lsr_at(ea_zp()); return finish(5);                           // LSR zp
        case 0x48: push(r.a); return finish(3);                                 // PHA
        case 0x49: eor(fetch_byte()); return finish(2);                         // EOR #
        case 0x4A: r.a = lsr(r.a); return finish(2);                            // LSR A
        case 0x4C: r.pc = fetch_word(); return finish(3);                       // JMP abs
        case 0x4D: eor(read_at(ea_abs())); return finish(4);                    // EOR abs
        case 0x4E: lsr_at(ea_abs()); return finish(6);                          // LSR abs
        case 0x50: branch_if(!(r.p & FLAG_V)); return finish(2);                // BVC rel
        case 0x51: eor(read_at(ea_zp_ind_y_read())); return finish(5);          // EOR (zp),Y
        case 0x52: eor(read_at(ea_zp_ind())); return finish(5);                 // EOR (zp)
        case 0x55: eor(read_at(ea_zp_x())); return finish(4);                   // EOR zp,X
        case 0x56: lsr_at(ea_zp_x()); return finish(6);                         // LSR zp,X
        case 0x58: r.p &= ~FLAG_I; return finish(2);                            // CLI
        case 0x59: eor(read_at(ea_abs_y_read())); return finish(4);             // EOR abs,Y
        case 0x5A: push(r.y); return finish(3);                                 // PHY
        case 0x5D: eor(read_at(ea_abs_x_read())); return finish(4);             // EOR abs,X
        case 0x5E: lsr_at(ea_abs_x()); return finish(7);                        // LSR abs,X
        case 0x60: rts(); return finish(6);                                     // RTS
        case 0x61: adc(read_at(ea_zp_x_ind())); return finish(6);               // ADC (zp,X)
        case 0x64: write_at(ea_zp(), 0); return finish(3);                      // STZ zp
        case 0x65: adc(read_at(ea_zp())); return finish(3);                     // ADC zp
        case 0x66: ror_at(ea_zp()); return finish(5);                           // ROR zp
        case 0x68: r.a = pull_nz(); return finish(4);                           // PLA
        case 0x69: adc(fetch_byte()); return finish(2);                         // ADC #
        case 0x6A: r.a = ror(r.a); return finish(2);                            // ROR A
        case 0x6C: jmp_indirect(fetch_word()); return finish(6);                // JMP (abs)
        case 0x6D: adc(read_at(ea_abs())); return finish(4);                    // ADC abs
        case 0x6E: ror_at(ea_abs()); return finish(6);                          // ROR abs
        case 0x70: branch_if(r.p & FLAG_V); return finish(2);                   // BVS rel
        case 0x71: adc(read_at(ea_zp_ind_y_read())); return finish(5);          // ADC (zp),Y
        case 0x72: adc(read_at(ea_zp_ind())); return finish(5);                 // ADC (zp)
        case 0x74: write_at(ea_zp_x(), 0); return finish(4);                    // STZ zp,X
        case 0x75: adc(read_at(ea_zp_x())); return finish(4);                   // ADC zp,X
        case 0x76: ror_at(ea_zp_x()); return finish(6);                         // ROR zp,X
        case 0x78: r.p |= FLAG_I; return finish(2);                             // SEI
        case 0x79: adc(read_at(ea_abs_y_read())); return finish(4);             // ADC abs,Y
        case 0x7A: r.y = pull_nz(); return finish(4);                           // PLY
        case 0x7C: jmp_indirect(ea_abs_x()); return finish(6);                  // JMP (abs,X)
        case 0x7D: adc(read_at(ea_abs_x_read())); return finish(4);             // ADC abs,X
        case 0x7E: ror_at(ea_abs_x()); return finish(7);                        // ROR abs,X
        // BRA rel: the table's 3 holds the taken cycle, which branch_if adds itself.
        case 0x80: branch_if(1); return finish(3 - 1);
        case 0x81: write_at(ea_zp_x_ind(), r.a); return finish(6);              // STA (zp,X)
        case 0x84: write_at(ea_zp(), r.y); return finish(3);                    // STY zp
        case 0x85: write_at(ea_zp(), r.a); return finish(3);                    // STA zp
        case 0x86: write_at(ea_zp(), r.x); return finish(3);                    // STX zp
        case 0x88: r.y = dec(r.y); return finish(2);                            // DEY
        case 0x89: bit_immediate(fetch_byte()); return finish(2);               // BIT #
        case 0x8A: r.a = load(r.x); return finish(2);                           // TXA
        case 0x8C: write_at(ea_abs(), r.y); return finish(4);                   // STY abs
        case 0x8D: write_at(ea_abs(), r.a); return finish(4);                   // STA abs
        case 0x8E: write_at(ea_abs(), r.x); return finish(4);                   // STX abs
        case 0x90: branch_if(!(r.p & FLAG_C)); return finish(2);                // BCC rel
        case 0x91: write_at(ea_zp_ind_y(), r.a); return finish(6);              // STA (zp),Y
        case 0x92: write_at(ea_zp_ind(), r.a); return finish(5);                // STA (zp)
        case 0x94: write_at(ea_zp_x(), r.y); return finish(4);                  // STY zp,X
        case 0x95: write_at(ea_zp_x(), r.a); return finish(4);                  // STA zp,X
        case 0x96: write_at(ea_zp_y(), r.x); return finish(4);                  // STX zp,Y
        case 0x98: r.a = load(r.y); return finish(2);                           // TYA
        case 0x99: write_at(ea_abs_y(), r.a); return finish(5);                 // STA abs,Y
        case 0x9A: r.s = r.x; return finish(2);                                 // TXS
        case 0x9C: write_at(ea_abs(), 0); return finish(4);                     // STZ abs
        case 0x9D: write_at(ea_abs_x(), r.a); return finish(5);                 // STA abs,X
        case 0x9E: write_at(ea_abs_x(), 0); return finish(5);                   // STZ abs,X
        case 0xA0: r.y = load(fetch_byte()); return finish(2);                  // LDY #
        case 0xA1: r.a = load(read_at(ea_zp_x_ind())); return finish(6);        // LDA (zp,X)
        case 0xA2: r.x = load(fetch_byte()); return finish(2);                  // LDX #
        case 0xA4: r.y = load(read_at(ea_zp())); return finish(3);              // LDY zp
        case 0xA5: r.a = load(read_at(ea_zp())); return finish(3);              // LDA zp
        case 0xA6: r.x = load(read_at(ea_zp())); return finish(3);              // LDX zp
        case 0xA8: r.y = load(r.a); return finish(2);                           // TAY
        case 0xA9: r.a = load(fetch_byte()); return finish(2);                  // LDA #
        case 0xAA: r.x = load(r.a); return finish(2);                           // TAX
        case 0xAC: r.y = load(read_at(ea_abs())); return finish(4);             // LDY abs
        case 0xAD: r.a = load(read_at(ea_abs())); return finish(4);             // LDA abs
        case 0xAE: r.x = load(read_at(ea_abs())); return finish(4);             // LDX abs
        case 0xB0: branch_if(r.p & FLAG_C); return finish(2);                   // BCS rel
        case 0xB1: r.a = load(read_at(ea_zp_ind_y_read())); return finish(5);   // LDA (zp),Y
        case 0xB2: r.a = load(read_at(ea_zp_ind())); return finish(5);          // LDA (zp)
        case 0xB4: r.y = load(read_at(ea_zp_x())); return finish(4);            // LDY zp,X
        case 0xB5: r.a = load(read_at(ea_zp_x())); return finish(4);            // LDA zp,X
        case 0xB6: r.x = load(read_at(ea_zp_y())); return finish(4);            // LDX zp,Y
        case 0xB8: r.p &= ~FLAG_V; return finish(2);                            // CLV
        case 0xB9: r.a = load(read_at(ea_abs_y_read())); return finish(4);      // LDA abs,Y
        case 0xBA: r.x = load(r.s); return finish(2);                           // TSX
        case 0xBC: r.y = load(read_at(ea_abs_x_read())); return finish(4);      // LDY abs,X
        case 0xBD: r.a = load(read_at(ea_abs_x_read())); return finish(4);      // LDA abs,X
        case 0xBE: r.x = load(read_at(ea_abs_y_read())); return finish(4);      // LDX abs,Y
        case 0xC0: compare(r.y, fetch_byte()); return finish(2);                // CPY #
        case 0xC1: compare(r.a, read_at(ea_zp_x_ind())); return finish(6);      // CMP (zp,X)
        case 0xC4: compare(r.y, read_at(ea_zp())); return finish(3);            // CPY zp
        case 0xC5: compare(r.a, read_at(ea_zp())); return finish(3);            // CMP zp
        case 0xC6: dec_at(ea_zp()); return finish(5);                           // DEC zp
        case 0xC8: r.y = inc(r.y); return finish(2);                            // INY
        case 0xC9: compare(r.a, fetch_byte()); return finish(2);                // CMP #
        case 0xCA: r.x = dec(r.x); return finish(2);                            // DEX
        case 0xCC: compare(r.y, read_at(ea_abs())); return finish(4);           // CPY abs
        case 0xCD: compare(r.a, read_at(ea_abs())); return finish(4);           // CMP abs
        case 0xCE: dec_at(ea_abs()); return finish(6);                          // DEC abs
        case 0xD0: branch_if(!(r.p & FLAG_Z)); return finish(2);                // BNE rel
        case 0xD1: compare(r.a, read_at(ea_zp_ind_y_read())); return finish(5); // CMP (zp),Y
        case 0xD2: compare(r.a, read_at(ea_zp_ind())); return finish(5);        // CMP (zp)
        case 0xD5: compare(r.a, read_at(ea_zp_x())); return finish(4);          // CMP zp,X
        case 0xD6: dec_at(ea_zp_x()); return finish(6);                         // DEC zp,X
        case 0xD8: r.p &= ~FLAG_D; return finish(2);                            // CLD
        case 0xD9: compare(r.a, read_at(ea_abs_y_read())); return finish(4);    // CMP abs,Y
        case 0xDA: push(r.x); return finish(3);                                 // PHX
        case 0xDD: compare(r.a, read_at(ea_abs_x_read())); return finish(4);    // CMP abs,X
        case 0xDE: dec_at(ea_abs_x()); return finish(7);                        // DEC abs,X
        case 0xE0: compare(r.x, fetch_byte()); return finish(2);                // CPX #
        case 0xE1: sbc(read_at(ea_zp_x_ind())); return finish(6);               // SBC (zp,X)
        case 0xE4: compare(r.x, read_at(ea_zp())); return finish(3);            // CPX zp
        case 0xE5: sbc(read_at(ea_zp())); return finish(3);                     // SBC zp
        case 0xE6: inc_at(ea_zp()); return finish(5);                           // INC zp
        case 0xE8: r.x = inc(r.x); return finish(2);                            // INX
        case 0xE9: sbc(fetch_byte()); return finish(2);                         // SBC #
        case 0xEA: return finish(2);                                            // NOP
        case 0xEC: compare(r.x, read_at(ea_abs())); return finish(4);           // CPX abs
        case 0xED: sbc(read_at(ea_abs())); return finish(4);                    // SBC abs
        case 0xEE: inc_at(ea_abs()); return finish(6);                          // INC abs
        case 0xF0: branch_if(r.p & FLAG_Z); return finish(2);                   // BEQ rel
        case 0xF1: sbc(read_at(ea_zp_ind_y_read())); return finish(5);          // SBC (zp),Y
        case 0xF2: sbc(read_at(ea_zp_ind())); return finish(5);                 // SBC (zp)
        case 0xF5: sbc(read_at(ea_zp_x())); return finish(4);                   // SBC zp,X
        case 0xF6: inc_at(ea_zp_x()); return finish(6);                         // INC zp,X
        case 0xF8: r.p |= FLAG_D; return finish(2);                             // SED
        case 0xF9: sbc(read_at(ea_abs_y_read())); return finish(4);             // SBC abs,Y
        case 0xFA: r.x = pull_nz(); return finish(4);                           // PLX
        case 0xFD: sbc(read_at(ea_abs_x_read())); return finish(4);             // SBC abs,X
        case 0xFE: inc_at(ea_abs_x()); return finish(7);                        // INC abs,X
        // RMB, SMB, BBR, BBS and the undefined NOP1-NOP3.
        // BBS7 has a case of its own only so that the jump table covers every
        // opcode value and the switch needs no range test.
        case 0xFF: return bit_or_undefined(0xFF);
        default: return bit_or_undefined(opcode);
    }
    // clang-format on
}
