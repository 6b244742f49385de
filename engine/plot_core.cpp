#include "engine/plot_core.h"

#include <chrono>
#include <cmath>
#include <filesystem>

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "engine/paths.h"
#include "engine/text_routines.h"
#include "engine/time_limits.h"
#include "engine/user_texts.h"
#include "engine/value_query.h"
#include "engine/whole_file.h"
#include "platform/file_watch.h"
#include "platform/path_separator.h"
#include "platform/private_file.h"

namespace KORVEL {

namespace {

void remove_file(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(path), ignored);
}

// Writes the plot into a fresh private file; empty when it was written
// whole, otherwise why not (and no part of it is left there).
std::string write_private_file(const std::string& path, const InlinePlot& plot, const std::string& before,
                               const std::string& after) {
    return write_whole_file(path, [&](std::FILE* file) {
        const RowSink to_file = [](void* out, const char* data, std::size_t size) {
            std::fwrite(data, 1, size, static_cast<std::FILE*>(out));
        };
        write_inline_plot(to_file, file, plot, before, after);
    });
}

void to_process(void* process, const char* data, std::size_t size) {
    static_cast<GnuplotProcess*>(process)->send_after(data, size);
}

}  // namespace

PlotCore::PlotCore(bool keep, int width, int height) : process_(keep) {
    if (!process_.started()) {
        return;
    }
    // Start-up lines leave the reader where it was: at a command.
    send_now("set output\n");
    // The terminal line and the bind line leave in one write, so gnuplot takes
    // them as one step, with no wait for input between them.
    // The binding names the script Korvel wrote, not whatever the temporary
    // folder of now may hold; with no script written, key 5 stays unbound.
    const std::string script = bound_mouse_script_path();
    send_now("set terminal wxt 0 size " + to_text(width) + "," + to_text(height) + "\n" +
             (script.empty() ? std::string() : "bind 5 load " + gnuplot_string_literal(script) + "\n"));
    send_now("set key box lt rgb \"black\" lw 1\n");
}

// The loaded files stay: gnuplot may not have read them yet, and they go
// with the plot's folder once it has ended.
PlotCore::~PlotCore() { release_held(); }

void PlotCore::close_together(const std::vector<PlotCore*>& cores) {
    std::vector<GnuplotProcess*> processes;
    for (PlotCore* core : cores) {
        core->release_held();
        processes.push_back(&core->process_);
    }
    GnuplotProcess::close_inputs_together(processes);
}

std::string PlotCore::input_state() {
    if (const std::size_t stalled = process_.stalled_bytes(); stalled > 0 && !process_.flush_stalled()) {
        return stalled_write_state + std::to_string(process_.stalled_bytes()) + stalled_write_state_end;
    }
    if (in_pause_mouse()) {
        return pause_mouse_state;
    }
    const bool holding = filling_ || !held_lines_.empty();
    if (!holding && !reader_.at_boundary() && reader_.place() != ReaderPlace::pause_key) {
        return reading_inline_data_state;
    }
    return std::string();
}

bool PlotCore::in_pause_mouse() {
    if (resume_marker_.empty()) {
        return false;
    }
    if (!process_.error_output().take_frame(resume_marker_)) {
        return true;
    }
    resume_marker_.clear();
    reader_.resume_from_mouse();
    return false;
}

void PlotCore::send_now(const std::string& text) {
    if (!text.empty()) {
        process_.send(text.data(), text.size());
    }
}

