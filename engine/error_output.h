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
    // Lines from one beginning with frame_stem and ending in "{" to one
    // beginning with it and ending in "}" are Korvel's own (a query and what
    // it made gnuplot say) and are left out.
    ErrorOutput(std::string path, std::string frame_stem);

    // Takes in what was appended since the last read.
    void read_new();

    // The last line that holds more than blanks, trimmed at both ends, and
    // not beginning with skip (when skip is not empty); empty when there is none.
    std::string last_line(const std::string& skip = std::string()) const;

    // What arrived since the previous take, without taking it.
    std::string unread() const;
    // What arrived since the previous take; the next take starts after it.
    std::string take_unread();

private:
    // Keeps a line that is whole (line feed included), unless it is framed.
    void take_line(const std::string& line);

    std::string path_;
    std::string frame_stem_;
    bool in_frame_ = false;
    std::string partial_;          // the start of a line still being written
    std::uint64_t offset_ = 0;     // bytes of the file already read
    std::string tail_;             // the last kept_bytes read
    std::size_t unread_from_ = 0;  // where in tail_ the untaken text starts
};

}  // namespace KORVEL

#endif
