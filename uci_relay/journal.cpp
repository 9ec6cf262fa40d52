// The journal file and the UCI output. The journal is opened, written and closed
// for every line, so that a process ending through _exit or a crash loses
// nothing; a missing or unwritable journal is silently skipped.
#include "journal.h"
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>

char journal_path[PATH_BYTES];

// Appends one stamped line; does nothing when the path is empty or cannot be opened.
void journal_printf(const char* format, ...)
{
    if (journal_path[0] == 0)
        return;
    FILE* file = fopen(journal_path, "a");
    if (file == nullptr)
        return;
    int hour, minute, second;
    local_time_of_day(&hour, &minute, &second);
    fprintf(file, "%02d:%02d:%02d ", hour, minute, second);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(file, format, arguments);
    va_end(arguments);
    fputc('\n', file);
    fclose(file);
}

// Formats into a 2,048-byte buffer, writes it with a newline, flushes, journals "> %s".
void uci_printf(const char* format, ...)
{
    char line[UCI_LINE_BYTES];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    // The text goes in as an argument: a percent sign in it is copied, not interpreted.
    journal_printf("> %s", line);
}
