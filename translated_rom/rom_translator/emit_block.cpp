// Writes the translated block of one 65C02 instruction: the operation on the
// register copies with its flags, the cycle count and the continuation, which
// makes the next block's budget test on the way in. Operand address classes,
// ROM bytes at constant addresses and branch costs are decided here, at
// translation time.
#include "translated_rom/rom_translator/translator.h"
#include "machine_core/bus.h"
#include "machine_core/opcode_table.h"
#include "translated_rom/run_loop.h"
#include <cstdlib>

// What the addresses that an indexed or indirect access can reach hold, which
// decides whether the access needs the run-time routines of the bus.
enum reach_class {
    REACH_ANY,       // the I/O window among them: read_fast_inline, write_fast_inline
    REACH_WRAPPED,   // from the top of the ROM round into the zero page, never the I/O
                     // window: direct reads, writes by write_fast_inline (RAM or dropped)
    REACH_RAM,       // RAM only: direct reads and writes
    REACH_READ_ONLY, // module and ROM only: direct reads, writes dropped
};

static uint8_t handover_seen[65536];
static uint8_t opcode_seen[256];

// Returns the flag condition under which a conditional branch is taken, in the
// flag copies of the blocks (N and Z in NZ, the carry in FC, V in P).
static const char* branch_condition(operation_kind operation)
{
    switch (operation) {
        case OP_BPL:
            return "!nz_negative(NZ)";
        case OP_BMI:
            return "nz_negative(NZ)";
        case OP_BVC:
            return "!(P & FLAG_V)";
        case OP_BVS:
            return "P & FLAG_V";
        case OP_BCC:
            return "!FC";
        case OP_BCS:
            return "FC";
        case OP_BNE:
            return "(NZ & 0xFF) != 0";
        case OP_BEQ:
            return "(NZ & 0xFF) == 0";
        default:
            fprintf(stderr, "rom_translator: operation %d is no conditional branch\n", operation);
            exit(1);
    }
}

// Blocks that some continuation enters, and so need a budget exit.
static uint8_t budget_stub_needed[65536];

// Writes the cost of the instruction and the jump to a constant successor. To
// a block: the cycles are spent and the successor's budget test made in one
// step (SPEND, on the way in, so that the test uses the flags of the
// subtraction), then the jump, or nothing for the next block in the layout. To
// an address without a block: the cycles, then the hand-over to the interpreter
// loop with PC = the successor.
static void emit_continue(FILE* out, uint32_t target, uint32_t layout_next, const char* indent,
                          int cost)
{
    target &= 0xFFFF;
    if (is_entry(target)) {
        budget_stub_needed[target] = 1;
        fprintf(out, "%sSPEND(%d, T%04X);\n", indent, cost, target);
        if (target != layout_next) {
            fprintf(out, "%sgoto L%04X;\n", indent, target);
        }
        return;
    }
    fprintf(out, "%sR -= %d;\n", indent, cost);
    if (target >= ROM_ENTRY_FIRST) {
        stats.handovers++;
        if (!handover_seen[target]) {
            handover_seen[target] = 1;
            stats.handover_addresses++;
        }
        fprintf(out, "%sPC = 0x%04X; // no block here: interpreted\n", indent, target);
    } else {
        fprintf(out, "%sPC = 0x%04X; // outside the ROM: interpreted\n", indent, target);
    }
    fprintf(out, "%sgoto interpreter_loop;\n", indent);
}

// Writes one budget exit for every block that some continuation enters.
void emit_budget_stubs(FILE* out)
{
    fprintf(out, "    // Budget exits: the block at the address is not executed.\n");
    for (uint32_t a = 0; a < 65536; a++) {
        if (budget_stub_needed[a]) {
            fprintf(out, "T%04X:\n    PC = 0x%04X;\n    goto budget_exit;\n", a, a);
        }
    }
}

// Returns the expression that reads a constant address by its class: RAM and
// module from memory, the I/O window through the bus, ROM bytes folded in
// (or read from memory when fold_rom is false).
static void constant_read(char* out, size_t n, uint32_t c, bool fold_rom)
{
    c &= 0xFFFF;
    address_class area = address_class_of(static_cast<uint16_t>(c));
    if (area == ADDRESS_IO) {
        snprintf(out, n, "bus_read(0x%04X)", c);
    } else if (area == ADDRESS_ROM && fold_rom) {
        snprintf(out, n, "0x%02X /* ROM byte */", rom_byte(c));
    } else {
        snprintf(out, n, "machine_memory[0x%04X]", c);
    }
}

