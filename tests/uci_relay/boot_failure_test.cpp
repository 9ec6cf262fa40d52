// The boot's outcomes for every kind of image file, through the relay bound to the
// fake machine: its translation expects the digest of a fixed test pattern, and
// its machine runs no code, so a ROM that passes the digest fails the RAM checks.
#include "fake_machine.h"
#include "relay_process.h"
#include "translated_rom/rom_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts the relay as a separate process for each case, with ORVA_ROM and ORVA_MODULE naming the
// image files, sends it a few lines and closes its input. What it answers, its exit code and its
// journal are then compared with fixed texts. A bad ROM image stops the boot before the module is
// looked at, while a bad module only costs the book. The module message and the long start line
// belong to the first boot attempt, so a repeated command shows fewer lines than the first one.
const char* const RELAY = FAKE_RELAY_EXE;
const double WAIT = 10.0;

// A prefix: the tests append the path that the relay was given.
const char* const ROM_UNREADABLE = "info string ROM illisible : ";
const char* const ROM_DIFFERENT =
    "info string ROM differente de celle qui a ete traduite (quillonrx.bin attendu)";
// This text and the next one report the same event, here to the interface and below in the
// journal.
const char* const MODULE_MISSING_UCI =
    "info string module kt770.bin absent : Orva joue sans livre d'ouvertures";
const char* const MODULE_MISSING_JOURNAL =
    "module kt770.bin absent ou illisible : machine sans livre";
const char* const FIRST_BOOT_UNEXPECTED =
    "demarrage : ROM Quillon v0, niveau 0 (analyse), ETAT INATTENDU";
const char* const BOOT_UNEXPECTED =
    "demarrage : etat inattendu (signature 00 00 00, niveau 0, etat 0)";

// Builds the one image whose digest the relay accepts. The other ROM contents are cut, altered or
// lengthened copies of it.
std::string pattern_rom()
{
    std::string rom(ROM_IMAGE_BYTES, 0);
    fake_rom_pattern(reinterpret_cast<uint8_t*>(rom.data()));
    return rom;
}

// One row of the table. An empty string means that no file is written, so a file of zero bytes
// cannot be expressed here.
struct boot_case {
    const char* name;
    std::string rom;                  // empty: no file
    std::string module;               // empty: no file
    std::vector<std::string> out;     // answers to two isready lines
    std::vector<std::string> journal; // without the "<" and ">" lines
};

// Keeps the journal lines that are neither received nor sent.
std::vector<std::string> own_lines(const std::vector<std::string>& journal)
{
    std::vector<std::string> own;
    // compare() clamps the length to the line, so a line shorter than two characters is kept and
    // does not throw.
    for (const std::string& line : journal)
        if (line.compare(0, 2, "< ") != 0 && line.compare(0, 2, "> ") != 0)
            own.push_back(line);
    return own;
}

TEST(BootFailures, EveryImageProblemHasItsLines)
{
    std::string rom = pattern_rom();
    std::string changed = rom;
    // Flips a single bit and leaves the size alone, so that only the digest can reject this image.
    changed[12345] ^= 0x20;
    char digest_line[64];
    // The journal gives the digest of the image that was read, not the expected one. The text
    // takes 15 characters, 16 hex digits and the terminator, 32 bytes of the 64.
    snprintf(digest_line, sizeof digest_line, "ROM differente %016" PRIx64,
             rom_digest(reinterpret_cast<const uint8_t*>(changed.data())));
    // Pads the good image to 40,000 bytes. The boot still passes the digest, so the bytes after
    // ROM_IMAGE_BYTES do not count.
    std::string long_rom = rom + std::string(40000 - ROM_IMAGE_BYTES, 'z');
    // The smallest module accepted here: 16,384 bytes. Five bytes replace five, so the size holds;
    // the journal shows the first four as text and the fifth as the format number, "ABCD format
    // 7".
    std::string tagged(16384, 0);
    tagged.replace(0, 5, "ABCD\x07");

    const std::string dir = make_temp_dir();
    const std::string rom_path = dir + "/rom.bin";
    // Two isready lines show what is repeated. ROM trouble is reported for both, since each one
    // tries the boot again; the missing module is announced once. With a good ROM the journal gets
    // the first-boot line once and the unexpected state twice, once per boot.
    const boot_case cases[] = {
        {"missing ROM",
         "",
         "",
         {ROM_UNREADABLE + rom_path, "readyok", ROM_UNREADABLE + rom_path, "readyok"},
         {}},
        {"32,767-byte ROM",
         rom.substr(0, ROM_IMAGE_BYTES - 1),
         "",
         {ROM_UNREADABLE + rom_path, "readyok", ROM_UNREADABLE + rom_path, "readyok"},
         {}},
        {"one changed byte",
         changed,
         tagged,
         {ROM_DIFFERENT, "readyok", ROM_DIFFERENT, "readyok"},
         {digest_line, digest_line}},
        {"missing module",
         rom,
         "",
         {MODULE_MISSING_UCI, "readyok", "readyok"},
         {MODULE_MISSING_JOURNAL, FIRST_BOOT_UNEXPECTED, BOOT_UNEXPECTED, BOOT_UNEXPECTED}},
        {"16,383-byte module",
         rom,
         tagged.substr(0, 16383),
         {MODULE_MISSING_UCI, "readyok", "readyok"},
         {MODULE_MISSING_JOURNAL, FIRST_BOOT_UNEXPECTED, BOOT_UNEXPECTED, BOOT_UNEXPECTED}},
        {"tagged module, 40,000-byte ROM",
         long_rom,
         tagged + "more",
         {"readyok", "readyok"},
         {"module KT770 : ABCD format 7", FIRST_BOOT_UNEXPECTED, BOOT_UNEXPECTED, BOOT_UNEXPECTED}},
    };
    for (const boot_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so files of the previous case must go. Otherwise "missing
        // module" would find the module.bin left by "one changed byte". Nothing to delete is no
        // error.
        unlink(rom_path.c_str());
        unlink((dir + "/module.bin").c_str());
        if (!c.rom.empty())
            write_file(rom_path, c.rom);
        if (!c.module.empty())
            write_file(dir + "/module.bin", c.module);
        relay_process relay(RELAY, {{"ORVA_ROM", rom_path}, {"ORVA_MODULE", dir + "/module.bin"}});
        relay.send("isready");
        relay.send("isready");
        relay.close_input();
        EXPECT_EQ(relay.drain(WAIT), c.out);
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        // Read after the exit, when the relay can add nothing more to its journal.
        EXPECT_EQ(own_lines(relay.journal()), c.journal);
    }
}

