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

    // Commands: a long stream of them, gnuplot killed part-way.
    book.from("A1");
    std::string handle = book.call("PlotCreate");
    std::thread killer = kill_gnuplot_after(std::chrono::milliseconds(20));
    for (int i = 0; i < 3000; ++i) {
        handle = book.call("PlotCommand", {t(handle), t("a" + std::to_string(i) + " = sin(" + std::to_string(i) + ")")});
        ASSERT_TRUE(is_handle_of(handle, "Plot@A1_896@")) << handle;
    }
    killer.join();
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");

    // Inline data: ten megabytes of rows, gnuplot killed while it reads them.
    book.from("A2");
    handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("set terminal dumb; set output '/dev/null'; plot '-' using 1:2 with lines")});
    killer = kill_gnuplot_after(std::chrono::milliseconds(50));
    const std::vector<double> column = numbers(600000);
    handle = book.call("PlotVec", {t(handle), omitted(), Value::number_column(column), Value::number_column(column)});
    killer.join();
    EXPECT_TRUE(is_handle_of(handle, "Plot@A2_896@")) << handle;
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");

    // A value query: gnuplot is busy, then killed before it answers.
    book.from("A3");
    handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("pause 0.6")});
    killer = kill_gnuplot_after(std::chrono::milliseconds(200));
    EXPECT_EQ(book.call("PlotCurrentDir", {t(handle)}), folder_error);
    killer.join();
    handle = book.call("PlotCommand", {t(handle), t("set grid")});
    EXPECT_TRUE(is_handle_of(handle, "Plot@A3_896@")) << handle;
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");

    EXPECT_EQ(own_children(), children_before) << "a killed gnuplot was left unreaped";
    expect_later_calls_work(book, "B1");
}

// gnuplot missing from PATH, and path_exe naming something else: every
// function still answers, nothing is left running, and gnuplot works again
// once the setting is back.
TEST(Faults, MissingGnuplotAndAPathExeThatIsSomethingElse) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const std::set<std::string> children_before = own_children();
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path folder = book.temp().path() / "a-folder";
    fs::create_directory(folder);
    const struct {
        const char* what;
        std::string path_exe;
        std::string search_path;
    } cases[] = {
        {"gnuplot missing from PATH", "gnuplot", "/korvel-nowhere"},
        {"a program that does not exist", "/korvel-nowhere/gnuplot", saved_path},
        {"a file that is not a program", "/etc/hostname", saved_path},
        {"a folder", folder.string(), saved_path},
        {"a program that ends at once", "true", saved_path},
        {"a program that reads and never answers", "cat > /dev/null", saved_path},
    };
    int row = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KORVEL::set_path_exe(c.path_exe);
        setenv("PATH", c.search_path.c_str(), 1);
        const std::string cell = "C" + std::to_string(row++);
        book.from(cell);
        std::string handle = book.call("PlotCreate");
        ASSERT_EQ(handle, "Plot@" + cell + "_896@0");
        // Give a command processor that fails time to end, so the writes
        // below meet a closed pipe.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        handle = book.call("PlotCommand", {t(handle), t("plot '-'")});
        handle = book.call("PlotVec", {t(handle), omitted(), Value::number_column(numbers(100000))});
        handle = book.call("PlotCommand_label", {t(handle), omitted(), t("x")});
        EXPECT_TRUE(is_handle_of(handle, "Plot@" + cell)) << handle;
        EXPECT_EQ(book.call("PlotCurrentDir", {t(handle)}), folder_error);
        EXPECT_EQ(book.call("PlotVec", {t(handle), t("data.txt"), n(1)}), folder_error);
        EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
        setenv("PATH", saved_path.c_str(), 1);
    }
    KORVEL::set_path_exe("gnuplot");
    EXPECT_EQ(own_children(), children_before);
    expect_later_calls_work(book, "D1");
}

// The temp folder and the exchange file go wrong between calls. Each query
// then reports the folder error, nothing is written where it should not be,
// and queries work again once the folder is usable.
TEST(Faults, TempFolderAndExchangeFileBrokenBetweenCalls) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const fs::path temp = book.temp().path();
    const fs::path exchange = temp / "ravelin_temp.txt";
    const fs::path victim = temp.parent_path() / ("korvel-victim-" + std::to_string(::getpid()));
    write_file(victim, "precious\n");
    const fs::path read_only = temp.parent_path() / ("korvel-ro-" + std::to_string(::getpid()));
    fs::create_directories(read_only);

    book.from("E1");
    std::string handle = book.call("PlotCreate");
    auto folder_now = [&] { return book.call("PlotCurrentDir", {t(handle)}); };
    // A folder-changing command reads gnuplot's folder again (one query).
    auto read_folder_again = [&] { handle = book.call("PlotCommand", {t(handle), t("cd '.'")}); };
    ASSERT_EQ(folder_now().back(), '/');

    const struct {
        const char* what;
        std::function<bool()> break_it;
        std::function<void()> mend_it;
    } cases[] = {
        {"temp folder deleted", [&] { return fs::remove_all(temp) > 0; }, [&] { fs::create_directory(temp); }},
        {"exchange file replaced by a folder", [&] { fs::remove(exchange); return fs::create_directory(exchange); },
         [&] { fs::remove(exchange); }},
        {"exchange file replaced by a link",
         [&] {
             fs::remove(exchange);
             fs::create_symlink(victim, exchange);
             return true;
         },
         [&] { fs::remove(exchange); }},
        {"temp folder made read-only",
         [&] { return ::mount(temp.c_str(), read_only.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                      ::mount(nullptr, read_only.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0 &&
                      (KORVEL::set_path_temp(read_only.string() + "/"), true); },
         [&] {
             ::umount(read_only.c_str());
             KORVEL::set_path_temp(book.temp().folder());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.break_it()) {
            ::umount(read_only.c_str());
            KORVEL::set_path_temp(book.temp().folder());
            std::cout << "[ SKIPPED  ] " << c.what << ": this machine does not allow it\n";
            continue;
        }
        read_folder_again();
        EXPECT_EQ(folder_now(), folder_error);
        handle = book.call("PlotCommand", {t(handle), t("set grid")});
        EXPECT_TRUE(is_handle_of(handle, "Plot@E1_896@")) << handle;
        c.mend_it();
        read_folder_again();
        EXPECT_EQ(folder_now().back(), '/');
    }
    EXPECT_EQ(read_file(victim), "precious\n") << "something wrote through the planted link";
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    fs::remove(victim);
    fs::remove(read_only);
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
