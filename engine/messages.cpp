#include "engine/gnuplot_process.h"
#include "engine/korvel.h"
#include "engine/value_query.h"

namespace KORVEL {

namespace {

// Waits until gnuplot has carried out everything sent so far (one round
// trip), unless it has ended, and reads its error output up to there.
ErrorOutput& caught_up(GnuplotProcess& process) {
    if (!process.has_ended()) {
        ask_gnuplot(process, {}, "s");
    }
    return process.error_output();
}

}  // namespace

std::string Plot::messages() { return process ? caught_up(*process).take_unread() : std::string(); }

// Korvel does not follow gnuplot's reader yet: its lines always go.
std::string Plot::input_state() { return std::string(); }

std::string Plot::peek_messages() { return process ? caught_up(*process).unread() : std::string(); }

}  // namespace KORVEL
