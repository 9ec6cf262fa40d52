// random_rom_maker: writes a random ROM image for the differential tests of the
// translation, with its entry list. The image holds a random instruction
// stream: every opcode, every addressing mode, constant addresses in RAM, the
// I/O window, the module and the ROM, indexed bases that cross area borders or
// wrap at 0xFFFF, branches and jumps inside and outside the ROM, decimal mode.
// Same seed, same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "opcode_table.h"

namespace {

uint8_t image[32768];
uint32_t starts[32768];
uint32_t start_count = 0;
uint64_t rng_state;

// Returns the next pseudo-random 32-bit value (xorshift64*).
uint32_t next_random()
{
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return static_cast<uint32_t>((rng_state * 2685821657736338717ull) >> 32);
}

// Returns a value in 0..n-1.
uint32_t below(uint32_t n)
{
    return next_random() % n;
}

// Stores a byte of the image at its ROM address.
void put(uint32_t address, uint8_t value)
{
    image[address - 0x8000] = value;
}

// Returns a data address in one of the machine's areas, chosen at random.
uint16_t data_address()
{
    static const uint16_t io[] = {0x2000, 0x2400, 0x2800, 0x2C00, 0x2C05, 0x2C0D, 0x2FFD,
                                  0x3000, 0x3001, 0x33FF, 0x3400, 0x3407, 0x3403, 0x3800};
    switch (below(10)) {
        case 0:
        case 1:
        case 2:
            return static_cast<uint16_t>(below(0x2000));
        case 3:
        case 4:
            return static_cast<uint16_t>(0x0200 + below(0x200));
        case 5:
            return io[below(sizeof io / sizeof io[0])];
        case 6:
            return static_cast<uint16_t>(0x4000 + below(0x4000));
        default:
            return static_cast<uint16_t>(0x8000 + below(0x8000));
    }
}

// Returns the base of an indexed mode: often one whose 256 reachable addresses
// cross from RAM into the I/O window, from I/O into the module, or wrap at 0xFFFF.
uint16_t indexed_base()
{
    switch (below(6)) {
        case 0:
            return static_cast<uint16_t>(0x1F00 + below(0x100));
        case 1:
            return static_cast<uint16_t>(0x3F00 + below(0x100));
        case 2:
            return static_cast<uint16_t>(0xFF00 + below(0x100));
        default:
            return data_address();
    }
}

// Returns a constant control target: mostly an instruction start of the stream.
uint16_t control_target()
{
    uint32_t r = below(20);
    if (r < 16 && start_count > 0) {
        return static_cast<uint16_t>(starts[below(start_count)]);
    }
    if (r < 18) {
        static const uint16_t outside[] = {0x0300, 0x03D0, 0x4000, 0x6EA5, 0xFFD0, 0xFFE0};
        return outside[below(sizeof outside / sizeof outside[0])];
    }
    return static_cast<uint16_t>(0x8000 + below(0x8000));
}

// Picks an opcode: mostly translatable ones, sometimes the bit instructions and
// the undefined opcodes, rarely BRK; SED and CLD often so that decimal mode occurs.
uint8_t pick_opcode()
{
    for (;;) {
        uint8_t op = static_cast<uint8_t>(below(256));
        bool other = !opcode_table[op].translatable;
        if (opcode_table[op].operation == OP_BRK && below(8) != 0) {
            continue;
        }
        if (other && below(6) != 0) {
            continue;
        }
        if (below(30) == 0) {
            return below(2) ? 0xF8 : 0xD8; // SED, CLD
        }
        return op;
    }
}

uint32_t patch_sites[32768];
uint32_t patch_count = 0;

// Writes one random instruction at address a, not past limit; returns its length.
int emit_instruction(uint32_t a, uint32_t limit)
{
    uint8_t op = pick_opcode();
    int n = opcode_table[op].length;
    if (a + n > limit) {
        op = 0xEA;
        n = 1;
    }
    put(a, op);
    uint16_t word = 0;
    switch (opcode_table[op].mode) {
        case MODE_IMPLIED:
            break;
        case MODE_RELATIVE:
        case MODE_ZP_RELATIVE: {
            // Mostly short offsets, so that loops and nearby targets occur.
            int offset = below(4) ? static_cast<int>(below(41)) - 20 : static_cast<int>(below(256));
            put(a + n - 1, static_cast<uint8_t>(offset));
            if (n == 3) {
                put(a + 1, static_cast<uint8_t>(below(256)));
            }
            break;
        }
        case MODE_ABS:
            if (opcode_table[op].flow == FLOW_JUMP || opcode_table[op].flow == FLOW_CALL) {
                patch_sites[patch_count++] = a + 1;
            }
            word = data_address();
            break;
        case MODE_ABS_X:
        case MODE_ABS_Y:
            word = indexed_base();
            break;
        case MODE_ABS_IND:
        case MODE_ABS_X_IND:
            word = below(3) ? static_cast<uint16_t>(0x0200 + below(0x100)) : data_address();
            break;
        default:
            // Immediate and zero-page modes; pointers at 0xFF wrap to 0x0000.
            put(a + 1, static_cast<uint8_t>(below(16) == 0 ? 0xFF : below(256)));
            break;
    }
    if (n == 3 && opcode_table[op].mode != MODE_ZP_RELATIVE) {
        put(a + 1, static_cast<uint8_t>(word));
        put(a + 2, static_cast<uint8_t>(word >> 8));
    }
    return n;
}

// Writes a stretch of random instructions from first up to limit.
void emit_stream(uint32_t first, uint32_t limit)
{
    uint32_t a = first;
    while (a < limit) {
        starts[start_count++] = a;
        a += static_cast<uint32_t>(emit_instruction(a, limit));
    }
}

} // namespace