// Writes the store of value at a constant address by its class; nothing in the
// module or the ROM.
static void emit_constant_write(FILE* out, uint32_t c, const char* value)
{
    address_class area = address_class_of(static_cast<uint16_t>(c));
    if (area == ADDRESS_RAM) {
        fprintf(out, "    machine_memory[0x%04X] = %s;\n", c, value);
    } else if (area == ADDRESS_IO) {
        fprintf(out, "    bus_write(0x%04X, %s);\n", c, value);
    } else {
        fprintf(out, "    // module or ROM address: the write is dropped\n");
    }
}

// Returns what the 256 addresses base + 0..255 (16-bit wrap) of an absolute
// indexed access hold.
static reach_class indexed_reach(uint32_t base)
{
    uint32_t last = base + 0xFF;
    if (last > 0xFFFF) {
        return REACH_WRAPPED;
    }
    if (address_class_of(static_cast<uint16_t>(last)) == ADDRESS_RAM) {
        return REACH_RAM;
    }
    return address_class_of(static_cast<uint16_t>(base)) >= ADDRESS_MODULE ? REACH_READ_ONLY
                                                                           : REACH_ANY;
}

// Writes the expression of a zero-page pointer and ends the statement; a
// pointer at 0xFF takes its high byte from 0x0000.
static void emit_pointer(FILE* out, uint8_t z)
{
    if (z == 0xFF) {
        fprintf(out, "machine_memory[0xFF] | machine_memory[0x00] << 8;\n");
    } else {
        fprintf(out, "zero_page_word(0x%02X);\n", z);
    }
}

// Writes the computation of the effective address ea of an indexed or indirect
// mode, with base kept for the page-crossing test; returns what ea can reach.
static reach_class emit_effective_address(FILE* out, address_mode mode, uint8_t op1, uint16_t word,
                                          bool& crosses)
{
    crosses = false;
    switch (mode) {
        case MODE_ZP_X:
            fprintf(out, "    uint8_t ea = 0x%02X + X;\n", op1);
            return REACH_RAM;
        case MODE_ZP_Y:
            fprintf(out, "    uint8_t ea = 0x%02X + Y;\n", op1);
            return REACH_RAM;
        case MODE_ABS_X:
        case MODE_ABS_Y:
            fprintf(out, "    uint16_t ea = 0x%04X + %c;\n", word, mode == MODE_ABS_X ? 'X' : 'Y');
            crosses = (word & 0xFF) != 0;
            return indexed_reach(word);
        case MODE_ZP_X_IND:
            fprintf(out, "    uint8_t q = 0x%02X + X;\n", op1);
            fprintf(out,
                    "    uint16_t ea = machine_memory[q] | machine_memory[uint8_t(q + 1)] << 8;\n");
            return REACH_ANY;
        case MODE_ZP_IND:
            fprintf(out, "    uint16_t ea = ");
            emit_pointer(out, op1);
            return REACH_ANY;
        case MODE_ZP_IND_Y:
            fprintf(out, "    uint16_t base = ");
            emit_pointer(out, op1);
            fprintf(out, "    uint16_t ea = base + Y;\n");
            crosses = true;
            return REACH_ANY;
        default:
            return REACH_ANY;
    }
}

// Writes the expression of the page-crossing cycle of an indexed read (0 or 1)
// into out, or "" when the access cannot leave its base's page.
static void crossing_cycle(char* out, size_t n, address_mode mode, uint16_t word, bool crosses)
{
    if (!crosses) {
        out[0] = '\0';
    } else if (mode == MODE_ZP_IND_Y) {
        snprintf(out, n, "((base ^ ea) > 0xFF)");
    } else {
        snprintf(out, n, "(%c >= 0x%02X)", mode == MODE_ABS_X ? 'X' : 'Y', 0x100 - (word & 0xFF));
    }
}

