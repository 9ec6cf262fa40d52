// End-to-end tests of a cross-built relay, run from the build machine through its
// launcher (qemu-arm for the ARM build, wine for the Windows build): the dialogue
// over pipes with the platform's line ends, the journal, the default paths found
// from the executable, the line queue under load, "stop", "quit", "isready" and
// "ponderhit" while the machine searches, a "stop" during the speed regulation's
// sleep, image paths that are no regular files, and on Windows the crash report of
// a program that crashes on purpose. Set by the caller:
//   ORVA_CROSS_RELAY        the relay executable (a name ending in .exe is Windows)
//   ORVA_CROSS_LAUNCHER     the program that runs it (qemu-arm, wine); may be empty
//   ORVA_CROSS_CRASH_PROBE  platform_crash_probe.exe (Windows only)
// Without ORVA_CROSS_RELAY every test is skipped.
#include "relay_process.h"
#include "relay_rules/rules.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace {

const double WAIT = 120.0;

std::string env_text(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Writes an executable shell script that runs the program through the launcher.
std::string make_launch_script(const std::string& launcher, const std::string& program)
{
    std::string script = make_temp_dir() + "/launch.sh";
    std::string text = "#!/bin/sh\nexec ";
    if (!launcher.empty())
        text += "'" + launcher + "' ";
    text += "'" + program + "' \"$@\"\n";
    write_file(script, text);
    chmod(script.c_str(), 0755);
    return script;
}

// Splits raw bytes into lines at each "\n", keeping any "\r" before it.
std::vector<std::string> raw_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(bytes);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

struct CrossRelay : ::testing::Test {
    std::string relay = env_text("ORVA_CROSS_RELAY");
    std::string launcher = env_text("ORVA_CROSS_LAUNCHER");
    bool windows = ends_with(relay, ".exe");
    std::string eol = windows ? "\r" : "";
    std::string script;

    void SetUp() override
    {
        if (relay.empty())
            GTEST_SKIP() << "ORVA_CROSS_RELAY names no cross-built relay";
        script = make_launch_script(launcher, relay);
    }

    // Reads one output line, checks the platform's line end and removes it.
    bool read_output_line(relay_process& process, std::string* line)
    {
        if (!process.read_line(line, WAIT))
            return false;
        EXPECT_TRUE(ends_with(*line, eol) && (windows || !ends_with(*line, "\r")))
            << "line end of: " << *line;
        if (windows && ends_with(*line, "\r"))
            line->pop_back();
        return true;
    }

    // Reads output lines until one begins with the prefix; false on a time-out.
    bool wait_output(relay_process& process, const std::string& prefix,
                     std::vector<std::string>* seen = nullptr)
    {
        std::string line;
        while (read_output_line(process, &line)) {
            if (seen)
                seen->push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        }
        return false;
    }

    // Reads the journal file: every line stamped "hh:mm:ss " and ended the platform's
    // way; returns the lines without stamp and line end.
    std::vector<std::string> journal_lines(const std::string& path)
    {
        std::vector<std::string> lines;
        const std::regex stamp("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] ");
        for (std::string line : raw_lines(read_file(path))) {
            EXPECT_TRUE(ends_with(line, eol) && (windows || !ends_with(line, "\r")))
                << "journal line end of: " << line;
            if (windows && ends_with(line, "\r"))
                line.pop_back();
            EXPECT_TRUE(line.size() >= 9 && std::regex_match(line.substr(0, 9), stamp)) << line;
            lines.push_back(line.size() >= 9 ? line.substr(9) : line);
        }
        return lines;
    }
};

TEST_F(CrossRelay, DialogueOverPipesUsesThePlatformLineEndsAndTheJournal)
{
    relay_process process(script, {});
    process.send("uci");
    process.send("isready");
    process.close_input();
    std::vector<std::string> out;
    ASSERT_TRUE(wait_output(process, "readyok", &out));
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0], "id name Torvane Quillon RX + KT770 v19b KV UCI");
    EXPECT_EQ(out[4], "uciok");
    EXPECT_EQ(out.back(), "readyok");
    // Only the images beside the executable are there: a failing boot would say so.
    EXPECT_EQ(count_prefix(out, "info string"), 0);
    EXPECT_EQ(process.wait_exit(WAIT), 0);

    std::vector<std::string> journal = journal_lines(process.journal_path);
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal.front(), "< uci");
    EXPECT_EQ(count_prefix(journal, "> uciok"), 1);
    EXPECT_EQ(count_prefix(journal, "demarrage : ROM Quillon v"), 1);
    EXPECT_EQ(count_prefix(journal, "> readyok"), 1);
    EXPECT_EQ(journal.back(), "< quit");
}

