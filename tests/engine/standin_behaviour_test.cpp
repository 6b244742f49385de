// Plot behaviour that the stand-in makes visible: what is sent when, the
// folder cache, data files, error texts, and pipe ownership.
#include <gtest/gtest.h>

#include <functional>

#include "engine/korvel.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

const std::vector<double> none;

int queries_in(const std::string& log) {
    int count = 0;
    for (std::size_t at = log.find("\nset print \""); at != std::string::npos;
         at = log.find("\nset print \"", at + 1)) {
        ++count;
    }
    return count;
}

// Neither a data row nor the end marker of inline data reached the pipe.
void expect_no_data_sent(const std::string& log) {
    EXPECT_EQ(log.find("1.000000"), std::string::npos);
    EXPECT_EQ(count_lines(log, "e"), 0);
}

}  // namespace

// The folder is read once and cached; command_cd reads it again.
TEST(StandinPlot, WorkingFolderCacheAndCommandCd) {
    PrivateTempFolder temp;
    Standin standin(temp);
    const fs::path elsewhere = temp.path() / "else where";
    fs::create_directory(elsewhere);
    {
        Plot plot;
        const std::string first = plot.get_current_dir();
        EXPECT_EQ(first, fs::current_path().string() + "/");
        EXPECT_EQ(plot.get_current_dir(), first);
        EXPECT_EQ(plot.get_FILE_OPEN(nullptr), plot.get_FILE());
        EXPECT_EQ(plot.get_FILE_OPEN(""), plot.get_FILE());

        plot.command_cd(cd_line(elsewhere).c_str());
        EXPECT_EQ(plot.get_current_dir(), elsewhere.string() + "/");
        EXPECT_EQ(plot.get_current_dir(), elsewhere.string() + "/");
        plot.command("cd '/'");  // a cd through command does not refresh the cache
        EXPECT_EQ(plot.get_current_dir(), elsewhere.string() + "/");
    }
    // One query for the first read, one for command_cd, none for the cached reads.
    EXPECT_EQ(queries_in(standin.log()), 2);
}

TEST(StandinPlot, DataFilesGoToTheWorkingFolderAndNotThePipe) {
    PrivateTempFolder temp;
    Standin standin(temp);
    {
        Plot plot;
        plot.command_cd(cd_line(temp.path()).c_str());
        plot.plot_Vectors("two.dat", {1, 2}, {10, 20.5}, none, none, none, none);
        plot.plot_Vectors("empty.dat", none, none, none, none, none, none);
        write_file(temp.path() / "old.dat", "old contents\n");
        plot.plot_Vectors("old.dat", {3}, none, none, none, none, none);
    }
    EXPECT_EQ(read_file(temp.path() / "two.dat"), "1.000000 10.000000 \n2.000000 20.500000 \n");
    EXPECT_EQ(read_file(temp.path() / "empty.dat"), "");
    EXPECT_EQ(read_file(temp.path() / "old.dat"), "3.000000 \n");
    expect_no_data_sent(standin.log());
}

// Column-size errors come as C texts; the named file is left empty, and the
// pipe gets nothing.
TEST(StandinPlot, ColumnSizeErrors) {
    PrivateTempFolder temp;
    Standin standin(temp);
    const std::vector<double> three = {1, 2, 3}, two = {1, 2};
    struct Case {
        std::vector<std::vector<double>> columns;
        const char* error;
    };
    const Case cases[] = {
        {{none, {1}, none, none, none, none}, "#Err: vec1 not the same size as vec2"},
        {{three, three, two, none, none, none}, "#Err: vec1 not the same size as vec3"},
        {{three, none, none, two, none, none}, "#Err: vec1 not the same size as vec4"},
        {{three, three, three, three, two, none}, "#Err: vec1 not the same size as vec5"},
        {{three, none, none, none, none, {1, 2, 3, 4}}, "#Err: vec1 not the same size as vec6"},
        {{three, two, two, two, two, two}, "#Err: vec1 not the same size as vec2"},  // lowest column wins
    };
    {
        Plot plot;
        plot.command_cd(cd_line(temp.path()).c_str());
        for (const Case& c : cases) {
            const auto& v = c.columns;
            for (const char* file : {static_cast<const char*>(nullptr), "mismatch.dat"}) {
                write_file(temp.path() / "mismatch.dat", "previous\n");
                const ThrownText thrown =
                    error_text_of([&] { plot.plot_Vectors(file, v[0], v[1], v[2], v[3], v[4], v[5]); });
                EXPECT_TRUE(thrown.thrown && thrown.as_c_text) << c.error;
                EXPECT_EQ(thrown.text, c.error);
                if (file != nullptr) {
                    EXPECT_EQ(read_file(temp.path() / "mismatch.dat"), "");
                }
            }
        }
    }
    expect_no_data_sent(standin.log());
}

