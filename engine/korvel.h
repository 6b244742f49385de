#ifndef KORVEL_H
#define KORVEL_H

// Korvel: drive gnuplot from C++.
//
// A Plot starts one gnuplot process and writes command lines into a pipe to
// its standard input. Values come back through an exchange file that gnuplot
// writes into a private folder of the plot's. Closing a plot waits for its
// gnuplot to end, up to a bound (set_time_limits), and then ends it.
//
// Failures are thrown as error texts beginning "#Err: ": most as a
// std::string, the column-size errors of plot_Vectors as a const char*.
// Catch both.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "korvel_export.h"

namespace KORVEL {

// Marks an undefined gnuplot variable, and a working folder gnuplot did not report.
inline constexpr const char no_value_text[] = "0000";
// What the number queries return for an undefined variable or a non-number;
// as a coordinate of command_arrow / command_label it means "the marked mouse point".
inline constexpr double no_value_number = -1e-97;

// The command line that starts gnuplot ("gnuplot" on POSIX).
KORVEL_API void set_path_exe(const std::string& path);
KORVEL_API std::string get_path_exe();
// The folder the plots created from now on keep their private folders in,
// ending with the platform's separator. Key 5 keeps loading the mouse script
// that the load wrote, whatever this names later.
KORVEL_API void set_path_temp(const std::string& folder);
KORVEL_API std::string get_path_temp();
// 1, and kept at 1 for compatibility: programs and workbooks that check the
// version expect it, whatever this release adds.
KORVEL_API int get_version();

// Bounds, in seconds, for every Plot of the process: how long a closed
// gnuplot may take to end before Korvel ends it (10), how long a write may
// make no progress before it gives up (30), and how long a query waits for
// gnuplot's answers (10).
KORVEL_API void set_time_limits(double close_seconds, double write_seconds, double answer_seconds);

class PlotCore;

class KORVEL_API Plot {
public:
    // Result of the load-time initialisation: 1 once the library is loaded.
    static int initialization_var;

    explicit Plot(const bool& keep = false, const int& width = 300, const int& height = 200);
    // A face for a session that the library's own layers started and hold
    // (the registry keeps the session beside its Plot).
    explicit Plot(std::shared_ptr<PlotCore> core);
    // Copies drive the same gnuplot process; the pipe is closed once, by the last copy.
    Plot(const Plot& other);
    Plot& operator=(const Plot& other);
    ~Plot();

    // The pipe to gnuplot, or null when gnuplot did not start. From the
    // first call on, Korvel holds nothing back for this plot (see
    // plot_Vectors): the caller may write rows into the pipe itself.
    FILE* get_FILE();
    // Empty while this plot's gnuplot runs; otherwise why it does not: it
    // never started ("gnuplot not found on PATH"), or "exit status N" /
    // "signal N", followed by "; " and the last line of its error output
    // when there is one. Never blocks. Operations on an ended gnuplot do not
    // throw: writes go nowhere and queries give their no-answer results.
    std::string end_reason();
    // Sends one command line.
    Plot& command(const char* text);
    // Sends one command line that changes gnuplot's folder, then reads the folder again.
    Plot& command_cd(const char* text);
    // gnuplot's working folder with a trailing separator; read once, then cached.
    std::string get_current_dir();
    // Reads gnuplot's working folder again.
    void set_current_dir();
    // The pipe for a null or empty name; otherwise a new data file in gnuplot's
    // working folder, which the caller closes.
    FILE* get_FILE_OPEN(const char* name);

    // What gnuplot wrote to its error output since the previous call: its
    // errors and warnings, and what print writes while no set print is
    // active. First makes one round trip, so that every command sent before
    // has been carried out. What Korvel's own query lines cause is left out,
    // and an error in a held inline plot reads "line 0:" as down the pipe.
    std::string messages();
    // The same, without taking them: the next messages() still returns them.
    std::string peek_messages();
    // Empty when Korvel's own lines (a query, a folder read, a message
    // round trip) can go to gnuplot now; otherwise why not: "reading inline
    // data", "in pause mouse", or "a write is stalled: N bytes not yet read".
    std::string input_state();

    // Value queries: each returns as soon as gnuplot has answered every
    // name (or has ended, or after the answer bound of set_time_limits).
    // Numbers come back exactly; a text keeps every character of the value.
    // gnuplot answers on its error output, so a `set print` stays as it is.
    // While gnuplot reads inline data that the caller writes itself, or
    // waits in `pause mouse`, they give their no-answer results at once
    // (input_state() says why); after `pause -1` a newline ends the pause.
    std::vector<std::string> get_value_string(const std::vector<const char*>& names, const char* format);
    std::string get_value_string(const char* name, const char* format);
    std::vector<double> get_value_double(const std::vector<const char*>& names);
    double get_value_double(const char* name);

    // Arrow n (a new one for n <= 0) from (x1,y1) to (x2,y2); no_value_number
    // stands for the marked mouse points.
    Plot& command_arrow(const int& n, const char* style, const double& x1, const double& y1, const double& x2,
                        const double& y2);
    // Label n (a new one for n <= 0) at (x,y).
    Plot& command_label(const char* label, const int& n, const char* style, const double& x, const double& y);
    // Up to six columns as inline data (null or empty file) or into a data file
    // in gnuplot's working folder. A command that reads inline data is held
    // until the blocks it reads have come, one per call, and then goes to
    // gnuplot with them through `load` of a private file. Inline data that
    // no command waits for draws the last inline plot again with this block,
    // when that plot read one block; otherwise it goes down the pipe.
    Plot& plot_Vectors(const char* file, const std::vector<double>& vec1, const std::vector<double>& vec2,
                       const std::vector<double>& vec3, const std::vector<double>& vec4,
                       const std::vector<double>& vec5, const std::vector<double>& vec6);

private:
    FILE* pipe;
    // Written and never read (the core keeps its own), but it stays: the
    // object's layout is part of the exported ABI, which programs built
    // against an earlier korvel.h rely on.
    bool keep;
    std::string current_dir;  // the session's cached folder, as last returned
    // Shared by all copies of one Plot; the last copy's release closes it.
    std::shared_ptr<PlotCore> core;
};

}  // namespace KORVEL

#endif