TEST_F(CrossRelay, SearchesAnswerLegalMovesFromTheMachine)
{
    relay_process process(script, {});
    process.send("position startpos moves e2e4 e7e5");
    process.send("go movetime 500");
    std::vector<std::string> seen;
    ASSERT_TRUE(wait_output(process, "bestmove ", &seen));
    std::istringstream words(seen.back());
    std::string word, text;
    words >> word >> text;
    relay_board board;
    set_start_position(&board);
    for (const char* played : {"e2e4", "e7e5"}) {
        relay_move move;
        ASSERT_EQ(find_move(&board, played, &move), 1);
        make_move(&board, &move);
    }
    relay_move answer;
    EXPECT_EQ(find_move(&board, text.c_str(), &answer), 1) << seen.back();
    EXPECT_GT(count_prefix(seen, "info depth"), 0);

    // An infinite search ends only on "stop", which the reader passes on at once.
    process.send("go infinite");
    usleep(500000);
    process.send("stop");
    ASSERT_TRUE(wait_output(process, "bestmove "));
    process.close_input();
    EXPECT_EQ(process.wait_exit(WAIT), 0);
    std::vector<std::string> journal = journal_lines(process.journal_path);
    EXPECT_EQ(count_prefix(journal, "COUP DE SECOURS"), 0);
    EXPECT_EQ(count_prefix(journal, "> bestmove"), 2);
}

TEST_F(CrossRelay, LinesBeyondTheRingAreAllTakenInOrder)
{
    // The first isready boots the machine: meanwhile the reader fills the ring and
    // the lines behind it wait in the overflow; none overwrites an untaken line.
    const int lines = 400;
    relay_process process(script, {});
    std::string all;
    for (int i = 0; i < lines; i++)
        all += "setoption name Vitesse value x" + std::to_string(i + 1) + "\nisready\n";
    process.send_raw(all);
    process.close_input();
    int ready = 0;
    std::string line;
    while (read_output_line(process, &line))
        ready += line == "readyok";
    EXPECT_EQ(ready, lines);
    EXPECT_EQ(process.wait_exit(WAIT), 0);
    std::vector<std::string> journal = journal_lines(process.journal_path);
    std::vector<std::string> options;
    for (const std::string& l : journal)
        if (l.compare(0, 10, "< setoptio") == 0)
            options.push_back(l);
    ASSERT_EQ((int)options.size(), lines);
    for (int i = 0; i < lines; i++)
        ASSERT_EQ(options[i], "< setoption name Vitesse value x" + std::to_string(i + 1));
}

// A middlegame out of the book: the machine searches it.
const char* const MIDDLEGAME =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
// Far above the normal answer times under the launchers (some tens of milliseconds).
const double ANSWER_BOUND = 1.5;

TEST_F(CrossRelay, StopAndQuitActAtOnceBehindAFullQueue)
{
    // "debug on" waits at the head of the queue until the search ends, so the
    // isready lines behind it fill the ring and wait in the overflow.
    for (const char* end : {"stop", "quit"}) {
        SCOPED_TRACE(end);
        relay_process process(script, {});
        process.send("isready");
        ASSERT_TRUE(wait_output(process, "readyok"));
        process.send(MIDDLEGAME);
        process.send("go movetime 9223372036854775807");
        ASSERT_TRUE(wait_output(process, "info depth"));
        std::string burst = "debug on\n";
        for (int i = 0; i < 1000; i++)
            burst += "isready\n";
        process.send_raw(burst);
        double sent = monotonic_seconds();
        process.send(end);
        if (std::string(end) == "quit") {
            // Under wine the status of an _exit is not always 0 (see the test
            // below): the end itself and the journal tell.
            EXPECT_NE(process.wait_exit(WAIT), -2);
            EXPECT_LT(monotonic_seconds() - sent, ANSWER_BOUND + 2.0);
            std::vector<std::string> received;
            for (const std::string& l : journal_lines(process.journal_path))
                if (l.compare(0, 2, "< ") == 0)
                    received.push_back(l);
            ASSERT_FALSE(received.empty());
            EXPECT_EQ(received.back(), "< quit");
            continue;
        }
        std::vector<std::string> seen;
        ASSERT_TRUE(wait_output(process, "bestmove ", &seen));
        EXPECT_LT(monotonic_seconds() - sent, ANSWER_BOUND);
        EXPECT_EQ(count_prefix(seen, "readyok"), 0);
        process.send("uci");
        seen.clear();
        ASSERT_TRUE(wait_output(process, "uciok", &seen));
        EXPECT_EQ(count_prefix(seen, "readyok"), 1000);
        process.close_input();
        EXPECT_EQ(process.wait_exit(WAIT), 0);
    }
}

