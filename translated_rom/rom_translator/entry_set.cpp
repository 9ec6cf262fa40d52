// The entry set of the translation: reads the entry list and the linker's label
// file, then closes the roots (vector targets, listed addresses, code labels and
// jump-table targets) over every static successor inside the ROM.
#include "translated_rom/rom_translator/translator.h"
#include "machine_core/opcode_table.h"
#include "translated_rom/run_loop.h"
#include <cstdlib>
#include <cstring>

uint8_t entry_set[65536];
uint32_t entry_count = 0;
uint16_t listed_roots[ENTRY_LIST_MAX];
uint32_t listed_root_count = 0;

// Each listed root and each label address is kept once, in the order first
// read, so neither list can overflow: 65,536 addresses exist.
static uint8_t root_listed[65536];
static uint16_t label_addresses[65536];
static uint32_t label_count = 0;
static uint8_t label_seen[65536];
static uint8_t label_is_data[65536];
static uint16_t work_list[65536 * 2];
static uint32_t work_count = 0;

// Parses a hex address written as 0x8013, $8013 or 8013; returns -1 when it is not one.
static long parse_address(const char* text)
{
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    if (text[0] == '$') {
        text++;
    } else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
    }
    char* end = nullptr;
    long value = strtol(text, &end, 16);
    if (end == text || value < 0 || value > 0xFFFF) {
        return -1;
    }
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') {
        end++;
    }
    return *end == '\0' ? value : -1;
}

// Reads the entry list file into listed_roots; returns 0 on a missing file or a bad line.
int read_entry_list(const char* path)
{
    FILE* f = fopen(path, "r");
    if (!f) {
        return 0;
    }
    char line[256];
    int ok = 1;
    while (fgets(line, sizeof line, f)) {
        char* hash = strchr(line, '#');
        if (hash) {
            *hash = '\0';
        }
        char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            p++;
        }
        if (*p == '\0') {
            continue;
        }
        long a = parse_address(p);
        if (a < 0) {
            fprintf(stderr, "rom_translator: %s: not an address: %s", path, line);
            ok = 0;
            break;
        }
        if (!root_listed[a]) {
            root_listed[a] = 1;
            listed_roots[listed_root_count++] = static_cast<uint16_t>(a);
        }
    }
    fclose(f);
    return ok;
}

// Keeps the ROM addresses of an ld65 -Ln label file as candidate roots.
int read_label_file(const char* path)
{
    FILE* f = fopen(path, "r");
    if (!f) {
        return 0;
    }
    char line[512];
    while (fgets(line, sizeof line, f)) {
        // "al 00C000 .name": only ROM addresses below the interpreted top count;
        // the linker's own symbols (__NAME__) are sizes and offsets, not code.
        unsigned long value = 0;
        char name[400];
        if (sscanf(line, "al %lx .%399s", &value, name) != 2) {
            continue;
        }
        if (value < ROM_ENTRY_FIRST || value >= ROM_INTERPRETED_FROM || name[0] == '_') {
            continue;
        }
        if (!label_seen[value]) {
            label_seen[value] = 1;
            label_addresses[label_count++] = static_cast<uint16_t>(value);
        }
    }
    fclose(f);
    return 1;
}

// Queues an address for the closure when it can hold a block; returns 1 when
// queued. A full work list stops the translation: a dropped root would leave
// code interpreted without a word.
static int push_work(uint32_t address)
{
    if (address < ROM_ENTRY_FIRST || address >= ROM_INTERPRETED_FROM || entry_set[address]) {
        return 0;
    }
    if (work_count == sizeof work_list / sizeof work_list[0]) {
        fprintf(stderr,
                "rom_translator: %s: the work list of the entry set is full (%u addresses) "
                "at 0x%04X; the translation stops\n",
                rom_image_name, work_count, address);
        exit(1);
    }
    work_list[work_count++] = static_cast<uint16_t>(address);
    return 1;
}