// Returns the expression of the operand byte of a reading instruction, writing
// any address computation first; cross receives its page-crossing cycle.
static void emit_operand_read(FILE* out, address_mode mode, uint8_t op1, uint16_t word, char* value,
                              size_t n, char* cross, size_t cn)
{
    cross[0] = '\0';
    if (mode == MODE_IMMEDIATE) {
        snprintf(value, n, "0x%02X", op1);
    } else if (mode == MODE_ZP) {
        constant_read(value, n, op1, true);
    } else if (mode == MODE_ABS) {
        constant_read(value, n, word, true);
    } else {
        bool crosses = false;
        reach_class reach = emit_effective_address(out, mode, op1, word, crosses);
        crossing_cycle(cross, cn, mode, word, crosses);
        snprintf(value, n, reach == REACH_ANY ? "read_fast_inline(ea)" : "machine_memory[ea]");
    }
}

// Writes ADC or SBC of v: binary mode inline (SBC adds the complement) by the
// flag rules of fast_ops.h, decimal mode through adc_op or sbc_op with its
// extra cycle.
static void emit_add(FILE* out, bool subtract)
{
    fprintf(out, "    if (decimal_mode(P)) {\n");
    fprintf(out, "        unsigned t = decimal_packed(%s, A, join_status(P, NZ, FC), v);\n",
            subtract ? "true" : "false");
    fprintf(out, "        A = t;\n        P = t >> 8;\n        NZ = status_nz(P);\n");
    fprintf(out, "        FC = P & FLAG_C;\n        R -= 1;\n    } else {\n");
    fprintf(out, "        unsigned m = %s;\n", subtract ? "~v & 0xFF" : "v");
    fprintf(out, "        unsigned sum = A + m + FC;\n");
    fprintf(out, "        P = with_overflow(P, add_overflow(A, m, sum));\n");
    fprintf(out, "        FC = add_carry(sum);\n        A = sum;\n        NZ = A;\n    }\n");
}

// Writes a load, ALU, compare or BIT instruction.
static void emit_read_op(FILE* out, operation_kind o, address_mode mode, uint8_t op1, uint16_t word)
{
    char value[96];
    char cross[48];
    emit_operand_read(out, mode, op1, word, value, sizeof value, cross, sizeof cross);
    fprintf(out, "    uint8_t v = %s;\n", value);
    switch (o) {
        case OP_LDA:
            fprintf(out, "    A = v;\n    NZ = v;\n");
            break;
        case OP_LDX:
            fprintf(out, "    X = v;\n    NZ = v;\n");
            break;
        case OP_LDY:
            fprintf(out, "    Y = v;\n    NZ = v;\n");
            break;
        case OP_ORA:
            fprintf(out, "    A |= v;\n    NZ = A;\n");
            break;
        case OP_AND:
            fprintf(out, "    A &= v;\n    NZ = A;\n");
            break;
        case OP_EOR:
            fprintf(out, "    A ^= v;\n    NZ = A;\n");
            break;
        case OP_CMP:
            fprintf(out, "    FC = A >= v;\n    NZ = uint8_t(A - v);\n");
            break;
        case OP_CPX:
            fprintf(out, "    FC = X >= v;\n    NZ = uint8_t(X - v);\n");
            break;
        case OP_CPY:
            fprintf(out, "    FC = Y >= v;\n    NZ = uint8_t(Y - v);\n");
            break;
        case OP_BIT:
            if (mode == MODE_IMMEDIATE) {
                fprintf(
                    out,
                    "    NZ = ((A & v) != 0) | nz_negative(NZ) << 8; // BIT # changes Z only\n");
            } else {
                fprintf(
                    out,
                    "    NZ = (A & v) | (v & 0x80) << 8;\n    P = (P & ~FLAG_V) | (v & FLAG_V);\n");
            }
            break;
        case OP_ADC:
            emit_add(out, false);
            break;
        case OP_SBC:
            emit_add(out, true);
            break;
        default:
            fprintf(stderr, "rom_translator: operation %d is no translated read\n", o);
            exit(1);
    }
    if (cross[0]) {
        fprintf(out, "    R -= %s;\n", cross);
    }
}

