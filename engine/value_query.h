#ifndef KORVEL_ENGINE_VALUE_QUERY_H
#define KORVEL_ENGINE_VALUE_QUERY_H

// The lines of Korvel's queries and how their answers are read.
//
// gnuplot answers on its error output through printerr, which writes there
// even while the user's `set print` is active, so a query never disturbs
// it. Each query's output is framed by a marker of its own: "<marker>[" and
// "<marker>!" lines around it, each answer printed as
// "<marker><index>:<value><marker>." so that answers holding line breaks
// stay whole, an answer gnuplot cannot format is missing rather than taken
// for the next one, and gnuplot's complaints about it stay inside the frame,
// out of the messages. No shell is involved and each name is only ever
// passed to exists() and value() as a string, so neither a name nor a value
// can become a command.

#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

// The lines that print the values of names, formatted by
// sprintf("%" + format). With several names they define the gnuplot
// function _korvel(name, index). Without names they are one round trip.
std::vector<std::string> value_query_lines(const std::vector<const char*>& names, const char* format,
                                           const std::string& marker);

// The lines that print each expression's value as a number.
std::vector<std::string> expression_query_lines(const std::vector<std::string>& expressions, const std::string& marker);

// The answers inside a complete frame, by index: no_value_text where
// gnuplot printed none.
std::vector<std::string> parse_answers(const std::string& frame, std::size_t count, const std::string& marker);

// A marker no earlier query of this process used.
std::string next_query_marker();

// The start every marker shares in this process: random, so no value of
// gnuplot's can pass for one by chance.
const std::string& query_marker_stem();

}  // namespace KORVEL

#endif
