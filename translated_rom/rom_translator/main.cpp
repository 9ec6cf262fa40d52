// rom_translator: the build-time program that compiles the machine's ROM image
// into the C++ source of machine_run_until, its dispatch table, entry bitmap and
// constants. Run by the build whenever the image, entry list or labels change.
#include "translated_rom/rom_translator/translator.h"
#include "translated_rom/rom_digest.h"
#include <cstring>

uint8_t rom_image[32768];
const char* rom_image_name = "";
translation_stats stats;

static char command_line[8192];

// Prints how the program is called.
static int usage()
{
    fprintf(stderr,
            "usage: rom_translator --rom <image.bin> --output <file.cpp> [--entries <list>]\n"
            "                      [--labels <ld65 -Ln file>] [--empty] [--namespace <name>]\n");
    return 2;
}

// Reads the 32,768-byte ROM image; returns 0 when the file is missing or has another size.
static int read_rom(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "rom_translator: cannot open the ROM image %s\n", path);
        return 0;
    }
    size_t n = fread(rom_image, 1, sizeof rom_image, f);
    int extra = fgetc(f);
    fclose(f);
    if (n != sizeof rom_image || extra != EOF) {
        fprintf(stderr, "rom_translator: %s is not a %u-byte ROM image\n", path, ROM_IMAGE_BYTES);
        return 0;
    }
    const char* slash = strrchr(path, '/');
    rom_image_name = slash ? slash + 1 : path;
    return 1;
}

// Joins the arguments into the regenerating command of the banner.
static void keep_command_line(int argc, char** argv)
{
    size_t used = 0;
    for (int i = 0; i < argc; i++) {
        int n = snprintf(command_line + used, sizeof command_line - used, "%s%s", i ? " " : "",
                         argv[i]);
        if (n < 0 || static_cast<size_t>(n) >= sizeof command_line - used) {
            break;
        }
        used += static_cast<size_t>(n);
    }
}

// Translates the ROM image named on the command line; returns 0 on success.
int main(int argc, char** argv)
{
    const char* rom = nullptr;
    const char* output = nullptr;
    const char* entries = nullptr;
    const char* labels = nullptr;
    const char* name_space = nullptr;
    bool empty = false;
    for (int i = 1; i < argc; i++) {
        bool has_value = i + 1 < argc;
        if (!strcmp(argv[i], "--rom") && has_value) {
            rom = argv[++i];
        } else if (!strcmp(argv[i], "--output") && has_value) {
            output = argv[++i];
        } else if (!strcmp(argv[i], "--entries") && has_value) {
            entries = argv[++i];
        } else if (!strcmp(argv[i], "--labels") && has_value) {
            labels = argv[++i];
        } else if (!strcmp(argv[i], "--namespace") && has_value) {
            name_space = argv[++i];
        } else if (!strcmp(argv[i], "--empty")) {
            empty = true;
        } else {
            return usage();
        }
    }
    if (!rom || !output) {
        return usage();
    }
    keep_command_line(argc, argv);
    if (!read_rom(rom)) {
        return 1;
    }
    if (entries && !read_entry_list(entries)) {
        fprintf(stderr, "rom_translator: cannot read the entry list %s\n", entries);
        return 1;
    }
    if (labels && !read_label_file(labels)) {
        fprintf(stderr, "rom_translator: cannot read the label file %s\n", labels);
        return 1;
    }
    build_entry_set(empty);
    find_return_points();
    FILE* out = fopen(output, "w");
    if (!out) {
        fprintf(stderr, "rom_translator: cannot write %s\n", output);
        return 1;
    }
    emit_translation(out, command_line, name_space);
    int failed = ferror(out);
    if (fclose(out) != 0 || failed) {
        fprintf(stderr, "rom_translator: write error on %s\n", output);
        remove(output);
        return 1;
    }
    printf("rom_translator: %s: %u entries (%u from labels, %u jump-table targets), "
           "%u hand-overs to %u addresses, %u computed transfers, %u calls out of the ROM, "
           "%u opcodes, %u RTS with known return points\n",
           rom_image_name, entry_count, stats.label_roots, stats.table_roots, stats.handovers,
           stats.handover_addresses, stats.computed_transfers, stats.calls_out_of_rom,
           stats.opcodes_used, stats.predicted_returns);
    return 0;
}