// The other error texts come as std::string.
TEST(StandinPlot, FileAndFolderErrors) {
    PrivateTempFolder temp;
    {
        Standin standin(temp);
        Plot plot;
        const ThrownText thrown = error_text_of([&] { plot.get_FILE_OPEN("no/such/folder/data.dat"); });
        EXPECT_TRUE(thrown.thrown && !thrown.as_c_text);
        EXPECT_EQ(thrown.text, "#Err: can't open file: no/such/folder/data.dat");
        const ThrownText through_vectors =
            error_text_of([&] { plot.plot_Vectors("no/such/folder/data.dat", {1}, none, none, none, none, none); });
        EXPECT_EQ(through_vectors.text, "#Err: can't open file: no/such/folder/data.dat");
    }
    // A command processor that runs but no gnuplot: nobody answers.
    set_path_exe("true");
    Plot silent;
    const std::string folder_error = "#Err: can't syncronize current folder for gnuplot and DLL";
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { silent.get_current_dir(); },
             [&] { silent.get_FILE_OPEN("data.dat"); },
             [&] { silent.plot_Vectors("data.dat", {1}, none, none, none, none, none); },
         }) {
        const ThrownText thrown = error_text_of(call);
        EXPECT_TRUE(thrown.thrown && !thrown.as_c_text);
        EXPECT_EQ(thrown.text, folder_error);
    }
    set_path_exe("gnuplot");
}

// keep: the pipe outlives the Plot (and stays Korvel's to close, at exit);
// copies share one pipe that the last one closes.
TEST(StandinPlot, PipeOwnership) {
    PrivateTempFolder temp;
    Standin standin(temp);
    std::FILE* kept_pipe = nullptr;
    {
        Plot kept(true);
        kept_pipe = kept.get_FILE();
    }
    ASSERT_NE(kept_pipe, nullptr);
    std::fputs("still open\n", kept_pipe);
    std::fflush(kept_pipe);

    {
        Plot original;
        {
            Plot copy(original);
            Plot assigned(true);
            assigned = original;
            assigned = assigned;
            EXPECT_EQ(copy.get_FILE(), original.get_FILE());
            EXPECT_EQ(assigned.get_FILE(), original.get_FILE());
            copy.command("from the copy");
        }
        original.command("after the copies");
    }
    std::fputs("last line\n", kept_pipe);
    std::fflush(kept_pipe);
    const std::string log = wait_for_text(temp.path() / "standin.log", "last line\n");
    EXPECT_EQ(count_lines(log, "still open"), 1);
    EXPECT_EQ(count_lines(log, "from the copy"), 1);
    EXPECT_EQ(count_lines(log, "after the copies"), 1);
    EXPECT_EQ(count_lines(log, "last line"), 1);
}

// The command line: path_exe as it stands, " -persist" appended for keep.
TEST(StandinPlot, CommandLine) {
    PrivateTempFolder temp;
    const fs::path args = temp.path() / "args.txt";
    set_path_exe("printf '[%s]' >>'" + args.string() + "'");
    { Plot plain; }
    { Plot kept(true); }
    EXPECT_EQ(wait_for_text(args, "[-persist]"), "[][-persist]");
    set_path_exe("gnuplot");
}