// Writes a store of A, X, Y or zero.
static void emit_write_op(FILE* out, operation_kind o, address_mode mode, uint8_t op1,
                          uint16_t word)
{
    const char* value = o == OP_STA ? "A" : o == OP_STX ? "X" : o == OP_STY ? "Y" : "0";
    if (mode == MODE_ZP) {
        emit_constant_write(out, op1, value);
    } else if (mode == MODE_ABS) {
        emit_constant_write(out, word, value);
    } else {
        bool crosses = false;
        reach_class reach = emit_effective_address(out, mode, op1, word, crosses);
        if (reach == REACH_RAM) {
            fprintf(out, "    machine_memory[ea] = %s;\n", value);
        } else if (reach == REACH_READ_ONLY) {
            fprintf(out, "    (void)ea; // module or ROM addresses only: the write is dropped\n");
        } else {
            fprintf(out, "    write_fast_inline(ea, %s);\n", value);
        }
    }
}

// Writes the computation of r from v for a shift, rotate, INC, DEC, TSB or TRB, with its flags.
static void emit_modify(FILE* out, operation_kind o)
{
    switch (o) {
        case OP_ASL:
            fprintf(out, "    uint8_t r = v << 1;\n    FC = v >> 7;\n");
            break;
        case OP_LSR:
            fprintf(out, "    uint8_t r = v >> 1;\n    FC = v & 1;\n");
            break;
        case OP_ROL:
            fprintf(out, "    uint8_t r = (v << 1) | FC;\n    FC = v >> 7;\n");
            break;
        case OP_ROR:
            fprintf(out, "    uint8_t r = (v >> 1) | (FC << 7);\n    FC = v & 1;\n");
            break;
        case OP_INC:
            fprintf(out, "    uint8_t r = v + 1;\n");
            break;
        case OP_DEC:
            fprintf(out, "    uint8_t r = v - 1;\n");
            break;
        case OP_TSB:
            fprintf(out,
                    "    uint8_t r = v | A;\n    NZ = ((A & v) != 0) | nz_negative(NZ) << 8;\n");
            return;
        case OP_TRB:
            fprintf(out,
                    "    uint8_t r = v & ~A;\n    NZ = ((A & v) != 0) | nz_negative(NZ) << 8;\n");
            return;
        default:
            return;
    }
    fprintf(out, "    NZ = r;\n");
}

// Writes a read-modify-write instruction on memory or on A.
static void emit_modify_op(FILE* out, operation_kind o, address_mode mode, uint8_t op1,
                           uint16_t word)
{
    if (mode == MODE_IMPLIED) {
        fprintf(out, "    uint8_t v = A;\n");
        emit_modify(out, o);
        fprintf(out, "    A = r;\n");
    } else if (mode == MODE_ZP || mode == MODE_ABS) {
        uint32_t c = mode == MODE_ZP ? op1 : word;
        char value[64];
        constant_read(value, sizeof value, c, true);
        fprintf(out, "    uint8_t v = %s;\n", value);
        emit_modify(out, o);
        if (address_class_of(static_cast<uint16_t>(c)) >= ADDRESS_MODULE) {
            fprintf(out, "    (void)r; // module or ROM: flags only, nothing written\n");
        } else {
            emit_constant_write(out, c, "r");
        }
    } else {
        bool crosses = false;
        reach_class reach = emit_effective_address(out, mode, op1, word, crosses);
        fprintf(out, "    uint8_t v = %s;\n",
                reach == REACH_ANY ? "read_fast_inline(ea)" : "machine_memory[ea]");
        emit_modify(out, o);
        if (reach == REACH_RAM) {
            fprintf(out, "    machine_memory[ea] = r;\n");
        } else if (reach == REACH_READ_ONLY) {
            fprintf(out, "    (void)r; // module or ROM: flags only, nothing written\n");
        } else {
            fprintf(out, "    write_fast_inline(ea, r);\n");
        }
    }
}