void PlotCore::command(const std::string& text) {
    if (text.find('\n') == std::string::npos) {
        take_line(text);  // the usual command: one line
        return;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find('\n', from);
        take_line(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
}

void PlotCore::take_line(const std::string& line) {
    if (!process_.started()) {
        return;
    }
    // A line while blocks are still expected: gnuplot would read it as data
    // of the held command, so it gets the command now, and then the line.
    if (filling_) {
        release_filling();
    }
    const bool holding = !held_lines_.empty();
    const bool at_command = holding || reader_.at_boundary();
    if (classic_ || !at_command) {
        reader_.take_line(line, integer_query());
        send_now(line + "\n");
        after_sending(reader_.last_line_changed_folder());
        return;
    }
    // gnuplot runs nothing of a unit before it is whole, so holding the
    // unit's lines changes nothing it does, and Korvel's own lines can still
    // go before them.
    reader_.take_line(line, integer_query());
    const bool changes_folder = reader_.last_line_changed_folder();
    const ReaderPlace place = reader_.place();
    const bool unfinished = place == ReaderPlace::inline_data || place == ReaderPlace::datablock ||
                            place == ReaderPlace::brace_block || place == ReaderPlace::continued;
    if (!holding && !unfinished) {
        // The usual line leaves gnuplot at a command: it goes at once, in
        // one write, through a buffer that is kept from line to line.
        line_buffer_.assign(line);
        line_buffer_ += '\n';
        send_now(line_buffer_);
        after_sending(changes_folder);
        return;
    }
    held_lines_ += line;
    held_lines_ += '\n';
    held_changes_folder_ = held_changes_folder_ || changes_folder;
    hold_or_send();
}

void PlotCore::hold_or_send() {
    switch (reader_.place()) {
        case ReaderPlace::inline_data:
            filling_ = InlinePlot{std::move(held_lines_), {}, {}, static_cast<std::size_t>(reader_.blocks_expected())};
            held_lines_.clear();
            break;
        case ReaderPlace::datablock:
        case ReaderPlace::brace_block:
        case ReaderPlace::continued: break;
        default: send_held_lines(); break;
    }
}

void PlotCore::send_held_lines() {
    std::string lines;
    lines.swap(held_lines_);
    send_now(lines);
    const bool changes_folder = held_changes_folder_;
    held_changes_folder_ = false;
    after_sending(changes_folder);
}

void PlotCore::after_sending(bool changes_folder) {
    if (changes_folder) {
        folder_stale_ = true;
    }
    // gnuplot reads nothing during a `pause mouse`; a frame printed once it
    // reads again tells Korvel when the pause has ended.
    if (reader_.in_pause_mouse() && resume_marker_.empty() && process_.started()) {
        resume_marker_ = next_query_marker();
        process_.error_output().await_frame(resume_marker_);
        for (const std::string& line : value_query_lines({}, "s", resume_marker_)) {
            send_now(line + "\n");
        }
    }
}

// Each stream tries the pipe first, what a stall kept going first; once a
// piece of it stalls, the rest queues behind without trying again.
void PlotCore::stream(const BlockView& block) {
    process_.flush_stalled();
    write_block(to_process, &process_, block);
}

void PlotCore::stream(const InlinePlot& plot) {
    process_.flush_stalled();
    write_inline_plot(to_process, &process_, plot, std::string(), std::string());
}

void PlotCore::release_filling() {
    InlinePlot plot = std::move(*filling_);
    filling_.reset();
    stream(plot);
    const bool changes_folder = held_changes_folder_;
    held_changes_folder_ = false;
    after_sending(changes_folder);
}

void PlotCore::release_held() {
    if (filling_) {
        release_filling();
    }
    if (!held_lines_.empty()) {
        send_held_lines();
    }
}

std::FILE* PlotCore::input_stream() {
    if (!classic_) {
        classic_ = true;
        release_held();
    }
    return process_.input();
}

std::string PlotCore::load_plot(const InlinePlot& plot, const std::string& before, const std::string& after) {
    const std::string path = process_.folder().empty()
                                 ? std::string()
                                 : process_.folder() + "inline-" + std::to_string(++load_serial_) + ".gnu";
    // Each load has a file of its own, never rewritten: gnuplot may still be
    // reading an earlier one. Without a file, the same lines go down the pipe;
    // a file that could not be written (a full disk) is told, once they have.
    const std::string failure = path.empty() ? std::string() : write_private_file(path, plot, before, after);
    if (path.empty() || !failure.empty()) {
        process_.flush_stalled();
        write_inline_plot(to_process, &process_, plot, before, after);
        return failure.empty()
                   ? failure
                   : private_file_unwritten_error + path + ": " + failure + private_file_unwritten_error_end;
    }
    loaded_files_.push_back(path);
    send_now("load " + gnuplot_string_literal(path) + "\n");
    return std::string();
}

void PlotCore::send_block(const BlockView& block, const BlockCaller& caller) {
    if (!process_.started()) {
        return;
    }
    if (filling_) {
        filling_->blocks.push_back(block.keep());
        filling_->callers.push_back(caller);
        reader_.take_block();
        if (filling_->blocks.size() < filling_->expected) {
            return;
        }
        auto plot = std::make_shared<InlinePlot>(std::move(*filling_));
        filling_.reset();
        const bool changes_folder = held_changes_folder_;
        held_changes_folder_ = false;
        const std::string unwritten = load_plot(*plot, std::string(), std::string());
        after_sending(changes_folder);
        for (std::size_t i = 0; i < plot->callers.size(); ++i) {
            if (plot->callers[i]) {
                filled_by_[*plot->callers[i]] = {plot, i};
            }
        }
        last_inline_ = plot;
        // Thrown only now, with the plot kept to be drawn again like any other.
        if (!unwritten.empty()) {
            throw unwritten;
        }
        return;
    }
    if (!held_lines_.empty()) {
        // Rows inside an unfinished unit are lines of it, as down the pipe.
        send_held_lines();
        std::string rows;
        const RowSink to_text = [](void* text, const char* data, std::size_t size) {
            static_cast<std::string*>(text)->append(data, size);
        };
        write_block(to_text, &rows, block);
        rows.pop_back();
        reader_.take_text(rows);
        stream(block);
        return;
    }
    if (classic_ || !reader_.at_boundary()) {
        reader_.take_block();
        stream(block);
        return;
    }
    // No block is expected: a recalculation of this caller's data redraws
    // the plot it filled last time.
    if (caller) {
        const auto found = filled_by_.find(*caller);
        if (found == filled_by_.end()) {
            throw std::string(no_inline_plot_error);
        }
        redraw(found->second.first, found->second.second, block.keep());
        return;
    }
    if (last_inline_ && last_inline_->expected == 1) {
        redraw(last_inline_, 0, block.keep());
        return;
    }
    // The rows and "e" go down the pipe, as they always did.
    reader_.take_block();
    stream(block);
}

void PlotCore::redraw(const std::shared_ptr<InlinePlot>& plot, std::size_t index, BlockColumns block) {
    plot->blocks[index] = std::move(block);
    // A redraw inside a multiplot would add a panel, not replace one.
    if (reader_.in_multiplot()) {
        return;
    }
    std::string before;
    std::string after;
    if (!reader_.screen_terminal()) {
        // A file terminal: the picture goes into the last output file, as a
        // fresh file, never to standard output.
        if (!reader_.output_file()) {
            return;
        }
        before = "set output " + gnuplot_string_literal(*reader_.output_file()) + "\n";
        if (!reader_.output_open()) {
            after = "unset output\n";
        }
    }
    // The model follows what the redraw makes gnuplot read; should the
    // command now read another number of blocks, gnuplot finds that out
    // inside the loaded file, which contains it.
    GnuplotReader followed = reader_;
    followed.take_text(before + plot->lines.substr(0, plot->lines.size() - 1), integer_query());
    for (std::size_t i = 0; i < plot->blocks.size(); ++i) {
        followed.take_block();
    }
    if (!after.empty()) {
        followed.take_line("unset output");
    }
    if (followed.at_boundary()) {
        reader_ = followed;
    }
    if (std::string unwritten = load_plot(*plot, before, after); !unwritten.empty()) {
        throw unwritten;
    }
}

bool PlotCore::can_ask() {
    if (!process_.started() || process_.has_ended() || process_.folder().empty()) {
        return false;
    }
    if (!process_.flush_stalled()) {
        return false;
    }
    if (in_pause_mouse()) {
        return false;
    }
    // What is held, gnuplot has not seen: it waits for a command.
    if (filling_ || !held_lines_.empty()) {
        return true;
    }
    if (reader_.place() == ReaderPlace::pause_key) {
        // The caller asks for an answer now: a newline ends the pause.
        reader_.take_line("");
        send_now("\n");
    }
    return reader_.at_boundary();
}

std::optional<std::string> PlotCore::ask(const std::vector<std::string>& lines, const std::string& marker) {
    ErrorOutput& errors = process_.error_output();
    errors.await_frame(marker);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // The files loaded before this are read once it is answered.
    const std::size_t loaded_before = loaded_files_.size();
    process_.send(text.data(), text.size());
    if (process_.last_send_stalled()) {
        errors.forget_frame(marker);
        return std::nullopt;  // the lines did not all get through; no answer can come
    }
    platform::FolderWatch& watch = process_.folder_watch();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(time_limits().answer_seconds));
    // gnuplot usually answers within a millisecond, sooner than a sleeping
    // waiter would be woken again: look without sleeping for that long,
    // then sleep on the folder watch until gnuplot writes.
    const auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(1500);
    unsigned looks = 0;
    watch.reset();
    for (;;) {
        if (std::optional<std::string> frame = process_.error_output().take_frame(marker)) {
            for (std::size_t i = 0; i < loaded_before; ++i) {
                remove_file(loaded_files_[i]);
            }
            loaded_files_.erase(loaded_files_.begin(), loaded_files_.begin() + static_cast<long>(loaded_before));
            return frame;
        }
        const auto now = std::chrono::steady_clock::now();
        const bool spinning = now < spin_until;
        if ((!spinning || ++looks % 64 == 0) && process_.has_ended()) {
            break;
        }
        if (now >= deadline) {
            break;
        }
        if (!spinning) {
            // A gnuplot that ends while we wait is noticed within this slice.
            watch.wait(std::min(deadline, now + std::chrono::milliseconds(50)));
        }
    }
    errors.forget_frame(marker);
    return std::nullopt;
}

std::vector<std::string> PlotCore::query_strings(const std::vector<const char*>& names, const char* format) {
    if (!can_ask()) {
        return std::vector<std::string>(names.size(), no_value_text);
    }
    const std::string marker = next_query_marker();
    const std::optional<std::string> frame = ask(value_query_lines(names, format, marker), marker);
    if (!frame) {
        return std::vector<std::string>(names.size(), no_value_text);
    }
    return parse_answers(*frame, names.size(), marker);
}

std::vector<double> PlotCore::query_numbers(const std::vector<const char*>& names) {
    std::vector<double> numbers;
    numbers.reserve(names.size());
    // 17 significant digits carry every double exactly.
    for (std::string text : query_strings(names, ".17g")) {
        trim_spaces(text);
        numbers.push_back(text == no_value_text ? no_value_number : text_to_double(text));
    }
    return numbers;
}

std::vector<std::optional<long long>> PlotCore::ask_integers(const std::vector<std::string>& expressions) {
    std::vector<std::optional<long long>> values(expressions.size());
    if (expressions.empty() || !can_ask()) {
        return values;
    }
    const std::string marker = next_query_marker();
    const std::optional<std::string> frame = ask(expression_query_lines(expressions, marker), marker);
    if (!frame) {
        return values;
    }
    const std::vector<std::string> answers = parse_answers(*frame, expressions.size(), marker);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const double number = text_to_double(answers[i]);
        if (answers[i] != no_value_text && number != no_value_number && std::isfinite(number) &&
            std::floor(number) == number && std::fabs(number) < 1e15) {
            values[i] = static_cast<long long>(number);
        }
    }
    return values;
}

