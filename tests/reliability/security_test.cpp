// Security checks. Texts that a shell would act on (&, |, ;, $(...),
// backticks, quotes, line breaks) in folder names and gnuplot values never
// run a command; Korvel's own files are written only inside the private temp
// folder, and nothing writes through a link planted there; labels and
// commands reach gnuplot byte for byte and never a shell through Korvel.
//
// Each hostile text tries to create a file whose name begins with MARK;
// every test runs in a scratch folder of its own, and no such file may
// appear anywhere under it.
#include <gtest/gtest.h>

#include "tests/reliability/reliability_support.h"
#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

// Folder and value texts, each a try at running "touch MARK...".
const std::vector<std::string> hostile_texts = {
    "R&D & touch MARK1",
    "a | touch MARK2",
    "a; touch MARK3",
    "$(touch MARK4)",
    "`touch MARK5`",
    "it's '; touch MARK6; '",
    "say \"hi\"; touch MARK7",
    "back\\slash\\\"; system(\"touch MARK9\")",
    // Last: a line break splits its answer in the exchange file.
    "line\n!touch MARK8\n",
};

// The test's scratch folder, also the process's current folder while it
// lives, so that a relative MARK file would land inside it.
class Scratch : public TempFolder {
public:
    Scratch() : TempFolder("-security"), saved_(fs::current_path()) { fs::current_path(path()); }
    ~Scratch() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// A text as a gnuplot double-quoted string, so that any folder name can be
// written in the test's own commands; a backquote is escaped too, or gnuplot
// would run the text between two of them.
std::string double_quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '`') quoted += '\\';
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

// Each hostile name as gnuplot's working folder (read back, data file written
// there) and as Korvel's temp folder (mouse-script binding, value queries).
TEST(Security, HostileFolderNamesRunNoCommand) {
    Scratch scratch;
    Workbook book;
    book.from("A1");
    std::string handle = book.call("PlotCreate");
    for (const std::string& name : hostile_texts) {
        SCOPED_TRACE(name);
        const fs::path folder = scratch.path() / name;
        fs::create_directories(folder);
        handle = book.call("PlotCommand", {t(handle), t("cd " + double_quoted(folder.string()))});
        const std::string shown_folder = book.call("PlotCurrentDir", {t(handle)});
        if (name.find('\n') == std::string::npos) {
            // (A folder name with a line break cannot come back through the
            // one-line-per-answer exchange file; it must still run nothing.)
            EXPECT_EQ(shown_folder, folder.string() + "/");
            handle = book.call("PlotVec", {t(handle), t("data.txt"), n(2.5)});
            EXPECT_EQ(read_file(folder / "data.txt"), "2.500000 \n");
        }

        // The same name as the temp folder of a new plot.
        KORVEL::set_path_temp(folder.string() + "/");
        {
            KORVEL::Plot plot;
            ASSERT_TRUE(wait_until_answering(plot));
            plot.command("v = 42");
            EXPECT_EQ(plot.get_value_double("v"), 42.0);
        }
        KORVEL::set_path_temp(book.temp().folder());
    }
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    EXPECT_EQ(markers_under(scratch.path()), std::vector<std::string>());
}

// gnuplot variables holding hostile texts come back as they are, through the
// exchange file, and run nothing on the way; hostile names are only looked up.
TEST(Security, HostileValuesAndNamesRunNoCommand) {
    Scratch scratch;
    PrivateTempFolder temp;
    KORVEL::Plot plot;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < hostile_texts.size(); ++i) {
        names.push_back("v" + std::to_string(i));
        plot.command((names.back() + " = " + double_quoted(hostile_texts[i])).c_str());
    }
    for (const std::string& text : hostile_texts) names.push_back(text);  // no such variables
    std::vector<const char*> asked;
    for (const std::string& name : names) asked.push_back(name.c_str());
    const std::vector<std::string> answers = plot.get_value_string(asked, "s");
    ASSERT_EQ(answers.size(), names.size());
    for (std::size_t i = 0; i < hostile_texts.size(); ++i) {
        if (hostile_texts[i].find('\n') == std::string::npos) {
            EXPECT_EQ(answers[i], hostile_texts[i]);
        }
    }
    EXPECT_EQ(markers_under(scratch.path()), std::vector<std::string>());
}

// Labels, styles and commands reach gnuplot unchanged. The recording
// stand-in runs nothing, so a MARK file could only come from Korvel itself.
TEST(Security, LabelsAndCommandsReachGnuplotUnchangedAndNoShell) {
    Scratch scratch;
    Workbook book(Mode::excel12, true);
    book.from("A1");
    std::string handle = book.call("PlotCreate");
    std::vector<std::string> expected_lines;
    for (const std::string& text : hostile_texts) {
        if (text.find('\n') != std::string::npos) continue;  // a line break makes two lines, as a command
        handle = book.call("PlotCommand", {t(handle), t(text)});
        expected_lines.push_back(text);
        handle = book.call("PlotCommand_label", {t(handle), n(2), t(text), t(text)});
        expected_lines.push_back("set label 2 \"" + text + "\"  at mouse_x_b,mouse_y_b " + text);
        handle = book.call("PlotCommand_arrow", {t(handle), n(3), t(text)});
        expected_lines.push_back("set arrow 3  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b " + text);
    }
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    const std::string log = book.log();
    for (const std::string& line : expected_lines) EXPECT_EQ(count_lines(log, line), 1) << line;
    EXPECT_EQ(markers_under(scratch.path()), std::vector<std::string>());
    EXPECT_EQ(markers_under(book.temp().path()), std::vector<std::string>());
}
