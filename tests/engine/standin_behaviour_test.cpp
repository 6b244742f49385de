// The stand-in's own behaviour, checked against real gnuplot: its answers to
// Korvel's query lines, its loads and its complaints; then Plot behaviour
// that the stand-in makes visible: what is sent when, the folder cache, data
// files, error texts, and pipe ownership.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "engine/korvel.h"
#include "engine/value_query.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

const std::vector<double> none;

// The queries in the log: each starts with a line that prints the opening
// of its frame, printerr "<marker>[".
int queries_in(const std::string& log) {
    const std::string start = "printerr \"" + KORVEL::query_marker_stem() + "-";
    int count = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, start.size(), start) != 0) {
            continue;
        }
        const std::string::size_type colon = line.find_first_not_of("0123456789", start.size());
        count += line.compare(colon, 3, ":[\"") == 0 ? 1 : 0;
    }
    return count;
}

// Neither a data row nor the end marker of inline data reached the pipe.
void expect_no_data_sent(const std::string& log) {
    EXPECT_EQ(log.find("1.000000"), std::string::npos);
    EXPECT_EQ(count_lines(log, "e"), 0);
}

// The variables both programs know: the stand-in from its table, gnuplot
// from the same lines run first.
const std::string shared_variables = "a=3.5\ns=\"txt\"\nn=7\nw=-0.1\n";

// What a program wrote when it read pipe in its own folder, where the given
// files were laid first.
struct Outcome {
    std::string error_output;
    std::string out_txt;  // what a set print 'out.txt' left there
};

Outcome run_program(const std::string& program, const fs::path& folder, const std::string& pipe,
                    const std::map<std::string, std::string>& files) {
    fs::create_directories(folder);
    for (const auto& [name, content] : files) {
        fs::create_directories((folder / name).parent_path());
        write_file(folder / name, content);
    }
    write_file(folder / "pipe.in", pipe);
    const std::string line = "cd '" + folder.string() + "' && " + program + " <pipe.in >pipe.out 2>pipe.err";
    // gnuplot's exit status tells whether some line failed, which the
    // error output shows in full.
    static_cast<void>(std::system(line.c_str()));
    return Outcome{read_file(folder / "pipe.err"), fs::exists(folder / "out.txt") ? read_file(folder / "out.txt") : ""};
}

// The lines of Korvel's queries, in their three forms and the expressions'.
std::string names_query(const std::string& m, const std::vector<std::string>& names, const std::string& format) {
    std::string lines = "printerr \"" + m + "[\";_korvel(n,i)=exists(n)?sprintf(\"" + m + "%d:%" + format + m +
                        ".\",i,value(n)):sprintf(\"" + m + "%d:0000" + m + ".\",i)\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        lines += "printerr _korvel(\"" + names[i] + "\"," + std::to_string(i + 1) + ")\n";
    }
    return lines + "printerr \"" + m + "!\";reset errors\n";
}

std::string name_query(const std::string& m, const std::string& name, const std::string& format) {
    return "printerr \"" + m + "[\";printerr exists(\"" + name + "\")?sprintf(\"" + m + "1:%" + format + m +
           ".\",value(\"" + name + "\")):\"" + m + "1:0000" + m + ".\"\nprinterr \"" + m + "!\";reset errors\n";
}

std::string expressions_query(const std::string& m, const std::vector<std::string>& expressions) {
    std::string lines = "printerr \"" + m + "[\"";
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        lines += ";printerr sprintf(\"" + m + std::to_string(i + 1) + ":%.17g" + m + ".\",(" + expressions[i] + "))";
    }
    return lines + "\nprinterr \"" + m + "!\"\n";
}

}  // namespace