// Closes the work list over static successors: the next address, branch targets
// and constant JMP, BRA and JSR targets; computed transfers add nothing.
static void close_work_list()
{
    while (work_count > 0) {
        uint16_t a = work_list[--work_count];
        uint8_t op = rom_byte(a);
        if (entry_set[a] || !opcode_table[op].translatable) {
            continue;
        }
        entry_set[a] = 1;
        entry_count++;
        static_successors next = successors_of(a, op, rom_byte(a + 1u), rom_byte(a + 2u));
        if (next.has_target) {
            push_work(next.target);
        }
        if (next.has_next) {
            push_work(next.next);
        }
    }
}

// Marks the labels that translated code uses as data operands, and queues the
// words of jump tables (JMP (abs,X) bases, JMP (abs) pointers in the ROM).
// Returns the number of table words queued.
static uint32_t scan_operands()
{
    uint32_t queued = 0;
    for (uint32_t a = ROM_ENTRY_FIRST; a < ROM_INTERPRETED_FROM; a++) {
        if (!entry_set[a]) {
            continue;
        }
        const opcode_info& info = opcode_table[rom_byte(a)];
        address_mode mode = info.mode;
        uint16_t word = static_cast<uint16_t>(rom_byte(a + 1) | (rom_byte(a + 2) << 8));
        bool absolute = mode == MODE_ABS || mode == MODE_ABS_X || mode == MODE_ABS_Y ||
                        mode == MODE_ABS_IND || mode == MODE_ABS_X_IND;
        // The word of every absolute operand but a constant JMP or JSR target is data
        // (a jump table's base or pointer included).
        if (absolute && info.flow != FLOW_JUMP && info.flow != FLOW_CALL) {
            label_is_data[word] = 1;
        }
        if (mode == MODE_ABS_IND && word >= ROM_ENTRY_FIRST && word < 0xFFFF) {
            uint16_t target = static_cast<uint16_t>(rom_byte(word) | (rom_byte(word + 1) << 8));
            queued += push_work(target);
        }
        if (mode == MODE_ABS_X_IND && word >= ROM_ENTRY_FIRST) {
            // The table runs up to the next label after its base, at most 128 words.
            uint32_t end = word + 256;
            for (uint32_t i = 0; i < label_count; i++) {
                if (label_addresses[i] > word && label_addresses[i] < end) {
                    end = label_addresses[i];
                }
            }
            for (uint32_t t = word; t + 1 < end && t + 1 < 0xFFFA; t += 2) {
                uint16_t target = static_cast<uint16_t>(rom_byte(t) | (rom_byte(t + 1) << 8));
                queued += push_work(target);
            }
        }
    }
    return queued;
}

// Builds the entry set from the vector targets, the listed roots and the code labels.
void build_entry_set(bool empty)
{
    memset(entry_set, 0, sizeof entry_set);
    entry_count = 0;
    if (empty) {
        return;
    }
    // The targets of the NMI, reset and BRK vectors, then the listed roots.
    for (uint32_t v = 0xFFFA; v < 0x10000; v += 2) {
        push_work(rom_byte(v) | (rom_byte(v + 1) << 8));
    }
    for (uint32_t i = 0; i < listed_root_count; i++) {
        push_work(listed_roots[i]);
    }
    close_work_list();
    // Labels join as roots unless translated code uses them as data; table words
    // found by new code can reveal more routines, so repeat until nothing grows.
    for (;;) {
        uint32_t before = entry_count;
        stats.table_roots += scan_operands();
        close_work_list();
        for (uint32_t i = 0; i < label_count; i++) {
            uint16_t a = label_addresses[i];
            if (!label_is_data[a] && !entry_set[a]) {
                push_work(a);
                close_work_list();
                if (entry_set[a]) {
                    stats.label_roots++;
                }
            }
        }
        if (entry_count == before) {
            break;
        }
    }
}
