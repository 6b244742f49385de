/*
 * Runs one gnuplot as a child process for the lifetime of an object: the constructor starts it or
 * records why it did not, and the destructor closes it, hands it on or lets go of it. Writes go
 * through send, which puts what gnuplot did not take in time into stalled_ and tries those bytes
 * first at the next send, so the order of input holds. child_ stays null when nothing was started,
 * and the methods test it before they use it. Ended kept gnuplots are reaped along the way,
 * whenever a plot is started, written to or asked about its end.
 */
#include "engine/gnuplot_process.h"

#include <filesystem>

#include "engine/kept_gnuplots.h"
#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "engine/text_routines.h"
#include "engine/time_limits.h"
#include "engine/user_texts.h"
#include "engine/value_query.h"
#include "platform/default_gnuplot.h"
#include "platform/fork_guard.h"
#include "platform/private_folder.h"

namespace KORVEL {

namespace {

using platform::ChildProcess;
using platform::Clock;

Clock::duration seconds(double count) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
}

// The close bound, cut short where the platform says the host is exiting.
Clock::time_point close_deadline_from_now() {
    double bound = time_limits().close_seconds;
    // The cap can only shorten the wait: with a bound of 5, a cap of 1 gives 1 and a cap of 8
    // leaves 5.
    if (const std::optional<double> cap = platform::close_wait_cap_seconds(); cap && *cap < bound) {
        bound = *cap;
    }
    return Clock::now() + seconds(bound);
}

// Expects the folder with its trailing separator and drops that one character, so the empty name
// must return first or size() - 1 would wrap around. A failed removal lands in the error code and
// is dropped, because this runs from a destructor.
void remove_folder(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder.substr(0, folder.size() - 1)), ignored);
}

std::string reason_of(const platform::ChildExit& exit) {
    if (!exit.status_known) {
        return unknown_status_reason;
    }
    return (exit.signaled ? signal_reason : exit_status_reason) + to_text(exit.code);
}

}  // namespace

// errors_ builds its paths from folder_, which works only because folder_ is declared before it in
// the class. Without a folder these paths are empty.
GnuplotProcess::GnuplotProcess(bool keep)
    : keep_(keep),
      creator_(platform::current_process_id()),
      folder_(platform::make_private_folder(get_path_temp(), "plot-")),
      errors_(folder_.empty() ? std::string() : folder_ + "gnuplot-stderr.txt", query_marker_stem(),
              folder_.empty() ? std::string() : folder_ + "inline-") {
    reap_ended_kept_gnuplots();
    const platform::GnuplotCommand command = platform::locate_gnuplot(get_path_exe());
    if (command.missing) {
        not_started_ = *command.missing;
        return;
    }
    // Key 5 of the window would load nothing, or what someone else put there.
    if (std::string unwritten = ready_mouse_script(); !unwritten.empty()) {
        not_started_ = std::move(unwritten);
        return;
    }
    const std::string line = keep ? command.line + " -persist" : command.line;
    // The error file named here must be the one errors_ was given above, or gnuplot's messages
    // would never be found.
    child_ = ChildProcess::start(line, folder_.empty() ? std::string() : folder_ + "gnuplot-stderr.txt", !keep);
    if (!child_) {
        not_started_ = shell_not_started_reason;
    }
}

GnuplotProcess::~GnuplotProcess() {
    if (in_other_process()) {
        // A forked child's exit runs this too: the parent's gnuplot and its
        // folder must outlive it. Only the copies of descriptors go.
        errors_.close();
        return;
    }
    // A kept gnuplot that has ended already is reaped here and now; only
    // a running one goes to the list.
    if (child_ && keep_ && !child_->ended()) {
        errors_.close();
        // The folder's name goes along because this path skips remove_folder: the running gnuplot
        // still uses it.
        KORVEL::keep(std::move(child_), folder_);
        return;
    }
    if (child_) {
        // The end of its input is what makes gnuplot quit, so closing comes before waiting; the
        // other way round would use up the whole bound.
        child_->close_input();
        if (!child_->wait_until(close_deadline_ ? *close_deadline_ : close_deadline_from_now())) {
            child_->terminate();
        }
    }
    // The error file is closed before its folder goes, since Windows does not normally delete a
    // file that is open.
    errors_.close();
    remove_folder(folder_);
}

bool GnuplotProcess::in_other_process() const { return platform::current_process_id() != creator_; }

