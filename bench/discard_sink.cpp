// korvel-bench-sink: the reader at the far end of the benchmarks' pipes. It
// reads its standard input in large blocks and throws the bytes away, so the
// writer is timed against a pipe that is drained as fast as the kernel allows.
// With a file argument it writes the number of bytes read there at the end.

#include <cstdio>
#include <cerrno>
#include <unistd.h>

int main(int argc, char** argv) {
    static char block[1 << 20];
    unsigned long long total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got > 0) {
            total += static_cast<unsigned long long>(got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    if (argc > 1) {
        if (std::FILE* out = std::fopen(argv[1], "w")) {
            std::fprintf(out, "%llu\n", total);
            std::fclose(out);
        }
    }
    return 0;
}
