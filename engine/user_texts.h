#ifndef KORVEL_ENGINE_USER_TEXTS_H
#define KORVEL_ENGINE_USER_TEXTS_H

// Every text a user reads from the engine: the error texts that reach a
// cell or a C++ caller, and the reasons shown for a gnuplot that is not
// running. Here in one place, so that they are read and reviewed together;
// the registry's and the add-in's texts live in their own layers
// (registry/registry_texts.h, addin/addin_texts.h).
//
// Each is kept letter for letter as the library has always shown it, odd
// spellings and all ("syncronize"): workbooks and programs compare cells and
// caught texts with them, and a corrected spelling would break those.
//
// A comment "+ x" says what the text is followed by when it is shown.

namespace KORVEL {

// The engine's, thrown by a Plot.
inline constexpr char folder_unknown_error[] = "#Err: can't syncronize current folder for gnuplot and DLL";
inline constexpr char file_open_error[] = "#Err: can't open file: ";    // + the file name
inline constexpr char file_write_error[] = "#Err: can't write file: ";  // + the file name
// A file Korvel writes for gnuplot to load (a held plot's lines and rows)
// that could not be written whole; nothing is lost, since its lines then go
// down gnuplot's input as they would without a file.
inline constexpr char private_file_unwritten_error[] = "#Err: can't write Korvel's file ";  // + path, ": ", why
inline constexpr char private_file_unwritten_error_end[] = "; its lines went down gnuplot's input instead";
// By the index of the column whose length differs from the first one's;
// thrown as C texts, unlike every other error text of the library.
inline constexpr const char* const column_size_errors[] = {
    nullptr,
    "#Err: vec1 not the same size as vec2",
    "#Err: vec1 not the same size as vec3",
    "#Err: vec1 not the same size as vec4",
    "#Err: vec1 not the same size as vec5",
    "#Err: vec1 not the same size as vec6",
};

// Why a gnuplot is not running, shown after the registry's and the add-in's
// texts for a plot that did not start or has ended. The reasons for a
// gnuplot that was not found ("... not found on PATH") are the platform's
// own, written where they are found: platform/ includes nothing.
inline constexpr char shell_not_started_reason[] = "the command processor could not be started";
inline constexpr char signal_reason[] = "signal ";            // + the signal's number
inline constexpr char exit_status_reason[] = "exit status ";  // + the status
// A gnuplot that ended where someone else took its status first (a host
// that reaps every child, on a system that cannot keep it for Korvel).
inline constexpr char unknown_status_reason[] = "exited (status not known)";
inline constexpr char stalled_input_end_reason[] = "ended by Korvel: it read none of the last 64 MiB sent to it";
// A plot that does not start gnuplot, since key 5's script is not in place.
inline constexpr char mouse_script_unwritten_reason[] = "cannot write the mouse script ";  // + path, ": ", why
// Why a private file could not be made when the system gives no reason.
inline constexpr char not_a_plain_file_reason[] = "something other than a plain file is in its place";

// A session's, thrown where gnuplot reads inline data and cannot be asked.
inline constexpr char reading_inline_data_error[] = "#Err: gnuplot is reading inline data";
// The add-in's PlotVec with inline data that no plot command waits for.
inline constexpr char no_inline_plot_error[] = "#Err: no plot '-' is waiting for this data";

// Why Korvel's own lines cannot go to gnuplot now (Plot::input_state).
inline constexpr char reading_inline_data_state[] = "reading inline data";
inline constexpr char pause_mouse_state[] = "in pause mouse";
inline constexpr char stalled_write_state[] = "a write is stalled: ";  // + N + the next
inline constexpr char stalled_write_state_end[] = " bytes not yet read";

}  // namespace KORVEL

#endif
