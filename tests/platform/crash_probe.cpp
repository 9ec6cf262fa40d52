// A test program, not delivered: it installs the relay's crash report exactly as
// start-up does, then crashes on purpose in the way its first argument names, so
// that a test can read the one journal line that the crash report leaves.
// Usage: platform_crash_probe ecriture|lecture|division <journal file>
#include "journal.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Opaque to the compiler: the faults below are real memory accesses and a real
// division, not code that the optimiser may remove or replace with a trap.
static volatile uintptr_t fault_address = 0;
static volatile int divisor = 0;

// Journals a line, installs the crash report and raises the fault named by argv[1].
int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: platform_crash_probe ecriture|lecture|division <journal>\n");
        return 2;
    }
    snprintf(journal_path, PATH_BYTES, "%s", argv[2]);
    install_crash_report();
    journal_printf("sonde : %s", argv[1]);
    if (strcmp(argv[1], "ecriture") == 0) {
        *(volatile int*)fault_address = 1;
    } else if (strcmp(argv[1], "lecture") == 0) {
        fault_address = 16;
        printf("%d\n", *(volatile int*)fault_address);
    } else if (strcmp(argv[1], "division") == 0) {
        printf("%d\n", 7 / divisor);
    } else {
        fprintf(stderr, "platform_crash_probe: unknown fault %s\n", argv[1]);
        return 2;
    }
    journal_printf("sonde : pas de plantage");
    return 1;
}