std::FILE* GnuplotProcess::input() { return child_ ? child_->input() : nullptr; }

// Needs a non-null child_. True means that nothing is left to retry, which includes a gnuplot that
// has ended. On a stall only the tail is kept: of 10 bytes with 4 taken, the last 6.
bool GnuplotProcess::write_or_keep(const char* data, std::size_t size) {
    std::size_t taken = 0;
    const platform::WriteOutcome outcome = child_->write(data, size, time_limits().write_seconds, &taken);
    if (outcome == platform::WriteOutcome::ended) {
        stalled_.clear();  // nobody will read them
        return true;
    }
    if (outcome == platform::WriteOutcome::written) {
        return true;
    }
    stalled_.append(data + taken, size - taken);
    return false;
}

bool GnuplotProcess::flush_stalled() {
    if (!child_ || stalled_.empty()) {
        return true;
    }
    std::string kept;
    // The swap empties stalled_ first, because write_or_keep appends what is left over to it;
    // writing from stalled_ itself would keep those bytes twice.
    kept.swap(stalled_);
    const bool all = write_or_keep(kept.data(), kept.size());
    last_send_stalled_ = !all;
    // This flag stays set until begin_call, while last_send_stalled_ is overwritten by the next
    // send.
    stalled_in_call_ = stalled_in_call_ || !all;
    return all;
}

void GnuplotProcess::send_after(const char* data, std::size_t size) {
    // Once the stall is over or nothing is kept, the piece takes the normal way through send.
    if (!last_send_stalled_ || stalled_.empty()) {
        send(data, size);
        return;
    }
    stalled_.append(data, size);
    stalled_in_call_ = true;
    end_past_stalled_limit();
}

void GnuplotProcess::send(const char* data, std::size_t size) {
    if (!child_) {
        return;
    }
    reap_ended_kept_gnuplots();
    // What a stalled write kept goes first; while it cannot, the new bytes
    // queue behind it, so gnuplot still reads everything in order.
    last_send_stalled_ = !flush_stalled();
    if (last_send_stalled_) {
        stalled_.append(data, size);
    } else {
        last_send_stalled_ = !write_or_keep(data, size);
    }
    stalled_in_call_ = stalled_in_call_ || last_send_stalled_;
    end_past_stalled_limit();
}

void GnuplotProcess::end_past_stalled_limit() {
    // Exactly 64 MiB (67108864 bytes) is still kept; one byte more ends gnuplot.
    if (stalled_.size() > stalled_limit) {
        // Holding more would let a gnuplot that never reads take the host's memory.
        stalled_.clear();
        stalled_.shrink_to_fit();
        // Recorded so that end_reason gives this cause instead of the exit status that terminate
        // brings about.
        forced_end_ = stalled_input_end_reason;
        child_->terminate();
    }
}

platform::FolderWatch& GnuplotProcess::folder_watch() {
    if (!watch_) {
        watch_ = std::make_unique<platform::FolderWatch>(folder_);
    }
    return *watch_;
}

bool GnuplotProcess::has_ended() {
    reap_ended_kept_gnuplots();
    return !child_ || child_->ended().has_value();
}

std::string GnuplotProcess::end_reason() {
    reap_ended_kept_gnuplots();
    if (!child_) {
        return not_started_;
    }
    const std::optional<platform::ChildExit> exit = child_->ended();
    if (!exit) {
        return std::string();
    }
    if (!forced_end_.empty()) {
        return forced_end_;
    }
    // Picks up what gnuplot wrote just before it ended, so that last_line sees its final message.
    errors_.read_new();
    const std::string last = errors_.last_line(exit->shell_note);
    return last.empty() ? reason_of(*exit) : reason_of(*exit) + "; " + last;
}

ErrorOutput& GnuplotProcess::error_output() {
    errors_.read_new();
    return errors_;
}

void GnuplotProcess::close_inputs_together(const std::vector<GnuplotProcess*>& processes) {
    // One deadline taken before the loop serves all: with a bound of 2 seconds, three plots share
    // about 2 seconds of waiting instead of up to 6. The destructor later reads it from
    // close_deadline_.
    const Clock::time_point shared = close_deadline_from_now();
    for (GnuplotProcess* process : processes) {
        if (process->child_ && !process->keep_ && !process->in_other_process()) {
            process->child_->close_input();
            process->close_deadline_ = shared;
        }
    }
}

}  // namespace KORVEL
