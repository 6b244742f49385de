// Faults through the add-in with real gnuplot. After each one the host is
// still running, nothing is left behind, and a fresh plot answers a value
// query. SIGPIPE keeps its default action here, so a stray one ends the test.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include "tests/reliability/reliability_support.h"
#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

const std::string folder_error = "#Err: can't syncronize current folder for gnuplot and DLL";

bool is_handle_of(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A new plot in a cell of its own reads gnuplot's folder back: the whole road
// (start, commands, exchange file, wait) works.
void expect_later_calls_work(Workbook& book, const std::string& cell) {
    book.from(cell);
    const std::string handle = book.call("PlotCreate");
    ASSERT_EQ(handle, "Plot@" + cell + "_896@0");
    const std::string folder = book.call("PlotCurrentDir", {t(handle)});
    EXPECT_TRUE(!folder.empty() && folder.back() == '/' && folder.find("#Err") == std::string::npos) << folder;
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
}

// Ends the one gnuplot of ours after `delay`, from another thread.
std::thread kill_gnuplot_after(std::chrono::milliseconds delay) {
    const std::vector<int> running = wait_for_gnuplots(1);
    EXPECT_EQ(running.size(), 1u);
    return std::thread([running, delay] {
        std::this_thread::sleep_for(delay);
        for (int pid : running) ::kill(pid, SIGKILL);
    });
}

std::vector<double> numbers(std::size_t count) {
    std::vector<double> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<double>(i) * 0.25;
    return v;
}

}  // namespace

TEST(Faults, GnuplotKilledDuringCommandsInlineDataAndAQuery) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const std::set<std::string> children_before = own_children();
    const std::string ended = "#Err: gnuplot has ended: signal 9";

    // Commands: a long stream of them, gnuplot killed part-way. Every call
    // after the kill has been seen says so, and the version stays put.
    book.from("A1");
    std::string handle = book.call("PlotCreate");
    std::thread killer = kill_gnuplot_after(std::chrono::milliseconds(20));
    std::string last_handle = handle;
    int errors = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string shown = book.call(
            "PlotCommand", {t(last_handle), t("a" + std::to_string(i) + " = sin(" + std::to_string(i) + ")")});
        if (shown == ended) {
            ++errors;
        } else {
            ASSERT_EQ(errors, 0) << "a handle after the end was reported: " << shown;
            ASSERT_TRUE(is_handle_of(shown, "Plot@A1_896@")) << shown;
            last_handle = shown;
        }
    }
    killer.join();
    // The command processor may still be on its way out; its end shows soon.
    for (int i = 0; i < 500 && errors == 0; ++i) {
        const std::string shown = book.call("PlotCommand", {t(last_handle), t("")});
        if (shown == ended) {
            ++errors;
        } else {
            last_handle = shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_GT(errors, 0);
    EXPECT_EQ(book.call("PlotCommand", {t(last_handle), t("set grid")}), ended);
    EXPECT_EQ(book.call("PlotCurrentDir", {t(last_handle)}), ended);
    EXPECT_EQ(book.call("PlotVec", {t(last_handle), omitted(), n(1)}), ended);
    EXPECT_EQ(book.call("PlotCommand_label", {t(last_handle), omitted(), t("x")}), ended);
    // The version did not move: the create call recalculated gives the next one.
    const std::string version = last_handle.substr(last_handle.rfind('@') + 1);
    // The cell's formula, recalculated, starts a fresh gnuplot in place of the dead one.
    const std::string fresh = book.call("PlotCreate");
    EXPECT_EQ(fresh, "Plot@A1_896@0") << "after version " << version;
    EXPECT_EQ(book.call("PlotCommand", {t(fresh), t("set grid")}), "Plot@A1_896@1");
    EXPECT_EQ(book.call("PlotRemove", {t(fresh)}), fresh + " removed");

    // Inline data: ten megabytes of rows, gnuplot killed while it reads them.
    // The call itself reports success (the check comes first); the next one
    // reports the end.
    book.from("A2");
    handle = book.call("PlotCreate");
    handle = book.call("PlotCommand",
                       {t(handle), t("set terminal dumb; set output '/dev/null'; plot '-' using 1:2 with lines")});
    killer = kill_gnuplot_after(std::chrono::milliseconds(50));
    const std::vector<double> column = numbers(600000);
    const std::string after_data =
        book.call("PlotVec", {t(handle), omitted(), Value::number_column(column), Value::number_column(column)});
    killer.join();
    EXPECT_TRUE(is_handle_of(after_data, "Plot@A2_896@") || after_data == ended) << after_data;
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("set grid")}), ended);
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");

    // A value query: gnuplot is busy, then killed before it answers.
    book.from("A3");
    handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("pause 0.6")});
    killer = kill_gnuplot_after(std::chrono::milliseconds(200));
    EXPECT_EQ(book.call("PlotCurrentDir", {t(handle)}), folder_error);
    killer.join();
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("set grid")}), ended);
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");

    EXPECT_EQ(own_children(), children_before) << "a killed gnuplot was left unreaped";
    expect_later_calls_work(book, "B1");
}