// Returns the statements of a register, flag or stack instruction, nullptr for other operations.
static const char* implied_statements(operation_kind o)
{
    switch (o) {
        case OP_TAX:
            return "X = A;\n    NZ = X;";
        case OP_TAY:
            return "Y = A;\n    NZ = Y;";
        case OP_TXA:
            return "A = X;\n    NZ = A;";
        case OP_TYA:
            return "A = Y;\n    NZ = A;";
        case OP_TSX:
            return "X = S;\n    NZ = X;";
        case OP_TXS:
            return "S = X;";
        case OP_INX:
            return "X++;\n    NZ = X;";
        case OP_INY:
            return "Y++;\n    NZ = Y;";
        case OP_DEX:
            return "X--;\n    NZ = X;";
        case OP_DEY:
            return "Y--;\n    NZ = Y;";
        case OP_CLC:
            return "FC = 0;";
        case OP_SEC:
            return "FC = 1;";
        case OP_CLI:
            return "P &= ~FLAG_I;";
        case OP_SEI:
            return "P |= FLAG_I;";
        case OP_CLV:
            return "P &= ~FLAG_V;";
        case OP_CLD:
            return "P &= ~FLAG_D;";
        case OP_SED:
            return "P |= FLAG_D;";
        case OP_NOP:
            return "// nothing";
        case OP_PHA:
            return "machine_memory[0x100 + S] = A;\n    S--;";
        case OP_PHX:
            return "machine_memory[0x100 + S] = X;\n    S--;";
        case OP_PHY:
            return "machine_memory[0x100 + S] = Y;\n    S--;";
        case OP_PHP:
            return "machine_memory[0x100 + S] = join_status(P, NZ, FC) | 0x30;\n    S--;";
        case OP_PLA:
            return "S++;\n    A = machine_memory[0x100 + S];\n    NZ = A;";
        case OP_PLX:
            return "S++;\n    X = machine_memory[0x100 + S];\n    NZ = X;";
        case OP_PLY:
            return "S++;\n    Y = machine_memory[0x100 + S];\n    NZ = Y;";
        case OP_PLP:
            return "S++;\n    P = machine_memory[0x100 + S] | 0x30;\n    NZ = status_nz(P);\n    "
                   "FC = P & FLAG_C;";
        default:
            return nullptr;
    }
}

// Writes the tests of an RTS's computed PC against its likely return points,
// each a direct jump to that block; any other PC goes on to the dispatch.
static void emit_return_tests(FILE* out, uint16_t a)
{
    const return_candidates& c = return_points[a];
    if (c.count == 0 || c.count > RETURN_CANDIDATES_MAX) {
        return;
    }
    stats.predicted_returns++;
    for (uint32_t i = 0; i < c.count; i++) {
        fprintf(out, "    if (PC == 0x%04X) {\n", c.points[i]);
        emit_continue(out, c.points[i], ~0u, "        ", 6);
        fprintf(out, "    }\n");
    }
}

