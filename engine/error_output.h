#ifndef KORVEL_ENGINE_ERROR_OUTPUT_H
#define KORVEL_ENGINE_ERROR_OUTPUT_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/appended_file.h"

namespace KORVEL {

// What one gnuplot wrote to its error output: read from the file it appends
// to, when asked, from the offset the last read reached. The file is never
// truncated (a line gnuplot wrote between a read and the truncation would be
// lost): the part already read is freed on disk where the system can, and
// otherwise the file grows. Of the messages, the last kept_bytes are kept in
// memory, cut at a line start.
//
// Two kinds of line are Korvel's own, not gnuplot's messages, and never
// reach them. A frame, from "<marker>[" to a line that ends "<marker>!", is
// what gnuplot printed for one of Korvel's queries (its answers, and the
// complaints about values it could not format, which gnuplot prints between
// the two); a marker begins with the query stem. A frame start can follow a
// message that did not end its line (pause -1 "text" prints no line end).
// And gnuplot names the private files that Korvel loads as the place of an
// error ("<file>" line 3: ...): that place is shown as "line 0:", the form of
// an error in a line that came down the pipe.
class ErrorOutput {
public:
    // About twenty thousand lines of a chatty script between two reads
    // come back whole; no Plot holds more than this of messages.
    static constexpr std::size_t kept_bytes = 1024 * 1024;

    // An empty path: the error output went nowhere, and reads find nothing.
    // Frames are the lines that begin with frame_stem; a place that begins
    // with a double quote and loaded_file_prefix is a file of Korvel's.
    ErrorOutput(std::string path, std::string frame_stem, std::string loaded_file_prefix);
    ~ErrorOutput();
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;

    // Takes in what was appended since the last read, and frees on disk
    // what has been read.
    void read_new();
    // Lets go of the file (Windows removes no folder that holds an open
    // file); a later read opens it again and goes on where this one ended.
    void close();

    // Keeps the frame of marker once it is complete, until it is taken;
    // the frames of markers nobody waits for are dropped as they close.
    void await_frame(const std::string& marker);
    // The text inside the frame of marker, once its end has been read (and
    // then forgets it); nothing before.
    std::optional<std::string> take_frame(const std::string& marker);
    // No longer waits for the frame of marker: when it comes, late, it is
    // dropped all the same.
    void forget_frame(const std::string& marker);

    // Whether a frame is open: gnuplot is printing one of Korvel's answers.
    bool inside_frame() const { return !open_frame_.empty(); }

    // The last line that holds more than blanks, trimmed at both ends, and
    // not beginning with skip (when skip is not empty); empty when there is none.
    std::string last_line(const std::string& skip = std::string()) const;

    // What arrived since the previous take, without taking it. When more
    // than kept_bytes arrived, its first line says how many bytes of the
    // start were left out: "[... 123456 bytes left out ...]".
    std::string unread() const;
    // The same; the next take starts after it.
    std::string take_unread();

private:
    void take_text(const char* data, std::size_t size);
    void take_line(std::string line);
    void take_frame_line(const std::string& line);
    void add_message(const std::string& line);
    void keep_to_bound();
    void cut_long_line();

    std::string path_;
    // Held open once read, so that what gnuplot writes is still read when
    // the file's folder is deleted or replaced under it.
    platform::AppendedFile file_;
    std::string frame_stem_;
    std::string loaded_file_prefix_;
    std::string partial_;          // the start of a line still being written
    std::uint64_t offset_ = 0;     // bytes of the file already read
    std::uint64_t freed_ = 0;      // the offset the file was last freed up to
    std::string tail_;             // the last kept_bytes of messages read
    std::size_t unread_from_ = 0;  // where in tail_ the untaken text starts
    std::uint64_t left_out_ = 0;   // untaken bytes dropped to keep to the bound
    std::string open_frame_;       // the marker of the frame being read; empty outside one
    std::string frame_text_;       // what the open frame holds so far, when awaited
    bool in_answer_ = false;       // inside the open frame, an answer's value goes on
    bool owed_line_end_ = false;   // a frame's end was followed by another writer's line
    bool cutting_line_ = false;    // the start of the line being read was left out
    std::set<std::string> awaited_;
    std::map<std::string, std::string> complete_;  // awaited frames that have closed
};

// The line with gnuplot's place of an error in a file that begins with
// prefix ("<prefix>...>" line N:) shown as "line 0:".
std::string without_loaded_file_place(const std::string& line, const std::string& prefix);

}  // namespace KORVEL

#endif