// gnuplot missing from PATH, and path_exe naming something else: a program
// that plainly is not there is reported by PlotCreate itself, at once; one
// that starts and ends is reported by the next call; nothing is left
// running; and the same cell works again once the setting is back.
TEST(Faults, MissingGnuplotAndAPathExeThatIsSomethingElse) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const std::set<std::string> children_before = own_children();
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path folder = book.temp().path() / "a-folder";
    fs::create_directory(folder);
    const fs::path plain = book.temp().path() / "not-a-program";
    write_file(plain, "plot x\n");
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    const std::string cannot = "#Err: Can't create new Plot: ";
    const struct {
        const char* what;
        std::string path_exe;
        std::string search_path;
        std::string created;  // what PlotCreate shows; empty: a handle
        std::string later;    // what PlotCommand then shows; empty: a handle
    } cases[] = {
        {"gnuplot missing from PATH", "gnuplot", "/korvel-nowhere", cannot + "gnuplot not found on PATH", ""},
        {"a program that does not exist", "/korvel-nowhere/gnuplot", saved_path,
         cannot + "/korvel-nowhere/gnuplot not found", ""},
        {"a file that is not a program", plain.string(), saved_path, cannot + plain.string() + " is not executable",
         ""},
        {"a folder", folder.string(), saved_path, cannot + folder.string() + " is not executable", ""},
        {"a program that ends at once", "true", saved_path, "", "#Err: gnuplot has ended: exit status 0"},
        {"a shell line that fails", "korvel-nowhere-gnuplot 2>&1", saved_path, "",
         "#Err: gnuplot has ended: exit status 127"},
        {"a program that reads and never answers", "cat > /dev/null", saved_path, "", ""},
    };
    int row = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KORVEL::set_path_exe(c.path_exe);
        setenv("PATH", c.search_path.c_str(), 1);
        const std::string cell = "C" + std::to_string(row++);
        book.from(cell);
        std::string handle = book.call("PlotCreate");
        if (!c.created.empty()) {
            EXPECT_EQ(handle, c.created);
            EXPECT_EQ(own_children(), children_before) << "something was started";
            // Once the setting is right, the same cell's formula works.
            KORVEL::set_path_exe("gnuplot");
            setenv("PATH", saved_path.c_str(), 1);
            handle = book.call("PlotCreate");
            EXPECT_EQ(handle, "Plot@" + cell + "_896@0");
            EXPECT_EQ(book.call("PlotCurrentDir", {t(handle)}).back(), '/');
            EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
            continue;
        }
        ASSERT_EQ(handle, "Plot@" + cell + "_896@0");
        if (!c.later.empty()) {
            // The command processor ends on its own; wait for that.
            for (int i = 0; i < 500 && book.call("PlotCommand", {t(handle), t("")}) != c.later; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(book.call("PlotCommand", {t(handle), t("plot '-'")}), c.later);
            EXPECT_EQ(book.call("PlotVec", {t(handle), omitted(), Value::number_column(numbers(100000))}), c.later);
            EXPECT_EQ(book.call("PlotCurrentDir", {t(handle)}), c.later);
        } else {
            KORVEL::set_time_limits(10, 30, 0.2);  // it never answers
            handle = book.call("PlotCommand", {t(handle), t("plot '-'")});
            handle = book.call("PlotVec", {t(handle), omitted(), Value::number_column(numbers(100000))});
            handle = book.call("PlotCommand_label", {t(handle), omitted(), t("x")});
            EXPECT_TRUE(is_handle_of(handle, "Plot@" + cell)) << handle;
            EXPECT_EQ(book.call("PlotCurrentDir", {t(handle)}), folder_error);
            EXPECT_EQ(book.call("PlotVec", {t(handle), t("data.txt"), n(1)}), folder_error);
            KORVEL::set_time_limits(10, 30, 10);
        }
        EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
        setenv("PATH", saved_path.c_str(), 1);
    }
    KORVEL::set_path_exe("gnuplot");
    EXPECT_EQ(own_children(), children_before);
    expect_later_calls_work(book, "D1");

    // A shell builtin in front of the program is left to the shell, and works.
    KORVEL::set_path_exe("exec gnuplot");
    expect_later_calls_work(book, "D2");
    KORVEL::set_path_exe("gnuplot");
}

