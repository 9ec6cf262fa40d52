// The machine's key tables and its power-on: the two images into the memory
// image, the devices and the CPU reset, the NMI schedule started. The relay's
// boot, the test drivers and the benchmarks all turn the machine on here.
#include "machine_interface.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/rom_digest.h"
#include "translated_rom/run_loop.h"

#include <cstdio>
#include <cstring>

const int32_t coordinate_keys[10] = {
    KEY_WHITE,        KEY_COORDINATE_1, KEY_COORDINATE_2, KEY_COORDINATE_3, KEY_COORDINATE_4,
    KEY_COORDINATE_5, KEY_COORDINATE_6, KEY_COORDINATE_7, KEY_COORDINATE_8, KEY_BLACK};
const int32_t promotion_keys[6] = {
    0, 0, KEY_COORDINATE_2, KEY_COORDINATE_3, KEY_COORDINATE_4, KEY_COORDINATE_5};

// Zeroes the memory image and reads the ROM's bytes to ROM_BASE.
int load_rom_image(FILE* file)
{
    if (file == nullptr)
        return 0;
    memset(machine_memory, 0, MEMORY_BYTES);
    size_t n = fread(machine_memory + ROM_BASE, 1, ROM_IMAGE_BYTES, file);
    fclose(file);
    return n == ROM_IMAGE_BYTES;
}

// Fills the module area with 0xFF and reads the module over it when it is whole.
int load_module_image(FILE* file)
{
    memset(machine_memory + MODULE_BASE, 0xFF, MODULE_IMAGE_BYTES);
    if (file == nullptr)
        return 0;
    size_t n = fread(machine_memory + MODULE_BASE, 1, MODULE_IMAGE_BYTES, file);
    fclose(file);
    if (n == MODULE_IMAGE_BYTES)
        return 1;
    memset(machine_memory + MODULE_BASE, 0xFF, MODULE_IMAGE_BYTES);
    return 0;
}

// Resets the devices and the CPU and schedules the first NMI.
void machine_power_on()
{
    bus_reset_devices();
    memset(&cpu_state, 0, sizeof cpu_state);
    cpu_reset();
    cpu_state.cycles = 8;
    next_nmi_cycle = NMI_PERIOD;
}
