// The machine's memory image and its I/O devices: the window decoding behind
// bus_read and bus_write for 0x2000-0x3FFF (display, LEDs, row select, key
// lines, sensor rows, control latch) and the power-on state of the registers.
#include "bus.h"

#include <cstring>

uint8_t machine_memory[MEMORY_BYTES];

uint8_t row_select = 0xFF;
uint8_t control_latch = 0;
uint8_t key_matrix[2] = {0, 0};
uint8_t sensor_board[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// The eight 1 KB windows of 0x2000-0x3FFF, selected by address bits 10-12.
enum io_window : unsigned {
    WINDOW_DISPLAY = 0,    // 0x2000
    WINDOW_LEDS = 1,       // 0x2400
    WINDOW_ROW_SELECT = 2, // 0x2800
    WINDOW_KEY_LINES = 3,  // 0x2C00
    WINDOW_SENSORS = 4,    // 0x3000
    WINDOW_LATCH = 5,      // 0x3400
};

// Returns the window number of an I/O address.
static unsigned window_of(uint16_t address)
{
    return (address >> 10) & 7;
}

// Returns the value of the sensor rows: active low, the AND over every row that
// row_select selects (bit i = 0), 0xFF when none is selected.
static uint8_t read_sensor_rows()
{
    uint8_t value = 0xFF;
    for (int row = 0; row < 8; ++row) {
        if (((row_select >> row) & 1) == 0)
            value &= static_cast<uint8_t>(~sensor_board[row]);
    }
    return value;
}

// Returns the byte a device shows in the I/O window: the key line shows bit 7
// low while its key is held; the write-only registers and the rest read 0xFF.
uint8_t bus_read_io(uint16_t address)
{
    switch (window_of(address)) {
        case WINDOW_KEY_LINES: {
            // Bit 7 of the latch picks the key byte, the low address bits the key.
            unsigned held = (key_matrix[control_latch >> 7] >> (address & 7)) & 1;
            return held ? 0x7F : 0xFF;
        }
        case WINDOW_SENSORS:
            return read_sensor_rows();
        default:
            return 0xFF;
    }
}

// Stores a machine write into row_select or one bit of control_latch; display,
// LED and input-window writes change nothing that is read back.
void bus_write_io(uint16_t address, uint8_t value)
{
    switch (window_of(address)) {
        case WINDOW_ROW_SELECT:
            row_select = value;
            break;
        case WINDOW_LATCH: {
            // One latch per address: bit (address & 7) takes data bit 7.
            unsigned bit = address & 7;
            control_latch =
                static_cast<uint8_t>((control_latch & ~(1u << bit)) | ((value >> 7) << bit));
            break;
        }
        default:
            break;
    }
}

// Puts the devices in their power-on state: row_select 0xFF, the rest 0.
void bus_reset_devices()
{
    row_select = 0xFF;
    control_latch = 0;
    std::memset(key_matrix, 0, sizeof key_matrix);
    std::memset(sensor_board, 0, sizeof sensor_board);
}
