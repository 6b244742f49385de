#ifndef KORVEL_ENGINE_USER_TEXTS_H
#define KORVEL_ENGINE_USER_TEXTS_H

// Every text a user reads from the library: the error texts that reach a
// cell or a C++ caller, and the help Excel shows for the worksheet functions.
// Here in one place, where the engine, the registry and the add-in all reach
// them, so that they are read and reviewed together.
//
// Each is kept letter for letter as the library has always shown it, odd
// spellings and all ("syncronize", "proble", "adtef", "fom", "exist",
// "save on file", "currentdir"): workbooks and programs compare cells and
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

// The registry's.
inline constexpr char create_failed_error[] = "#Err: Can't create new Plot";  // + ": " and the reason, if known
inline constexpr char no_plot_for_handle_error[] = "#Err: Plot does not exist for handle: ";  // + the handle
inline constexpr char handle_format_error[] = "#Err: not correct format: ";                   // + the handle
inline constexpr char handle_version_error[] = "#Err: can't find version in handle: ";        // + the handle
inline constexpr char gnuplot_ended_error[] = "#Err: gnuplot has ended: ";                    // + the reason
// Returned, not thrown, for a plot whose gnuplot never started.
inline constexpr char pipe_missing_text[] = "#Err: Plot proble NULL pointer";
inline constexpr char not_reading_error[] = "#Err: gnuplot does not read its input";
inline constexpr char reading_inline_data_error[] = "#Err: gnuplot is reading inline data";
// The add-in's PlotVec with inline data that no plot command waits for.
inline constexpr char no_inline_plot_error[] = "#Err: no plot '-' is waiting for this data";

// Why Korvel's own lines cannot go to gnuplot now (Plot::input_state).
inline constexpr char reading_inline_data_state[] = "reading inline data";
inline constexpr char pause_mouse_state[] = "in pause mouse";
inline constexpr char stalled_write_state[] = "a write is stalled: ";  // + N + the next
inline constexpr char stalled_write_state_end[] = " bytes not yet read";

// The add-in's.
inline constexpr char no_handle_error[] = "#Err: no handle";
inline constexpr char enter_handle_error[] = "#Err: enter handle";
inline constexpr char no_label_error[] = "#Err: no label";
inline constexpr char plot_not_found_error[] = "#Err: can't find Plot: ";      // + the handle
inline constexpr char handle_not_found_error[] = "#Err: can't find handle: ";  // + the handle
inline constexpr char removed_text[] = " removed";                             // after the handle
inline constexpr char function_wizard_text[] = "Called from wizard";

// The help of the worksheet functions as Excel's function wizard shows it:
// each function's description, then its arguments' help in their order.
namespace help {

inline constexpr char category[] = "Korvel";
inline constexpr char handle[] = "Plot handle";
inline constexpr char handle_optional[] = "Plot handle [Optional]";

inline constexpr char plot_create[] = "Create gnuplot object";
inline constexpr char create_name[] = "name of the plot [Plot]";
inline constexpr char create_keep[] = "keep adtef close Excel [false]";
inline constexpr char create_width[] = "[300]";
inline constexpr char create_height[] = "[200]";
inline constexpr char create_force[] = "force creation of a Plot even if one already exist [false]";

inline constexpr char plot_permanent[] = "Replace temporary key by permanent";
inline constexpr char permanent_name[] = "New name [same as current]";

inline constexpr char plot_remove[] = "Remove handle fom memory";

inline constexpr char plot_current_dir[] = "Plot currentdir";

inline constexpr char plot_command[] = "Plot command";
inline constexpr char command_command[] = "Command gnuplot";

inline constexpr char plot_command_arrow[] = "Plot arrow from mouse click 5";
inline constexpr char arrow_n[] = "number of the arrow [-1]";
inline constexpr char arrow_style[] = "arrow style []";

inline constexpr char plot_command_label[] = "Plot label from mouse click 5";
inline constexpr char label_n[] = "number of the label [-1]";
inline constexpr char label_label[] = "Label to display";
inline constexpr char label_style[] = "arrow style []";

inline constexpr char plot_vec[] = "Plot vectors or save on file";
inline constexpr char vec_file[] = "if present,save on file []";
inline constexpr char vec_first[] = "Vector of double";
inline constexpr char vec_more[] = "Vector of double []";

inline constexpr char plot_messages[] = "gnuplot messages since the last call";

}  // namespace help

}  // namespace KORVEL

#endif