// Each case goes to real gnuplot and to the stand-in alike, which must write
// the same bytes on the error output (the answers' frames, the complaints)
// and into the user's set print file.
TEST(StandinItself, AnswersAndComplainsAsGnuplotDoes) {
    PrivateTempFolder temp;
    StandinProgram standin(temp, shared_variables);
    const std::string m = "k1a2b3c4d-7:";
    struct Case {
        const char* what;
        std::string pipe;
        std::map<std::string, std::string> files;
    };
    const std::vector<Case> cases = {
        {"several names: a text under a number format, an undefined name",
         names_query(m, {"a", "s", "nosuch", "n", "w"}, ".17g") + names_query(m, {"s", "a"}, "s"),
         {}},
        {"one name, defined, undefined, unformattable",
         name_query(m, "s", "s") + name_query(m, "nosuch", "f") + name_query(m, "a", "s") +
             name_query(m, "GPVAL_PWD", "d"),
         {}},
        {"a round trip", "printerr \"" + m + "[\";printerr \"" + m + "!\"\n", {}},
        {"expressions: variables, numbers, an unknown name ends its line",
         expressions_query(m, {"n", "a", "42", "-2.5e3"}) + expressions_query(m, {"n", "nosuch", "a"}) +
             expressions_query(m, {"s"}),
         {}},
        {"a user's set print survives a query",
         "set print 'out.txt'\n" + names_query(m, {"a", "n"}, "g") + "print \"x\"\nprint a, n, s, 0x10\n" +
             name_query(m, "s", "s") + "unset print\nprint \"to the error output\"\n",
         {}},
        {"set print append, set print",
         "set print \"out.txt\"\nprint \"one\"\nset print\nset print \"out.txt\" append\nprint \"two\"\nset print\n"
         "print \"three\"\n",
         {}},
        {"an unknown command on the pipe, with a caret under it", "print 1; invalid here; print 2\n   invalid\n", {}},
        {"a loaded file's error names the file and its line, and abandons every load",
         "load 'outer.gnu'; print \"rest of the line\"\nprint \"next line\"\n",
         {{"outer.gnu", "print \"outer\"\nload \"sub/inner.gnu\"\nprint \"outer after\"\n"},
          {"sub/inner.gnu", "print \"inner\"\r\n  invalid x\r\nprint \"never\"\r\n"}}},
        {"an error of a value inside a loaded file",
         "load 'inline-3.gnu'\nprint \"after\"\n",
         {{"inline-3.gnu",
           "set table 'table.txt'\nplot '-' using 1:2\n1 2\n3 4\ne\nunset table\n"
           "print sprintf(\"%d\", s)\nprint \"never\"\n"}}},
        {"exit in a loaded file ends that file only",
         "load 'exits.gnu'; print \"same line\"\nprint \"next\"\n",
         {{"exits.gnu", "print \"before\"\nexit\nprint \"never\"\n"}}},
        {"a file that cannot be loaded", "load 'no such file.gnu'; print 1\nprint 2\n", {}},
        {"pause with a text", "pause 0.01 \"paused\"\nprint \"after the pause\"\n", {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const fs::path folder = temp.path() / ("case " + std::to_string(i));
        const Outcome expected = run_program("gnuplot", folder / "gnuplot", shared_variables + c.pipe, c.files);
        const Outcome got = run_program(standin.command(), folder / "standin", c.pipe, c.files);
        EXPECT_FALSE(expected.error_output.empty()) << c.what;  // every case makes gnuplot speak
        EXPECT_EQ(got.error_output, expected.error_output) << c.what;
        EXPECT_EQ(got.out_txt, expected.out_txt) << c.what;
    }
}

// The log holds what came down the pipe, except that a load of an inline
// data file stands there as the file's content; other loads stay as lines.
TEST(StandinItself, LogsInlineDataFilesInPlaceOfTheirLoad) {
    PrivateTempFolder temp;
    StandinProgram standin(temp);
    const std::map<std::string, std::string> files = {
        {"inline-3.gnu", "plot '-' using 1:2\n1 2\n3 4\ne\n"},
        {"data dir/inline-12.gnu", "plot '-', '-'\n5 6\ne\n7 8\ne\n"},
        {"inline-4.gnu", "plot '-'\r\n9 9\r\ne\r\n"},
        {"other.gnu", "print \"other\"\n"},
        {"inline-x.gnu", "print \"not inline data\"\n"},
    };
    const std::string pipe =
        "set grid\nload 'inline-3.gnu'\nload \"data dir/inline-12.gnu\"\nload 'other.gnu'\n"
        "load 'inline-x.gnu'\nload 'inline-4.gnu'\r\nload 'inline-3.gnu'; print 1\nprint \"end\"\n";
    const fs::path folder = temp.path() / "run";
    const Outcome outcome = run_program(standin.command(), folder, pipe, files);
    EXPECT_EQ(standin.log(), "set grid\n" + files.at("inline-3.gnu") + files.at("data dir/inline-12.gnu") +
                                 "load 'other.gnu'\nload 'inline-x.gnu'\n" + files.at("inline-4.gnu") +
                                 "load 'inline-3.gnu'; print 1\nprint \"end\"\n");
    // Every load ran, the logged ones as the others.
    EXPECT_EQ(outcome.error_output, "other\nnot inline data\n1\nend\n");
}

// The folder is read once and cached; command_cd reads it again, and so does
// a cd statement sent through command.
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
        plot.command("cd '/'");
        EXPECT_EQ(plot.get_current_dir(), "/");
        EXPECT_EQ(plot.get_current_dir(), "/");
    }
    // One query for the first read, one after each cd, none for the cached reads.
    EXPECT_EQ(queries_in(standin.log()), 3);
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
