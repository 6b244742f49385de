#ifndef KORVEL_ADDIN_ADDIN_TEXTS_H
#define KORVEL_ADDIN_ADDIN_TEXTS_H

// The texts a user reads from the add-in: the error texts its worksheet
// functions put in a cell, and the help Excel's function wizard shows for
// them. The registry's and the engine's texts, which cells show too, stay in
// registry/registry_texts.h and engine/user_texts.h.
//
// Each is kept letter for letter as the add-in has always shown it, odd
// spellings and all ("adtef", "fom", "exist", "save on file", "currentdir"):
// workbooks compare cells with them, and users know the wizard's words.
//
// A comment "+ x" says what the text is followed by when it is shown.

namespace KORVEL {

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
