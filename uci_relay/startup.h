// Start-up of the relay: the executable's directory, the image paths, the speed
// factor and the journal path from the ORVA_ environment variables or their
// defaults, unbuffered output, the crash report and the reader thread.
#pragma once

constexpr int EXE_DIR_BYTES = 1024;
// The slowest speed factor taken: one 20 ms slice of machine time then lasts 2 s.
constexpr double VITESSE_MINIMUM = 0.01;

// Directory of the running executable, "/" separators, no trailing separator.
extern char exe_dir[EXE_DIR_BYTES];

// Returns the speed factor of a Vitesse value: 0 (maximum) or a positive multiple.
double parse_vitesse(const char* text);

// Cuts an executable's path to its directory in exe_dir ("." without any separator).
void set_exe_dir(const char* executable_path);

// Fills the paths from the environment and exe_dir, and the journal path with its "%p".
void configure_from_environment();

// Runs the whole start-up up to the start of the reader thread.
void relay_startup(const char* argument0);
