// The think loop: the machine runs 20 ms slices (shorter ones at the end of a
// short budget), its search record is handed on for the info lines, ENT falls due
// when the go's budget is spent (counted from the reception of the go, less the
// time the answer takes after ENT) or a stop came, and from ENT on the machine
// runs at the host's full speed; then the move is read and the go answered.
#include "think_loop.h"
#include "isready_answer.h"
#include "emergency_move.h"
#include "machine_keys.h"
#include "machine_move.h"
#include "machine_ram.h"
#include "relay_state.h"
#include "search_record.h"
#include "uci_output.h"
#include "journal.h"
#include "machine_core/bus.h"
#include "platform/platform.h"
#include "relay_rules/rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Machine and real time at the start of the last think loop.
static start_times think_start_seconds;

constexpr double SPEED_SLACK_SECONDS = 0.002;
// Machine seconds from ENT to the answer, used before the first answer is timed:
// ENT held and released (120 ms), the move shown, played on the sensory board
// (up to three 40 ms pauses) and taken (a few 5 ms polls).
constexpr double ANSWER_MACHINE_SECONDS_GUESS = 0.35;
// The shortest slice (0.83 ms of machine time): what runs before ENT when the
// budget is spent or a stop came.
constexpr uint64_t MIN_THINK_SLICE_CYCLES = 0x1000;
// Real seconds of runs after which the host-speed figures are halved.
constexpr double HOST_SPEED_WINDOW_SECONDS = 2.0;

// Sleeps off the machine's lead over vitesse times real speed, cumulated since the
// starts, but not past the real time latest; a wake-up (a stop, the end of input)
// ends the sleep at once.
static void regulate_speed_until(double machine_start, double real_start, double latest)
{
    double vitesse = machine_context.vitesse;
    if (!(vitesse > 0))
        return;
    double now = now_seconds();
    double ahead = (machine_seconds() - machine_start) / vitesse - (now - real_start);
    if (!(ahead > SPEED_SLACK_SECONDS))
        return;
    if (ahead > latest - now)
        ahead = latest - now;
    sleep_until_woken(ahead);
}

// Sleeps off the machine's lead over vitesse times real speed, cumulated since the starts.
void regulate_speed(double machine_start, double real_start)
{
    regulate_speed_until(machine_start, real_start, HUGE_VAL);
}

// Machine and real seconds of the think loop's runs, sleeps left out: the host's
// own speed, which short budgets need in order to size the last slices and to
// press ENT early enough for the answer. Halved now and then to follow the host.
static double host_machine_seconds;
static double host_real_seconds;
// Real seconds from ENT to the answer of the last machine move; negative until one is measured.
static double answer_lead_seconds = -1;

// Adds a run that started at these real and machine times to the host's speed;
// returns the real time at its end.
static double add_host_run(double real_before, double machine_before)
{
    double after = now_seconds();
    host_machine_seconds += machine_seconds() - machine_before;
    host_real_seconds += after - real_before;
    if (host_real_seconds > HOST_SPEED_WINDOW_SECONDS) {
        host_machine_seconds /= 2;
        host_real_seconds /= 2;
    }
    return after;
}

// Runs the machine for the cycles and times the run; returns the real time at its end.
static double timed_run(uint64_t cycles)
{
    double real_before = now_seconds();
    double machine_before = machine_seconds();
    run_machine_for(cycles);
    return add_host_run(real_before, machine_before);
}

// Presses ENT and times the press.
static void timed_ent_press()
{
    double real_before = now_seconds();
    double machine_before = machine_seconds();
    press_key(KEY_ENT);
    add_host_run(real_before, machine_before);
}

// Returns machine seconds per real second of the host's runs, 0 before any.
static double host_speed()
{
    return host_real_seconds > 0 ? host_machine_seconds / host_real_seconds : 0;
}

// Returns the real seconds that the answer takes after ENT: the figure learnt from
// the last answers, or before any the usual machine time at the host's speed.
static double answer_lead()
{
    if (answer_lead_seconds >= 0)
        return answer_lead_seconds;
    double speed = host_speed();
    return speed > 0 ? ANSWER_MACHINE_SECONDS_GUESS / speed : 0;
}

// Moves the learnt answer time toward the one measured from ENT to now.
void note_answer_after_ent(double ent_real_seconds)
{
    double measured = now_seconds() - ent_real_seconds;
    if (answer_lead_seconds < 0)
        answer_lead_seconds = measured;
    else
        // Quick to grow, slow to shrink: a late answer costs the game, an early ENT
        // a little thinking.
        answer_lead_seconds +=
            (measured - answer_lead_seconds) * (measured > answer_lead_seconds ? 0.5 : 0.25);
}

