#ifndef KORVEL_GNUPLOT_ENTRY_H
#define KORVEL_GNUPLOT_ENTRY_H

// The C entry points under korvel/gnuplot.hpp. Nothing leaves them but a
// status code: a program built with another compiler (or another C++
// runtime) calls them safely, and korvel::Gnuplot turns a failure into its
// own exception in the caller's code. Read gnuplot.hpp for what each does.

#include <stddef.h>

#include "korvel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// A session: one gnuplot and what Korvel knows of it.
typedef struct korvel_gnuplot korvel_gnuplot;

// What a call returns. For every status but ok, korvel_gnuplot_text_of holds
// the error's text.
enum korvel_gnuplot_status {
    korvel_gnuplot_ok = 0,
    korvel_gnuplot_failed = 1,         // a Korvel error ("#Err: ...")
    korvel_gnuplot_gnuplot_error = 2,  // gnuplot reported an error (check)
    korvel_gnuplot_no_session = 3      // the handle is null
};

// Starts gnuplot. *session is set even when the call fails (then it holds
// only the error's text), and is closed by korvel_gnuplot_close.
KORVEL_API int korvel_gnuplot_open(int keep, int width, int height, korvel_gnuplot** session);
// Sends what is still held, closes gnuplot's input and frees the session.
KORVEL_API void korvel_gnuplot_close(korvel_gnuplot* session);

// Command lines, size bytes (lines separated by '\n').
KORVEL_API int korvel_gnuplot_command(korvel_gnuplot* session, const char* text, size_t size);
// One inline block: values holds columns * rows doubles, column after column.
KORVEL_API int korvel_gnuplot_block(korvel_gnuplot* session, const double* values, size_t columns, size_t rows);
// The same rows into the file name (name_size bytes) of gnuplot's folder.
KORVEL_API int korvel_gnuplot_file(korvel_gnuplot* session, const char* name, size_t name_size, const double* values,
                                   size_t columns, size_t rows);

// A variable's value: *found is 0 when it is undefined or (for a number)
// not a number. A found text is left in korvel_gnuplot_text_of.
KORVEL_API int korvel_gnuplot_number(korvel_gnuplot* session, const char* name, size_t size, double* value, int* found);
KORVEL_API int korvel_gnuplot_text(korvel_gnuplot* session, const char* name, size_t size, int* found);

// Texts left in korvel_gnuplot_text_of: gnuplot's messages since they were
// last taken, why gnuplot does not run (empty while it does), its folder.
KORVEL_API int korvel_gnuplot_messages(korvel_gnuplot* session);
KORVEL_API int korvel_gnuplot_end_reason(korvel_gnuplot* session);
KORVEL_API int korvel_gnuplot_folder(korvel_gnuplot* session);
// korvel_gnuplot_gnuplot_error, with gnuplot's message, when gnuplot
// reported an error since the last check; one round trip.
KORVEL_API int korvel_gnuplot_check(korvel_gnuplot* session);

// The text the session's last call left: an answer or an error. Valid until
// the next call on the session.
KORVEL_API const char* korvel_gnuplot_text_of(const korvel_gnuplot* session, size_t* size);

#ifdef __cplusplus
}
#endif

#endif