// Writes a control transfer: branches, BRA, JMP, JSR, RTS and RTI.
static void emit_transfer(FILE* out, const opcode_info& info, uint16_t a, uint16_t word,
                          const static_successors& next, uint32_t layout_next)
{
    // A taken branch costs 3, or 4 when the target lies in another page than a + 2.
    int taken = (next.next ^ next.target) > 0xFF ? 4 : 3;
    if (info.flow == FLOW_BRANCH) {
        fprintf(out, "    if (%s) {\n", branch_condition(info.operation));
        emit_continue(out, next.target, ~0u, "        ", taken);
        fprintf(out, "    }\n");
        emit_continue(out, next.next, layout_next, "    ", 2);
        return;
    }
    switch (info.operation) {
        case OP_BRA:
            emit_continue(out, next.target, layout_next, "    ", taken);
            return;
        case OP_JMP:
            if (info.flow == FLOW_JUMP) {
                emit_continue(out, next.target, layout_next, "    ", 3);
                return;
            }
            stats.computed_transfers++;
            if (info.mode == MODE_ABS_IND) {
                // The pointer is read at run time, its high byte at abs + 1 without a page wrap.
                char lo[64];
                char hi[64];
                constant_read(lo, sizeof lo, word, false);
                constant_read(hi, sizeof hi, (word + 1) & 0xFFFF, false);
                fprintf(out, "    uint8_t lo = %s;\n    PC = lo | %s << 8;\n", lo, hi);
            } else {
                fprintf(out, "    uint16_t t = 0x%04X + X;\n", word);
                fprintf(out, "    uint8_t lo = read_fast_inline(t);\n");
                fprintf(out, "    PC = lo | read_fast_inline(uint16_t(t + 1)) << 8;\n");
            }
            fprintf(out, "    R -= 6;\n    goto dispatch;\n");
            return;
        case OP_JSR:
            // Pushes the address of the JSR's last byte, high byte first.
            fprintf(out, "    machine_memory[0x100 + S] = 0x%02X;\n", (a + 2) >> 8);
            fprintf(out, "    machine_memory[0x100 + uint8_t(S - 1)] = 0x%02X;\n", (a + 2) & 0xFF);
            fprintf(out, "    S -= 2;\n");
            if (next.target < ROM_ENTRY_FIRST) {
                stats.calls_out_of_rom++;
                fprintf(out,
                        "    R -= 6;\n    PC = 0x%04X; // outside the ROM\n    goto dispatch;\n",
                        next.target);
            } else {
                emit_continue(out, next.target, layout_next, "    ", 6);
            }
            return;
        case OP_RTS:
            stats.computed_transfers++;
            fprintf(out, "    uint8_t lo = machine_memory[0x100 + uint8_t(S + 1)];\n");
            fprintf(out, "    uint8_t hi = machine_memory[0x100 + uint8_t(S + 2)];\n");
            fprintf(out, "    S += 2;\n    PC = uint16_t((lo | hi << 8) + 1);\n");
            emit_return_tests(out, a);
            fprintf(out, "    R -= 6;\n    goto dispatch;\n");
            return;
        case OP_RTI:
            stats.computed_transfers++;
            fprintf(out, "    P = machine_memory[0x100 + uint8_t(S + 1)] | 0x30;\n");
            fprintf(out, "    NZ = status_nz(P);\n    FC = P & FLAG_C;\n");
            fprintf(out, "    uint8_t lo = machine_memory[0x100 + uint8_t(S + 2)];\n");
            fprintf(out, "    uint8_t hi = machine_memory[0x100 + uint8_t(S + 3)];\n");
            fprintf(out, "    S += 3;\n    PC = lo | hi << 8;\n");
            fprintf(out, "    R -= 6;\n    goto dispatch;\n");
            return;
        default:
            fprintf(stderr, "rom_translator: %s is no translated control transfer\n",
                    info.mnemonic);
            exit(1);
    }
}

// Writes the block of the entry at a: its disassembly, label, operation and continuation.
void emit_block(FILE* out, uint16_t a, uint32_t layout_next)
{
    uint8_t op = rom_byte(a);
    uint8_t op1 = rom_byte(a + 1u);
    uint8_t op2 = rom_byte(a + 2u);
    uint16_t word = static_cast<uint16_t>(op1 | op2 << 8);
    const opcode_info& info = opcode_table[op];
    static_successors next = successors_of(a, op, op1, op2);
    char text[64];
    disassemble(text, sizeof text, a, op, op1, op2);
    if (!opcode_seen[op]) {
        opcode_seen[op] = 1;
        stats.opcodes_used++;
    }
    fprintf(out, "/* %04X  %s */\n", a, text);
    // The block's budget test is made by every way in: the dispatch and the
    // blocks that continue here.
    fprintf(out, "L%04X:\n", a);
    fprintf(out, "{\n");
    if (info.flow != FLOW_NEXT) {
        emit_transfer(out, info, a, word, next, layout_next);
        fprintf(out, "}\n");
        return;
    }
    switch (info.access) {
        case ACCESS_READ:
            emit_read_op(out, info.operation, info.mode, op1, word);
            break;
        case ACCESS_WRITE:
            emit_write_op(out, info.operation, info.mode, op1, word);
            break;
        case ACCESS_MODIFY:
            emit_modify_op(out, info.operation, info.mode, op1, word);
            break;
        case ACCESS_NONE: {
            const char* implied = implied_statements(info.operation);
            if (!implied) {
                fprintf(stderr, "rom_translator: %04X: %s has no translation\n", a, text);
                exit(1);
            }
            fprintf(out, "    %s\n", implied);
            break;
        }
    }
    emit_continue(out, next.next, layout_next, "    ", info.base_cycles);
    fprintf(out, "}\n");
}