// The plot's private folder broken under it: queries still answer, since
// gnuplot answers on its error output, which Korvel holds open; inline data
// that cannot be written into the folder goes down the pipe instead, the
// PlotVec says why, and nothing is ever written through a planted link.
TEST(Faults, PrivateFolderBrokenBetweenCalls) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const fs::path root = book.temp().path();
    const fs::path victim = root.parent_path() / ("korvel-victim-" + std::to_string(::getpid()));
    write_file(victim, "precious\n");

    book.from("E1");
    std::string handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("set terminal unknown")});
    fs::path temp;  // the plot's own folder
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().filename().string().rfind("plot-", 0) == 0) temp = entry.path();
    }
    ASSERT_FALSE(temp.empty());
    auto folder_now = [&] { return book.call("PlotCurrentDir", {t(handle)}); };
    // A folder-changing command reads gnuplot's folder again (one query).
    auto read_folder_again = [&] { handle = book.call("PlotCommand", {t(handle), t("cd '.'")}); };
    // An inline plot: its data goes into the next file the plot loads.
    int loads = 0;
    std::string vec_shows;  // what the inline plot's PlotVec showed
    auto plot_inline = [&] {
        ++loads;
        handle = book.call("PlotCommand", {t(handle), t("plot '-' using 1:2")});
        vec_shows =
            book.call("PlotVec", {t(handle), omitted(), Value::number_column({1, 2}), Value::number_column({3, 4})});
        if (is_handle_of(vec_shows, "Plot@")) handle = vec_shows;
    };
    ASSERT_EQ(folder_now().back(), '/');
    // The file the next inline plot loads; each load has a name of its own.
    const auto next_load = [&] { return temp / ("inline-" + std::to_string(loads + 1) + ".gnu"); };
    const auto last_load = [&] { return temp / ("inline-" + std::to_string(loads) + ".gnu"); };

    const struct {
        const char* what;
        std::function<bool()> break_it;
        std::function<void()> mend_it;
    } cases[] = {
        {"private folder deleted", [&] { return fs::remove_all(temp) > 0; }, [&] { fs::create_directory(temp); }},
        {"the next inline file a folder", [&] { return fs::create_directory(next_load()); },
         [&] { fs::remove_all(last_load()); }},
        {"the next inline file a link",
         [&] {
             fs::create_symlink(victim, next_load());
             return true;
         },
         [&] { fs::remove(last_load()); }},
        {"private folder made read-only",
         [&] {
             return ::mount(temp.c_str(), temp.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                    ::mount(nullptr, temp.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
         },
         [&] { ::umount(temp.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.break_it()) {
            ::umount(temp.c_str());
            std::cout << "[ SKIPPED  ] " << c.what << ": this machine does not allow it\n";
            continue;
        }
        read_folder_again();
        EXPECT_EQ(folder_now().back(), '/');
        plot_inline();
        EXPECT_TRUE(is_handle_of(vec_shows, "#Err: can't write Korvel's file " + last_load().string() + ": "))
            << vec_shows;
        EXPECT_NE(vec_shows.find("; its lines went down gnuplot's input instead"), std::string::npos) << vec_shows;
        const std::string said = book.call("PlotMessages", {t(handle)});
        EXPECT_EQ(said.find("invalid command"), std::string::npos) << said;
        EXPECT_EQ(said.find("line 1"), std::string::npos) << said;
        c.mend_it();
        plot_inline();
        EXPECT_TRUE(is_handle_of(vec_shows, "Plot@E1_896@")) << vec_shows;
    }
    EXPECT_EQ(read_file(victim), "precious\n") << "something wrote through the planted link";
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    fs::remove(victim);
}

// A data file on a full disk is reported, not passed off as written.
TEST(Faults, DataFileOnAFullDisk) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const fs::path small = book.temp().path() / "small-disk";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    book.from("F1");
    std::string handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("cd '" + small.string() + "'")});
    const std::vector<double> many = numbers(50000);  // about 600 kB of rows
    EXPECT_EQ(book.call("PlotVec", {t(handle), t("data.txt"), Value::number_column(many)}),
              "#Err: can't write file: data.txt");
    // The disk has room again for a small file, which then holds all it should.
    handle = book.call("PlotVec", {t(handle), t("data.txt"), Value::number_column({1.5, 2.5})});
    EXPECT_TRUE(is_handle_of(handle, "Plot@F1_896@")) << handle;
    EXPECT_EQ(read_file(small / "data.txt"), "1.500000 \n2.500000 \n");
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    ::umount(small.c_str());
    expect_later_calls_work(book, "F2");
}
