// Key 5 loads only the script Korvel wrote, and the files Korvel writes for
// gnuplot to load are written whole or not at all: a full disk, a file size
// limit or a read-only folder is reported, never left half written.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "engine/paths.h"
#include "engine/user_texts.h"
#include "tests/support/child_report.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

// The command key 5 is bound to, as gnuplot's `show bind` lists it between
// backquotes; empty when 5 is not bound.
std::string key_five_command(Plot& plot) {
    plot.command("show bind");
    std::istringstream lines(plot.messages());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(" 5 ", 0) == 0 && line.find('`') != std::string::npos) {
            const std::size_t from = line.find('`') + 1;
            return line.substr(from, line.rfind('`') - from);
        }
    }
    return std::string();
}

}  // namespace

// A script planted in the folder named after the load, one that would run a
// shell command as the user: the binding still names the copy written at
// load, and what gnuplot runs on key 5 (the bound command, sent as text) is
// that copy, not the planted one.
TEST(KeyFive, LoadsTheScriptWrittenAtLoadWhateverTheFolderSaysLater) {
    const std::string at_load = bound_mouse_script_path();
    ASSERT_FALSE(at_load.empty());
    PrivateTempFolder temp;
    const fs::path marker = temp.path() / "planted-script-ran";
    write_file(temp.path() / "mouse_keep_1.gnu", "system 'touch " + marker.string() + "'\nprint 'planted'\n");
    ASSERT_NE(mouse_script_path(), at_load);

    Plot plot;
    const std::string bound = key_five_command(plot);
    EXPECT_EQ(bound, "load '" + escape_single_quoted(at_load) + "'");
    plot.command(bound.c_str());
    const std::string said = plot.messages();
    EXPECT_NE(said.find("MOUSE_X not defined, please click on the graph"), std::string::npos) << said;
    EXPECT_EQ(said.find("planted"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(read_file(at_load), golden("mouse_keep_1.gnu"));
}

namespace {

// A way a write fails, on the folder given: prepare readies the folder
// (false when this machine cannot simulate the fault, with why in skip),
// apply makes later writes there fail, lift lets them succeed again.
struct Fault {
    const char* name;
    const char* reason;  // the system's text for the failure
    std::function<bool(const fs::path& folder, std::string& skip)> prepare;
    std::function<void(const fs::path& folder)> apply;
    std::function<void(const fs::path& folder)> lift;
};

void set_file_size_limit(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool no_preparation(const fs::path&, std::string&) { return true; }

// Mounts in a namespace of the child's own, which ends with it, so that no
// mount outlives the test; only root may.
bool own_mounts(std::string& skip) {
    if (::getuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        skip = "needs root, to mount a small or read-only folder";
        return false;
    }
    return true;
}

bool mount_small_disk(const fs::path& folder, std::string& skip) {
    if (!own_mounts(skip)) return false;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
        skip = "tmpfs cannot be mounted here";
        return false;
    }
    return true;
}

// The small disk filled to the last byte.
void fill_disk(const fs::path& folder) {
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    const std::string page(4096, 'f');
    while (filler != nullptr && std::fwrite(page.data(), 1, page.size(), filler) == page.size() &&
           std::fflush(filler) == 0) {
    }
    if (filler != nullptr) std::fclose(filler);
}

bool may_mount(const fs::path&, std::string& skip) { return own_mounts(skip); }

// A read-only bind mount over the folder: what was open for writing before
// stays writable (gnuplot's error output), as on a disk remounted read-only
// under a running program.
void make_read_only(const fs::path& folder) {
    ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr);
    ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
}

const Fault faults[] = {
    {"file size limit, nothing fits", "File too large", no_preparation, [](const fs::path&) { set_file_size_limit(0); },
     [](const fs::path&) { set_file_size_limit(RLIM_INFINITY); }},
    {"file size limit, a part fits", "File too large", no_preparation,
     [](const fs::path&) { set_file_size_limit(300); }, [](const fs::path&) { set_file_size_limit(RLIM_INFINITY); }},
    {"full disk", "No space left on device", mount_small_disk, fill_disk,
     [](const fs::path& folder) { fs::remove(folder / "filler"); }},
    {"read-only folder", "Read-only file system", may_mount, make_read_only,
     [](const fs::path& folder) { ::umount2(folder.c_str(), MNT_DETACH); }},
};

// The folder's files whose names start with stem.
std::vector<std::string> files_named(const fs::path& folder, const std::string& stem) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0) names.push_back(entry.path().string());
    }
    return names;
}

std::string only_plot_folder(const fs::path& folder) {
    const std::vector<std::string> plots = files_named(folder, "plot-");
    return plots.size() == 1 ? plots.front() + "/" : std::string();
}

}  // namespace

