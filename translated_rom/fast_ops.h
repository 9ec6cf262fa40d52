// ADC, SBC and the run-time-address memory routines that translated code calls.
// They give exactly the interpreter's results; adc_op and sbc_op return the
// decimal-mode cycle instead of adding it to extra_cycles.
#pragma once
#include <cstdint>

int adc_op(uint8_t* a, uint8_t* p, unsigned operand);
int sbc_op(uint8_t* a, uint8_t* p, unsigned operand);
uint8_t bus_read_fast(uint16_t address);
void bus_write_fast(uint16_t address, uint8_t value);
