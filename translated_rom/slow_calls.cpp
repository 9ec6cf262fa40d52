// The wrappers through which translated blocks make their rare calls: the I/O
// window of the bus and decimal ADC/SBC. On x86-64 they preserve every register
// (see translation_runtime.h); elsewhere they are plain calls.
#include "translated_rom/translation_runtime.h"

// Reads the I/O window through the bus.
PRESERVES_REGISTERS uint8_t io_read(uint16_t address)
{
    return bus_read(address);
}

// Writes the I/O window through the bus.
PRESERVES_REGISTERS void io_write(uint16_t address, uint8_t value)
{
    bus_write(address, value);
}

// Calls adc_op.
PRESERVES_REGISTERS int adc_call(uint8_t* a, uint8_t* p, unsigned operand)
{
    return adc_op(a, p, operand);
}

// Calls sbc_op.
PRESERVES_REGISTERS int sbc_call(uint8_t* a, uint8_t* p, unsigned operand)
{
    return sbc_op(a, p, operand);
}
