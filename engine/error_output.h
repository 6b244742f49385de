#ifndef KORVEL_ENGINE_ERROR_OUTPUT_H
#define KORVEL_ENGINE_ERROR_OUTPUT_H

#include <cstdint>
#include <string>

namespace KORVEL {

// What one gnuplot wrote to its error output: read from the file it appends
// to, when asked, and kept (in memory and on disk) to the last 64 KiB.
class ErrorOutput {
public:
    static constexpr std::size_t kept_bytes = 64 * 1024;

    // An empty path: the error output went nowhere, and reads find nothing.
    explicit ErrorOutput(std::string path);

    // Takes in what was appended since the last read.
    void read_new();

    // The last line that holds more than blanks, trimmed at both ends, and
    // not beginning with skip (when skip is not empty); empty when there is none.
    std::string last_line(const std::string& skip = std::string()) const;

    // Reads what is new and leaves out its last count complaints: gnuplot's
    // "line N: ..." messages, each followed by a blank line, as gnuplot
    // writes them for a line it could not carry out. For the complaints that
    // Korvel's own lines caused, which are the last gnuplot wrote.
    void drop_last_messages(std::size_t count);

    // What arrived since the previous take, without taking it.
    std::string unread() const;
    // What arrived since the previous take; the next take starts after it.
    std::string take_unread();

private:
    std::string path_;
    std::string partial_;          // the start of a line still being written
    std::uint64_t offset_ = 0;     // bytes of the file already read
    std::string tail_;             // the last kept_bytes read
    std::size_t unread_from_ = 0;  // where in tail_ the untaken text starts
};

}  // namespace KORVEL

#endif
