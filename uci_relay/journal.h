// The relay's two ways of writing a line: the journal (one time-stamped line per
// call, appended to the process's journal file) and the UCI output (one line to
// the interface on standard output, echoed into the journal).
#pragma once

constexpr int PATH_BYTES = 1100;
constexpr int UCI_LINE_BYTES = 2048;

// Full path of the journal file; empty switches the journal off. Filled at start-up.
extern char journal_path[PATH_BYTES];

// Appends "hh:mm:ss " and the formatted text as one line to the journal file.
void journal_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends one formatted line (at most 2,047 characters) to standard output and journals it.
void uci_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
