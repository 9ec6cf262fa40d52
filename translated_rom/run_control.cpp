// The run-control state of machine_run_until that outlives a run: the fixed NMI
// schedule and the two counters of the interpreted path. The generated code of
// machine_run_until uses them; the boot sets next_nmi_cycle.
#include "translated_rom/run_loop.h"

uint64_t next_nmi_cycle = NMI_PERIOD;
uint64_t interp_passages = 0;
uint64_t interp_instructions = 0;
