// An outside program built against the installed package: the library has
// initialised itself at load, and a Plot talks to the real gnuplot.
#include <korvel/gnuplot.hpp>
#include <korvel/korvel.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts failed checks over the whole run; main turns it into the exit status, 0 only when it is
// still zero.
int failures = 0;

// Reports a failed check and goes on, so one run lists several failures instead of stopping at the
// first.
void check(bool ok, const std::string& what) {
    if (!ok) {
        std::cerr << "FAILED: " << what << "\n";
        ++failures;
    }
}

// A file that can't be opened gives an empty string, not an exception, so it shows up as a failed
// comparison in the caller.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    fs::create_directories(data);

    // These checks come before a Plot exists, so what they find must already have been set up by
    // loading the library.
    check(KORVEL::Plot::initialization_var == 1, "initialised at load");
    check(KORVEL::get_version() == 1, "version 1");
    const std::string temp = KORVEL::get_path_temp();
    check(!temp.empty() && temp.back() == '/', "temp folder ends with the separator: " + temp);
    check(fs::is_regular_file(temp + "mouse_keep_1.gnu"), "mouse script written at load");
    check(KORVEL::get_path_exe() == "gnuplot", "default gnuplot command");

    const std::vector<double> none;
    {
        KORVEL::Plot plot;
        check(plot.get_FILE() != nullptr, "gnuplot started");
        plot.command("a = 2.5").command("s = \"text\"");
        const std::vector<double> numbers = plot.get_value_double({"a", "s", "undefined"});
        // The answers keep the order of the names asked for: a gives 2.5, while the string s and
        // the unset name each give no_value_number.
        check(numbers == std::vector<double>{2.5, KORVEL::no_value_number, KORVEL::no_value_number}, "numbers");

        // Must come before plot_Vectors: the bare name xy.dat is then expected in the data folder,
        // where read_file looks for it.
        plot.command_cd(("cd '" + data.string() + "'").c_str());
        check(plot.get_current_dir() == data.string() + "/", "working folder after cd: " + plot.get_current_dir());
        plot.plot_Vectors("xy.dat", {1, 2}, {3, 4}, none, none, none, none);
        check(read_file(data / "xy.dat") == "1.000000 3.000000 \n2.000000 4.000000 \n", "data file");

        try {
            // Two values against one. The check(false) after the call is reached only if nothing
            // was thrown.
            plot.plot_Vectors(nullptr, {1, 2}, {3}, none, none, none, none);
            check(false, "size mismatch throws");
        } catch (const char* error) {
            check(std::string(error) == "#Err: vec1 not the same size as vec2", "size error text");
        }
        // This error is thrown as a std::string, the size error above as a const char*, so each
        // needs its own handler type.
        try {
            plot.get_FILE_OPEN("no/such/folder/x.dat");
            check(false, "unopenable file throws");
        } catch (const std::string& error) {
            check(error == "#Err: can't open file: no/such/folder/x.dat", "file error text");
        }
        plot.command("stats 'xy.dat' using 1:2 nooutput");
        // The second column holds 3 and 4, hence 7.
        check(plot.get_value_double("STATS_sum_y") == 7, "gnuplot read the data file");
    }
    {
        // The second interface: typed answers, gnuplot's errors as korvel::Error.
        korvel::Gnuplot gp;
        gp << "stats '-' using 1:2 nooutput";
        // The stats '-' line has to go first, since it makes gnuplot read the block that follows;
        // 4 + 5 + 6 gives 15.
        gp.send(std::vector<int>{1, 2, 3}, std::vector<float>{4, 5, 6});
        check(gp.number("STATS_sum_y") == std::optional<double>(15), "korvel::Gnuplot sends a block");
        check(gp.text("undefined_name") == std::nullopt, "korvel::Gnuplot: undefined text");
        // Sending the bad option is outside the try block: the error is expected from check(), not
        // from the stream operator.
        gp << "set gird";
        try {
            gp.check();
            check(false, "check throws gnuplot's error");
        } catch (const korvel::Error& error) {
            check(std::string(error.what()).find("unrecognized option") != std::string::npos,
                  std::string("gnuplot's error text: ") + error.what());
        }
    }
    if (failures == 0) {
        std::cout << "korvel consumer: all checks passed\n";
    }
    return failures == 0 ? 0 : 1;
}
