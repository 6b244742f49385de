#ifndef KORVEL_REGISTRY_REGISTRY_TEXTS_H
#define KORVEL_REGISTRY_REGISTRY_TEXTS_H

// The texts a user reads from the registry: what a cell or a C++ caller is
// told when a handle names no plot, or names one that cannot take the call.
// The engine's own texts, which some of these are followed by, stay in
// engine/user_texts.h.
//
// Each is kept letter for letter as the library has always shown it, odd
// spellings and all ("proble"): workbooks and programs compare cells and
// caught texts with them, and a corrected spelling would break those.
//
// A comment "+ x" says what the text is followed by when it is shown.

namespace KORVEL {

inline constexpr char create_failed_error[] = "#Err: Can't create new Plot";  // + ": " and the reason, if known
inline constexpr char no_plot_for_handle_error[] = "#Err: Plot does not exist for handle: ";  // + the handle
inline constexpr char handle_format_error[] = "#Err: not correct format: ";                   // + the handle
inline constexpr char handle_version_error[] = "#Err: can't find version in handle: ";        // + the handle
inline constexpr char gnuplot_ended_error[] = "#Err: gnuplot has ended: ";                    // + the reason
// For a plot whose gnuplot never started.
inline constexpr char pipe_missing_text[] = "#Err: Plot proble NULL pointer";
inline constexpr char not_reading_error[] = "#Err: gnuplot does not read its input";

}  // namespace KORVEL

#endif