// One row: which of the two images is replaced, and by what. The other image stays valid.
struct special_case {
    const char* name;
    bool rom_special; // the ROM path is the special file, else the module path
    const char* kind; // "fifo", "directory" or a device's path
};

TEST(BootFailures, PathsThatAreNoRegularFilesCountAsUnreadable)
{
    // A FIFO with no writer would block a plain open for ever; a device reads
    // forever or nothing; a directory reads nothing. All count as unreadable.
    const special_case cases[] = {
        {"ROM FIFO", true, "fifo"},
        {"ROM directory", true, "directory"},
        {"ROM /dev/zero", true, "/dev/zero"},
        {"module FIFO", false, "fifo"},
        {"module directory", false, "directory"},
        {"module /dev/zero", false, "/dev/zero"},
    };
    for (const special_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, because the ROM and module rows create the same names and
        // mkfifo or mkdir fails on a name that exists.
        const std::string dir = make_temp_dir();
        // A device path matches neither keyword below and is used as it stands.
        std::string special = c.kind;
        if (special == "fifo") {
            special = dir + "/image.fifo";
            ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
        } else if (special == "directory") {
            special = dir + "/image.dir";
            ASSERT_EQ(mkdir(special.c_str(), 0700), 0);
        }
        std::string rom_path = dir + "/rom.bin";
        std::string module_path = dir + "/module.bin";
        // Both images are written as good files first, then one path is redirected, so any
        // complaint can come only from the special file.
        write_file(rom_path, pattern_rom());
        std::string tagged(16384, 0);
        tagged.replace(0, 5, "ABCD\x07");
        write_file(module_path, tagged);
        (c.rom_special ? rom_path : module_path) = special;
        relay_process relay(RELAY, {{"ORVA_ROM", rom_path}, {"ORVA_MODULE", module_path}});
        relay.send("isready");
        relay.send("isready");
        relay.close_input();
        std::vector<std::string> out = relay.drain(WAIT);
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        // A special ROM file ends the boot with nothing of the relay's own in the journal. A
        // special module lets it go on without the book.
        if (c.rom_special) {
            EXPECT_EQ(out, (std::vector<std::string>{ROM_UNREADABLE + special, "readyok",
                                                     ROM_UNREADABLE + special, "readyok"}));
            EXPECT_TRUE(own_lines(relay.journal()).empty());
        } else {
            EXPECT_EQ(out, (std::vector<std::string>{MODULE_MISSING_UCI, "readyok", "readyok"}));
            std::vector<std::string> own = own_lines(relay.journal());
            // Must stop the test here, since own[0] on an empty vector is undefined. The later
            // lines are left to the table test above.
            ASSERT_FALSE(own.empty());
            EXPECT_EQ(own[0], MODULE_MISSING_JOURNAL);
        }
    }
}

// The first boot fails for want of a ROM and the second finds one. The second must not catch up on
// the module message or the first-boot line.
TEST(BootFailures, FirstBootStoppedEarlyNeverWritesTheStartLines)
{
    const std::string dir = make_temp_dir();
    relay_process relay(RELAY, {{"ORVA_ROM", dir + "/rom.bin"}, {"ORVA_MODULE", dir + "/m.bin"}});
    relay.send("isready");
    // The ROM may be written only after this answer; earlier, the first boot could already find
    // it. The wait also consumes the first round's lines, which leaves one readyok to drain.
    ASSERT_TRUE(relay.wait_for("readyok", WAIT));
    write_file(dir + "/rom.bin", pattern_rom());
    relay.send("isready");
    relay.close_input();
    EXPECT_EQ(relay.drain(WAIT), std::vector<std::string>{"readyok"});
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    EXPECT_EQ(own_lines(relay.journal()), std::vector<std::string>{BOOT_UNEXPECTED});
}

// With no position sent, each go must still end in a bestmove, although the fake machine never
// reaches a usable state.
TEST(BootFailures, GoOnAMachineThatCannotBootAnswersTheEmergencyMove)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/rom.bin", pattern_rom());
    relay_process relay(RELAY, {{"ORVA_ROM", dir + "/rom.bin"}, {"ORVA_MODULE", dir + "/m.bin"}});
    relay.send("go");
    relay.send("go");
    relay.close_input();
    std::vector<std::string> out = relay.drain(WAIT);
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    // Three lines for the first go and two for the second, which puts the bestmoves at 2 and 4.
    // The size is asserted first because the indexing below relies on it.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2], "bestmove b1c3");
    EXPECT_EQ(out[4], "bestmove b1c3");
    // Each go boots again, and so reads both files again.
    std::vector<std::string> own = own_lines(relay.journal());
    EXPECT_EQ(std::count(own.begin(), own.end(), std::string(BOOT_UNEXPECTED)), 2);
}

} // namespace
