// The permanent-brain loop: while the command loop waits for the next command
// after the machine's own move, the machine goes on thinking on the opponent's
// time in slices, with info lines while a go ponder is pending.
#pragma once

constexpr double PONDER_IDLE_LIMIT = 600.0;

// Runs the machine until a line is queued and leaves with it in command_line.
void permanent_brain_loop();