// Sizes a slice of the thinking phase so that it ends when ENT falls due (ent_due
// real seconds after the loop's start): full 20 ms slices while there is time,
// shorter ones for the last part of the budget, at least MIN_THINK_SLICE_CYCLES.
static uint64_t thinking_slice(double ent_due, double elapsed)
{
    double slice = (double)THINK_SLICE_CYCLES / MACHINE_CLOCK_HZ;
    double vitesse = machine_context.vitesse;
    // The regulation holds the machine to vitesse times the real time since the start.
    if (vitesse > 0) {
        double allowed = think_start_seconds.machine + ent_due * vitesse - machine_seconds();
        if (allowed < slice)
            slice = allowed;
    }
    // The host may be slower than that, or unregulated.
    double speed = host_speed();
    if (speed > 0 && (ent_due - elapsed) * speed < slice)
        slice = (ent_due - elapsed) * speed;
    double cycles = slice * MACHINE_CLOCK_HZ;
    if (!(cycles > (double)MIN_THINK_SLICE_CYCLES))
        return MIN_THINK_SLICE_CYCLES;
    return cycles < (double)THINK_SLICE_CYCLES ? (uint64_t)cycles : THINK_SLICE_CYCLES;
}

// Reads the machine's move and answers the go with it, learning how long the answer
// took after ENT; the emergency move answers when the move cannot be played.
static void answer_with_machine_move(const think_result* result, const go_plan* go)
{
    move_text text;
    if (!finish_machine_move(result, go, text)) {
        emergency_move(go);
        return;
    }
    if (result->ent_pressed)
        note_answer_after_ent(result->ent_real_seconds);
    answer_go(text, 1, go);
}

// Runs the thinking phase (info lines, budget and stop) and the forcing phase
// (ENT pressed, 30 s of machine time for the move, at the host's full speed so
// that the answer follows at once), then reads the move.
void think_loop(const go_plan* go)
{
    static think_result result;
    static info_state info;
    double t0 = now_seconds();
    think_start_seconds = {machine_seconds(), t0};
    result.think_start_seconds = think_start_seconds;
    // The budget counts from the go's reception: booting and setting up took their share.
    double time_budget = go->time_budget;
    if (go->go_reception_seconds != 0)
        time_budget -= t0 - go->go_reception_seconds;
    result.node_base = read_machine_nodes();
    result.think_board = machine_context.machine_board;
    result.nodes = 0;
    result.ent_pressed = 0;
    result.ent_real_seconds = 0;
    reset_info_state(&info, t0);
    for (int i = 0; i < START_WAIT_POLLS && machine_memory[RAM_STATE] == MACHINE_STATE_WAITING; i++)
        timed_run(POLL_CYCLES);
    if (machine_memory[RAM_STATE] != MACHINE_STATE_THINKING) {
        answer_with_machine_move(&result, go);
        return;
    }
    double ent_seconds = 0;
    for (;;) {
        double now;
        if (result.ent_pressed) {
            now = timed_run(THINK_SLICE_CYCLES);
        } else {
            // ENT falls due early by the time the answer takes after it.
            double ent_due = time_budget - answer_lead();
            int stopping = stop_read_after_go_line(go->go_line);
            uint64_t slice =
                stopping ? MIN_THINK_SLICE_CYCLES : thinking_slice(ent_due, now_seconds() - t0);
            now = timed_run(slice);
            if (!stopping && !stop_read_after_go_line(go->go_line)) {
                regulate_speed_until(think_start_seconds.machine, think_start_seconds.real,
                                     t0 + ent_due);
                now = now_seconds();
            }
            answer_isready_at_head();
        }
        result.nodes = read_machine_nodes();
        if (result.nodes < result.node_base)
            result.node_base = 0;
        if (result.ent_pressed) {
            if (machine_seconds() - ent_seconds > ENT_REPLY_LIMIT) {
                journal_printf("pas de coup 30 s de machine apres ENT (etat %d)",
                               machine_memory[RAM_STATE]);
                machine_context.machine_in_sync = 0;
                emergency_move(go);
                return;
            }
        } else {
            double elapsed = now - t0;
            send_search_info(&info, &result.think_board, now, elapsed, result.nodes,
                             node_rate(result.nodes, result.node_base, elapsed));
            if (elapsed >= time_budget - answer_lead() || stop_read_after_go_line(go->go_line)) {
                result.ent_real_seconds = now_seconds();
                timed_ent_press();
                ent_seconds = machine_seconds();
                result.ent_pressed = 1;
            }
        }
        if (machine_memory[RAM_STATE] != MACHINE_STATE_THINKING)
            break;
    }
    answer_with_machine_move(&result, go);
}