// Writes the image and its entry list for a seed and a code size.
int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: random_rom_maker <seed> <code bytes> <image.bin> <entries.txt>\n");
        return 2;
    }
    rng_state = 0x9E3779B97F4A7C15ull ^ strtoull(argv[1], nullptr, 10) * 0x100000001B3ull;
    uint32_t code_bytes = static_cast<uint32_t>(strtoul(argv[2], nullptr, 10));
    if (code_bytes < 64 || code_bytes > 0x7000) {
        fprintf(stderr, "random_rom_maker: code bytes must lie in 64..28672\n");
        return 2;
    }
    memset(image, 0xFF, sizeof image);
    emit_stream(0x8000, 0x8000 + code_bytes);
    emit_stream(0xFF80, 0xFFFA); // the top, into the always interpreted 0xFFD0-0xFFF9
    // JMP and JSR targets, once every instruction start is known.
    for (uint32_t i = 0; i < patch_count; i++) {
        uint16_t target = control_target();
        put(patch_sites[i], static_cast<uint8_t>(target));
        put(patch_sites[i] + 1, static_cast<uint8_t>(target >> 8));
    }
    // Vectors: NMI, reset and BRK point at instruction starts of the stream.
    for (uint32_t v = 0xFFFA; v < 0x10000; v += 2) {
        uint32_t target = starts[below(start_count / 2)];
        put(v, static_cast<uint8_t>(target));
        put(v + 1, static_cast<uint8_t>(target >> 8));
    }
    FILE* f = fopen(argv[3], "wb");
    if (!f || fwrite(image, 1, sizeof image, f) != sizeof image || fclose(f) != 0) {
        fprintf(stderr, "random_rom_maker: cannot write %s\n", argv[3]);
        return 1;
    }
    FILE* e = fopen(argv[4], "w");
    if (!e) {
        fprintf(stderr, "random_rom_maker: cannot write %s\n", argv[4]);
        return 1;
    }
    fprintf(e, "# Entry roots of the random image: instruction starts and a few addresses\n"
               "# inside instructions, which decode on their own.\n");
    for (uint32_t i = 0; i < start_count; i++) {
        if (below(4) == 0) {
            fprintf(e, "0x%04X\n", starts[i]);
        }
        if (below(40) == 0) {
            fprintf(e, "$%04X\n", starts[i] + 1);
        }
    }
    return fclose(e) == 0 ? 0 : 1;
}
