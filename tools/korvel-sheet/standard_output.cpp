#include "tools/korvel-sheet/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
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