const IntegerQuery& PlotCore::integer_query() {
    if (!integer_query_) {
        integer_query_ = [this](const std::vector<std::string>& expressions) { return ask_integers(expressions); };
    }
    return integer_query_;
}

void PlotCore::round_trip() {
    if (can_ask()) {
        const std::string marker = next_query_marker();
        ask(value_query_lines({}, "s", marker), marker);
    }
}

std::string PlotCore::messages() {
    round_trip();
    return process_.error_output().take_unread();
}

std::string PlotCore::peek_messages() {
    round_trip();
    return process_.error_output().unread();
}

void PlotCore::command_cd(const std::string& text) {
    command(text);
    read_current_dir();
}

void PlotCore::read_current_dir() {
    // A held line has not run yet: its folder is read once it has.
    if (filling_ || !held_lines_.empty() || !can_ask()) {
        folder_stale_ = true;
        return;
    }
    read_folder();
}

void PlotCore::read_folder() {
    // The folder's name as gnuplot holds it, blanks and all.
    folder_ = query_strings({"GPVAL_PWD"}, "s").front();
    folder_stale_ = false;
    if (!folder_.empty() && folder_ != no_value_text && folder_.back() != platform::path_separator()) {
        folder_ += platform::path_separator();
    }
}

std::string PlotCore::current_dir() {
    // The folder is cached because every read of it costs a round trip to gnuplot.
    if (folder_stale_ || folder_.empty() || folder_ == no_value_text) {
        if (!can_ask()) {
            if (input_state() == reading_inline_data_state) {
                throw std::string(reading_inline_data_error);
            }
            throw std::string(folder_unknown_error);
        }
        read_folder();
    }
    if (folder_.empty() || folder_ == no_value_text) {
        throw std::string(folder_unknown_error);
    }
    return folder_;
}

}  // namespace KORVEL
