// The beginning of the relay's main: configuration from the environment, the
// journal path, unbuffered standard output, the crash report and the reader
// thread. Nothing is booted, read or journaled here.
#include "startup.h"
#include "journal.h"
#include "relay_state.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

char exe_dir[EXE_DIR_BYTES];

// Reads "max" and its spellings as 0, else an optional "x" and a positive decimal.
double parse_vitesse(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return 0.0;
    static const char* const maximum_words[] = {"max", "maximum", "Maximum", "Max", "MAX"};
    for (const char* word : maximum_words)
        if (strcmp(text, word) == 0)
            return 0.0;
    if (text[0] == 'x' || text[0] == 'X')
        text++;
    double value = atof(text);
    // The comparison also turns a NaN into 0.
    if (!(value > 0.0))
        return 0.0;
    // A tiny factor would make one 20 ms slice sleep for ages and never see a stop.
    if (value < VITESSE_MINIMUM)
        return VITESSE_MINIMUM;
    return value;
}

// Turns "\" into "/" and cuts at the last "/".
void set_exe_dir(const char* executable_path)
{
    snprintf(exe_dir, sizeof exe_dir, "%s", executable_path);
    for (char* c = exe_dir; *c; c++)
        if (*c == '\\')
            *c = '/';
    char* last = strrchr(exe_dir, '/');
    if (last != nullptr)
        *last = 0;
    else
        snprintf(exe_dir, sizeof exe_dir, ".");
}

// Copies an environment value into a path field, cut at 1,099 characters.
static void copy_path(char* out, const char* value)
{
    snprintf(out, PATH_BYTES, "%s", value);
}

// Applies the table of the four ORVA_ variables, then replaces the first "%p".
void configure_from_environment()
{
    const char* value = getenv("ORVA_ROM");
    if (value != nullptr)
        copy_path(machine_context.rom_path, value);
    else
        snprintf(machine_context.rom_path, PATH_BYTES, "%s/quillonrx.bin", exe_dir);
    value = getenv("ORVA_MODULE");
    if (value != nullptr)
        copy_path(machine_context.module_path, value);
    else
        snprintf(machine_context.module_path, PATH_BYTES, "%s/kt770.bin", exe_dir);
    value = getenv("ORVA_VITESSE");
    if (value != nullptr)
        machine_context.vitesse = parse_vitesse(value);

    char pattern[PATH_BYTES];
    value = getenv("ORVA_JOURNAL");
    if (value != nullptr) {
        copy_path(pattern, value);
    } else {
        char directory[PATH_BYTES];
        snprintf(directory, sizeof directory, "%s/journaux", exe_dir);
        make_directory(directory);
        snprintf(pattern, sizeof pattern, "%s/journaux/journal_%%p.txt", exe_dir);
    }
    // Only the first "%p" becomes the process id; a later one stays in the name.
    char* mark = strstr(pattern, "%p");
    if (mark != nullptr) {
        *mark = 0;
        // A path cut at 1,099 characters is used as it is.
        if (snprintf(journal_path, PATH_BYTES, "%s%d%s", pattern, process_id(), mark + 2) >=
            PATH_BYTES)
            journal_path[PATH_BYTES - 1] = 0;
    } else {
        snprintf(journal_path, PATH_BYTES, "%s", pattern);
    }
}

// Configures the process and starts the reader; the journal path is complete first.
void relay_startup(const char* argument0)
{
    char executable[EXE_DIR_BYTES];
    find_executable_path(executable, sizeof executable, argument0);
    set_exe_dir(executable);
    configure_from_environment();
    setvbuf(stdout, nullptr, _IONBF, 0);
    install_crash_report();
    ring_primitives_init();
    start_reader_thread();
}
