#include "tools/korvel-sheet/run/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <algorithm>
#include <iostream>
#include <sys/mman.h>
#include <unistd.h>

namespace korvel_sheet {

int keep_stdout_for_csv() {
    std::cout.flush();
    std::fflush(stdout);
    // Close-on-exec, so that a gnuplot that outlives the run cannot hold a
    // reader of the CSV open.
    const int csv = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return csv;
}

int capture_child_output() {
    const int fd = ::memfd_create("korvel-sheet gnuplot output", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (::dup2(fd, STDOUT_FILENO) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

constexpr char png_signature[] = "\x89PNG\r\n\x1a\n";

// Bytes that no text gnuplot prints holds; the escape of a terminal's
// colours and the form feed of a dumb terminal's pages are text.
bool binary_byte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1b) || c == 0x7f;
}

}  // namespace

SortedOutput sort_child_output(const std::string& bytes) {
    SortedOutput sorted;
    const std::string png(png_signature, sizeof png_signature - 1);
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.compare(at, png.size(), png) == 0) {
            // A PNG ends with its IEND chunk: the type and four bytes of CRC.
            const size_t end = bytes.find("IEND", at + png.size());
            const size_t after = end == std::string::npos ? bytes.size() : std::min(bytes.size(), end + 8);
            sorted.binary_bytes += after - at;
            at = after;
            continue;
        }
        size_t line_end = bytes.find('\n', at);
        line_end = line_end == std::string::npos ? bytes.size() : line_end + 1;
        // A picture may begin within a line of text that has no line end.
        const size_t picture = bytes.find(png, at);
        if (picture != std::string::npos && picture < line_end) line_end = picture;
        bool binary = false;
        for (size_t i = at; i < line_end && !binary; ++i) binary = binary_byte(static_cast<unsigned char>(bytes[i]));
        if (binary)
            sorted.binary_bytes += line_end - at;
        else
            sorted.text.append(bytes, at, line_end - at);
        at = line_end;
    }
    return sorted;
}

void report_child_output(int fd, std::ostream& err) {
    if (fd < 0) return;
    // The children write at the offset they share with fd; reading from
    // an offset of one's own leaves theirs alone.
    static off_t reported = 0;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, reported);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
        reported += n;
    }
    if (bytes.empty()) return;
    const SortedOutput sorted = sort_child_output(bytes);
    err << sorted.text;
    if (!sorted.text.empty() && sorted.text.back() != '\n') err << "\n";
    if (sorted.binary_bytes > 0)
        err << "korvel-sheet: gnuplot wrote " << sorted.binary_bytes
            << " bytes of a picture to standard output, left out here: a terminal writes there when no `set "
               "output` names a file, or when the one named could not be opened\n";
    err.flush();
}

bool write_all(int fd, const std::string& text) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace korvel_sheet
