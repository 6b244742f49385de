// Linked into the Windows stand-in only: before main reads anything, its
// standard input leaves text mode, so CR LF arrives in the log unchanged.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace {
const int binary_stdin = _setmode(_fileno(stdin), _O_BINARY);
}  // namespace
