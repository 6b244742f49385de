#ifndef KORVEL_ENGINE_VALUE_QUERY_H
#define KORVEL_ENGINE_VALUE_QUERY_H

#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

class GnuplotProcess;

// The lines that make gnuplot print the values of names, formatted by
// sprintf("%" + format), into the exchange file: each answer printed with
// marker and its index in front, and marker + "!" last, so that answers
// holding line breaks stay whole, an answer gnuplot cannot format is
// missing rather than taken for the next one, and a finished file tells
// itself apart from an unfinished or older one. No shell is involved and
// each name is only ever passed to exists() and value() as a string, so
// neither a name nor a value can become a command. The lines define the
// gnuplot function _korvel(name, index). With no names, they are one round
// trip.
std::vector<std::string> value_query_lines(const std::string& exchange_path, const std::vector<const char*>& names,
                                           const char* format, const std::string& marker);

struct Answers {
    std::vector<std::string> texts;  // one per name; no_value_text where gnuplot printed none
    std::size_t unformatted = 0;     // how many gnuplot printed none for (it could not format them)
};

// The answers in an exchange file's text, once the file is complete for
// marker; nothing while it is not.
std::optional<Answers> parse_answers(const std::string& text, std::size_t count, const std::string& marker);

// Asks gnuplot for the names and waits until it has written every answer,
// until it has ended, or until the answer bound; each answer missing then
// is no_value_text.
std::vector<std::string> ask_gnuplot(GnuplotProcess& process, const std::vector<const char*>& names,
                                     const char* format);

// The start every marker shares in this process: random, so no value of
// gnuplot's can pass for one by chance.
const std::string& query_marker_stem();

}  // namespace KORVEL

#endif
