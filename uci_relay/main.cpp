// The relay's entry point: the start-up and the command loop run on a thread of
// their own with a large stack; the process ends with status 0 after "quit" or
// the end of input.
#include "command_loop.h"
#include "startup.h"
#include "platform/platform.h"

// Configures the process, starts the reader and runs the command loop.
static int relay_main(int argc, char** argv)
{
    relay_startup(argc > 0 ? argv[0] : nullptr);
    return run_command_loop();
}

// Hands the work to a thread with the large stack.
int main(int argc, char** argv)
{
    return run_with_large_stack(relay_main, argc, argv);
}
