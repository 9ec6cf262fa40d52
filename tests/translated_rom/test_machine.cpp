// Helpers of the translated-ROM tests: image loading, the boot, and whole-state
// snapshots with a readable description of their first difference.
#include "test_machine.h"
#include <cstdio>
#include <cstring>
#include "machine_interface.h"
#include "machine_core/interpreter.h"
#include "translated_rom/rom_digest.h"

// Reads a 32,768-byte ROM image.
bool read_rom_image(const char* path, uint8_t* rom)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        return false;
    }
    size_t n = fread(rom, 1, ROM_IMAGE_BYTES, f);
    // One more byte is asked for so that a longer file is rejected too: a file of 32,769 bytes
    // fills rom completely, but extra then holds its last byte instead of EOF. A short file also
    // returns false, with its bytes already in rom.
    int extra = fgetc(f);
    fclose(f);
    return n == ROM_IMAGE_BYTES && extra == EOF;
}

// Boots the machine on the image as the relay does, without a module.
void boot_machine(const uint8_t* rom)
{
    // Clearing comes first because the ROM copy, and the module area that the next calls fill, lie
    // in this same array. Power-on follows the copy since a 65C02 reset takes its start address
    // from the vector at 0xFFFC, inside the image.
    memset(machine_memory, 0, sizeof machine_memory);
    memcpy(machine_memory + ROM_BASE, rom, ROM_IMAGE_BYTES);
    load_module_image(nullptr);
    machine_power_on();
    interp_passages = 0;
    interp_instructions = 0;
}

// Copies the whole machine state into s.
void take_snapshot(machine_snapshot* s)
{
    s->cpu = cpu_state;
    memcpy(s->memory, machine_memory, sizeof s->memory);
    s->row_select = row_select;
    s->control_latch = control_latch;
    memcpy(s->key_matrix, key_matrix, sizeof s->key_matrix);
    memcpy(s->sensor_board, sensor_board, sizeof s->sensor_board);
    s->next_nmi_cycle = next_nmi_cycle;
    s->interp_passages = interp_passages;
    s->interp_instructions = interp_instructions;
}

// Puts the machine back into the state s.
void restore_snapshot(const machine_snapshot* s)
{
    // Memory is copied straight into the array, not written through the bus, so the latches,
    // inputs and NMI schedule have to be put back one by one. Two paths can thus take turns on the
    // one set of machine globals.
    cpu_state = s->cpu;
    memcpy(machine_memory, s->memory, sizeof s->memory);
    row_select = s->row_select;
    control_latch = s->control_latch;
    memcpy(key_matrix, s->key_matrix, sizeof s->key_matrix);
    memcpy(sensor_board, s->sensor_board, sizeof s->sensor_board);
    next_nmi_cycle = s->next_nmi_cycle;
    interp_passages = s->interp_passages;
    interp_instructions = s->interp_instructions;
}

// Describes the first difference of two states, empty when there is none.
std::string compare_snapshots(const machine_snapshot& a, const machine_snapshot& b,
                              bool with_counters)
{
    char text[200];
    const cpu_record& x = a.cpu;
    const cpu_record& y = b.cpu;
    // Registers are compared first, so a state that differs in both registers and memory is
    // described by its registers. Each pair in the text reads a/b.
    if (x.a != y.a || x.x != y.x || x.y != y.y || x.s != y.s || x.p != y.p || x.pc != y.pc ||
        x.cycles != y.cycles) {
        snprintf(text, sizeof text,
                 "cpu a=%02X/%02X x=%02X/%02X y=%02X/%02X s=%02X/%02X p=%02X/%02X "
                 "pc=%04X/%04X cycles=%llu/%llu",
                 x.a, y.a, x.x, y.x, x.y, y.y, x.s, y.s, x.p, y.p, x.pc, y.pc,
                 static_cast<unsigned long long>(x.cycles),
                 static_cast<unsigned long long>(y.cycles));
        return text;
    }
    for (uint32_t i = 0; i < MEMORY_BYTES; i++) {
        if (a.memory[i] != b.memory[i]) {
            snprintf(text, sizeof text, "memory[%04X] = %02X/%02X", i, a.memory[i], b.memory[i]);
            return text;
        }
    }
    // Differing keys or sensors also end here, though the text shows only the two latches, which
    // may then be equal.
    if (a.row_select != b.row_select || a.control_latch != b.control_latch ||
        memcmp(a.key_matrix, b.key_matrix, 2) || memcmp(a.sensor_board, b.sensor_board, 8)) {
        snprintf(text, sizeof text, "devices row_select=%02X/%02X control_latch=%02X/%02X",
                 a.row_select, b.row_select, a.control_latch, b.control_latch);
        return text;
    }
    if (a.next_nmi_cycle != b.next_nmi_cycle) {
        snprintf(text, sizeof text, "next_nmi_cycle %llu/%llu",
                 static_cast<unsigned long long>(a.next_nmi_cycle),
                 static_cast<unsigned long long>(b.next_nmi_cycle));
        return text;
    }
    // The counters depend on which addresses a path has translated, so two paths can differ here
    // while their machines agree.
    if (with_counters && (a.interp_passages != b.interp_passages ||
                          a.interp_instructions != b.interp_instructions)) {
        snprintf(text, sizeof text, "counters passages %llu/%llu instructions %llu/%llu",
                 static_cast<unsigned long long>(a.interp_passages),
                 static_cast<unsigned long long>(b.interp_passages),
                 static_cast<unsigned long long>(a.interp_instructions),
                 static_cast<unsigned long long>(b.interp_instructions));
        return text;
    }
    return "";
}

// Runs the model to the deadline, counting passages and interpreted instructions.
void model_run(uint64_t deadline, int (*is_translated)(uint16_t), model_counts* counts)
{
    // A run that starts without an entry counts a passage even if the deadline is already reached
    // and the loop never turns.
    bool native = is_translated(cpu_state.pc);
    if (!native) {
        counts->passages++;
    }
    // With the deadline and an NMI both at 0x2000, the run returns with the NMI still pending; the
    // next run takes it first.
    while (cpu_state.cycles < deadline) {
        if (cpu_state.cycles >= next_nmi_cycle) {
            // Adding the period to the due time, not to the current count, keeps a late NMI from
            // shifting the schedule: one due at 0x2000 and taken at 0x2003 is still followed by
            // 0x4000.
            next_nmi_cycle += NMI_PERIOD;
            cpu_nmi();
        } else {
            interpret_one();
            // Here native still describes the address the instruction started at, so a jump from
            // RAM into translated ROM counts as interpreted.
            if (!native) {
                counts->instructions++;
            }
        }
        bool entry = is_translated(cpu_state.pc);
        // Only a step from translated to untranslated code opens a passage, an NMI entry included.
        // NOP and JMP $8005 run from 0x0300 make one passage and two instructions if 0x8005 has an
        // entry.
        if (native && !entry) {
            counts->passages++;
        }
        native = entry;
    }
}