TEST_F(CrossRelay, IsreadyDuringASearchIsAnsweredBeforeTheBestmove)
{
    relay_process process(script, {});
    process.send("isready");
    ASSERT_TRUE(wait_output(process, "readyok"));
    process.send(MIDDLEGAME);
    process.send("go infinite");
    ASSERT_TRUE(wait_output(process, "info depth"));
    for (int i = 0; i < 3; i++) {
        double sent = monotonic_seconds();
        process.send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(wait_output(process, "readyok", &seen));
        EXPECT_LT(monotonic_seconds() - sent, ANSWER_BOUND);
        EXPECT_EQ(count_prefix(seen, "bestmove"), 0);
    }
    process.send("stop");
    ASSERT_TRUE(wait_output(process, "bestmove "));
    process.close_input();
    EXPECT_EQ(process.wait_exit(WAIT), 0);
    std::vector<std::string> journal = journal_lines(process.journal_path);
    EXPECT_EQ(count_prefix(journal, "< isready"), 4);
    EXPECT_EQ(count_prefix(journal, "> readyok"), 4);
}

TEST_F(CrossRelay, StopWrittenWithItsPonderhitEndsTheSearch)
{
    for (const char* go : {"go ponder", "go ponder infinite", "go ponder movetime 20000"}) {
        SCOPED_TRACE(go);
        relay_process process(script, {});
        process.send("isready");
        ASSERT_TRUE(wait_output(process, "readyok"));
        process.send(MIDDLEGAME);
        process.send(go);
        process.send("isready");
        ASSERT_TRUE(wait_output(process, "readyok"));
        process.send_raw("ponderhit\nstop\n");
        double sent = monotonic_seconds();
        std::vector<std::string> seen;
        ASSERT_TRUE(wait_output(process, "bestmove ", &seen));
        EXPECT_LT(monotonic_seconds() - sent, ANSWER_BOUND);
        process.close_input();
        EXPECT_EQ(process.wait_exit(WAIT), 0);
        EXPECT_EQ(count_prefix(journal_lines(process.journal_path), "> bestmove"), 1);
    }
}

TEST_F(CrossRelay, ImagePathsThatAreNoRegularFilesAreRefusedAtOnce)
{
    // A directory everywhere; a FIFO with no writer (which a plain open waits on
    // for ever) only on Linux, where the path means the same to the relay.
    std::string dir = make_temp_dir();
    std::vector<std::string> paths = {dir + "/image.dir"};
    ASSERT_EQ(mkdir(paths[0].c_str(), 0700), 0);
    if (!windows) {
        paths.push_back(dir + "/image.fifo");
        ASSERT_EQ(mkfifo(paths[1].c_str(), 0600), 0);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        relay_process process(script, {{"ORVA_ROM", path}});
        process.send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(wait_output(process, "readyok", &seen));
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"info string ROM illisible : " + path, "readyok"}));
        process.close_input();
        EXPECT_EQ(process.wait_exit(WAIT), 0);
    }
}

TEST_F(CrossRelay, QuitEndsTheProcessAtOnceDuringASearch)
{
    // Under wine, _exit with a second thread running is now and then reported as a
    // kill (the emulator's own race, not the relay's): such a run is tried again.
    int status = -2;
    std::vector<std::string> journal;
    for (int attempt = 0; attempt < 3; attempt++) {
        relay_process process(script, {});
        process.send("isready");
        ASSERT_TRUE(wait_output(process, "readyok"));
        // Out of the book, so that the machine is searching when "quit" arrives.
        process.send("position startpos moves g2g4 a7a5 h2h4");
        process.send("go infinite");
        ASSERT_TRUE(wait_output(process, "info depth"));
        process.send("  quit  ");
        std::vector<std::string> rest = process.drain(WAIT);
        EXPECT_EQ(count_prefix(rest, "bestmove"), 0);
        status = process.wait_exit(WAIT);
        journal = journal_lines(process.journal_path);
        if (status == 0 || launcher.find("wine") == std::string::npos || status != -1)
            break;
        fprintf(stderr, "quit under wine ended as a kill; trying again\n");
    }
    EXPECT_EQ(status, 0);
    // The search may still journal a line while the process ends, but no command
    // is taken after "quit".
    std::vector<std::string> received;
    for (const std::string& l : journal)
        if (l.compare(0, 2, "< ") == 0)
            received.push_back(l);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), "< quit");
    EXPECT_EQ(count_prefix(received, "< quit"), 1);
    EXPECT_EQ(count_prefix(journal, "> bestmove"), 0);
}