// The script cannot be written at load: no part of it is left, a Plot then
// does not start gnuplot and says why, and once writes succeed again the
// next Plot writes the script where the load placed it and binds key 5 to it.
TEST(UnwrittenFiles, MouseScriptWrittenAgainAtTheNextPlot) {
    for (const Fault& fault : faults) {
        PrivateTempFolder temp;
        const fs::path folder = temp.path() / "at-load";
        fs::create_directory(folder);
        const std::string report = report_from_child([&] {
            std::string skip;
            if (!fault.prepare(folder, skip)) return "skip: " + skip;
            fault.apply(folder);
            const std::string script = (folder / "mouse_keep_1.gnu").string();
            place_mouse_script(script);  // what the load does
            std::string found;
            if (fs::exists(script)) found += "a script was left at load\n";
            expect_same(found, "bound at load", bound_mouse_script_path(), "");
            {
                Plot refused;
                expect_same(found, "end_reason", refused.end_reason(),
                            mouse_script_unwritten_reason + script + ": " + fault.reason);
                refused.command("print 'not started'");
                expect_same(found, "messages of a plot that did not start", refused.messages(), "");
            }
            if (fs::exists(script)) found += "a script was left by the refused plot\n";
            fault.lift(folder);
            Plot started;
            expect_same(found, "end_reason once writable", started.end_reason(), "");
            expect_same(found, "the script", read_file(script), golden("mouse_keep_1.gnu"));
            expect_same(found, "bound", bound_mouse_script_path(), script);
            started.command("show bind");
            if (started.messages().find("load '" + escape_single_quoted(script) + "'") == std::string::npos) {
                found += "key 5 is not bound to the script written\n";
            }
            return found;
        });
        if (report.rfind("skip: ", 0) == 0) {
            std::cout << "[ skipped  ] " << fault.name << ": " << report.substr(6) << "\n";
            continue;
        }
        EXPECT_EQ(report, "") << fault.name;
    }
}

// A held inline plot whose file cannot be written: the PlotVec that
// completes it (and the redraw of a recalculated block) fails with the
// reason, no part of a file is left for gnuplot, and nothing is lost: the
// lines went down the pipe, so gnuplot drew the rows, and the plot is still
// kept to be drawn again.
TEST(UnwrittenFiles, InlinePlotFileFailsTheCallAndLosesNothing) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "the redraw needs a window terminal (run under xvfb-run)";
    }
    std::vector<double> x(3000);
    std::vector<double> y(3000);
    std::vector<double> y_again(3000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i);
        y[i] = 0.5 * x[i];
        y_again[i] = 2 * x[i];
    }
    const std::vector<double> none;
    for (const Fault& fault : faults) {
        PrivateTempFolder temp;
        const fs::path folder = temp.path() / "plots";
        fs::create_directory(folder);
        const std::string report = report_from_child([&] {
            std::string skip;
            if (!fault.prepare(folder, skip)) return "skip: " + skip;
            set_path_temp(folder.string() + "/");
            Plot plot;
            std::string found;
            expect_same(found, "end_reason", plot.end_reason(), "");
            const std::string plot_folder = only_plot_folder(folder);
            const std::string expected = private_file_unwritten_error + plot_folder + "inline-1.gnu: " + fault.reason +
                                         private_file_unwritten_error_end;
            plot.command("plot '-' using 1:2 with lines");
            fault.apply(folder);
            const ThrownText first = error_text_of([&] { plot.plot_Vectors(nullptr, x, y, none, none, none, none); });
            expect_same(found, "the filling PlotVec threw", first.text, expected);
            if (!files_named(folder, "inline-").empty()) found += "an inline file was left\n";
            fault.lift(folder);
            expect_same(found, "drawn max", to_text(plot.get_value_double("GPVAL_DATA_Y_MAX")), "1499.5");
            fault.apply(folder);
            const ThrownText again =
                error_text_of([&] { plot.plot_Vectors(nullptr, x, y_again, none, none, none, none); });
            expect_same(found, "the redraw threw", again.text,
                        private_file_unwritten_error + plot_folder + "inline-2.gnu: " + fault.reason +
                            private_file_unwritten_error_end);
            if (!files_named(folder, "inline-").empty()) found += "an inline file was left by the redraw\n";
            fault.lift(folder);
            expect_same(found, "redrawn max", to_text(plot.get_value_double("GPVAL_DATA_Y_MAX")), "5998");
            // Writable again: the next redraw goes through its file, as usual.
            const ThrownText fine = error_text_of([&] { plot.plot_Vectors(nullptr, x, y, none, none, none, none); });
            expect_same(found, "a redraw once writable", fine.text, "");
            expect_same(found, "max once writable", to_text(plot.get_value_double("GPVAL_DATA_Y_MAX")), "1499.5");
            return found;
        });
        if (report.rfind("skip: ", 0) == 0) {
            std::cout << "[ skipped  ] " << fault.name << ": " << report.substr(6) << "\n";
            continue;
        }
        EXPECT_EQ(report, "") << fault.name;
    }
}