TEST_F(CrossRelay, StopEndsTheSpeedRegulationSleepAtOnce)
{
    // At x0.01 each 20 ms slice of machine time is followed by 2 s of sleep: the
    // stop must end it through the platform's wake-up, not wait it out.
    relay_process process(script, {});
    process.send("setoption name Vitesse value x0.01");
    process.send("isready");
    ASSERT_TRUE(wait_output(process, "readyok"));
    process.send("position startpos moves g2g4 a7a5 h2h4");
    process.send("go infinite");
    // Past the set-up, into the sleep after the first slice.
    timespec pause = {0, 500000000};
    nanosleep(&pause, nullptr);
    timespec sent, answered;
    clock_gettime(CLOCK_MONOTONIC, &sent);
    process.send("stop");
    ASSERT_TRUE(wait_output(process, "bestmove"));
    clock_gettime(CLOCK_MONOTONIC, &answered);
    double took =
        (double)(answered.tv_sec - sent.tv_sec) + (answered.tv_nsec - sent.tv_nsec) * 1e-9;
    EXPECT_LT(took, 1.0);
    process.close_input();
    EXPECT_EQ(process.wait_exit(WAIT), 0);
}

TEST_F(CrossRelay, DefaultPathsComeFromTheExecutablesDirectory)
{
    // A copy of the deliverable folder: the journal directory is made beside it.
    std::string dir = make_temp_dir() + "/dossier relais";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string name = relay.substr(relay.rfind('/') + 1);
    for (const std::string& file : {name, std::string("quillonrx.bin"), std::string("kt770.bin")})
        write_file(dir + "/" + file, read_file(directory_of(relay) + "/" + file));
    chmod((dir + "/" + name).c_str(), 0755);
    std::string copy_script = make_launch_script(launcher, dir + "/" + name);

    relay_process process(copy_script, {{"ORVA_JOURNAL", "", true}});
    process.send("isready");
    ASSERT_TRUE(wait_output(process, "readyok"));
    process.close_input();
    EXPECT_EQ(process.wait_exit(WAIT), 0);

    std::vector<std::string> files;
    if (DIR* d = opendir((dir + "/journaux").c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(e->d_name);
        closedir(d);
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex("journal_[0-9]+\\.txt"))) << files[0];
    // Linux under qemu keeps the process id; Windows has process ids of its own.
    if (!windows) {
        EXPECT_EQ(files[0], "journal_" + std::to_string(process.pid) + ".txt");
    }
    std::vector<std::string> journal = journal_lines(dir + "/journaux/" + files[0]);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "< isready");
    EXPECT_EQ(count_prefix(journal, "demarrage : ROM Quillon v"), 1);
}

struct crash_case {
    const char* fault;
    const char* code;
    const char* access;
    unsigned long long access_address;
};

TEST_F(CrossRelay, CrashReportJournalsTheExceptionRecord)
{
    std::string probe = env_text("ORVA_CROSS_CRASH_PROBE");
    if (!windows || probe.empty())
        GTEST_SKIP() << "the crash report exists only in the Windows build";
    const crash_case cases[] = {
        {"ecriture", "C0000005", "ecriture", 0},
        {"lecture", "C0000005", "lecture", 16},
        {"division", "C0000094", "?", 0},
    };
    const std::regex crash_line("PLANTAGE Windows : code ([0-9A-F]{8}) a (?:0x)?([0-9A-Fa-f]+) "
                                "\\(exe charge en (?:0x)?([0-9A-Fa-f]+)\\) ; acces (\\S+) "
                                "(?:0x)?([0-9A-Fa-f]+|\\(nil\\)) \\| -");
    std::string probe_script = make_launch_script(launcher, probe);
    for (const crash_case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::string journal_file = make_temp_dir() + "/journal.txt";
        std::string command = "'" + probe_script + "' " + c.fault + " '" + journal_file +
                              "' </dev/null >/dev/null 2>&1";
        // Wine ends a crashed process with an exit status that is not always set, so
        // only the journal tells: the line before the fault, then the crash report
        // (a probe that did not crash would add "sonde : pas de plantage").
        (void)system(command.c_str());
        std::vector<std::string> journal = journal_lines(journal_file);
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(journal[0], std::string("sonde : ") + c.fault);
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(journal[1], fields, crash_line)) << journal[1];
        EXPECT_EQ(fields[1].str(), c.code);
        unsigned long long at = strtoull(fields[2].str().c_str(), nullptr, 16);
        unsigned long long base = strtoull(fields[3].str().c_str(), nullptr, 16);
        // The fault lies in the probe's own code, a little above its load address.
        EXPECT_GT(at, base);
        EXPECT_LT(at - base, 64ull << 20);
        EXPECT_EQ(fields[4].str(), c.access);
        EXPECT_EQ(strtoull(fields[5].str().c_str(), nullptr, 16), c.access_address);
    }
}

} // namespace
