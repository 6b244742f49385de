#ifndef KORVEL_ENGINE_VALUE_QUERY_H
#define KORVEL_ENGINE_VALUE_QUERY_H

#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

class GnuplotProcess;

// The lines that make gnuplot print the values of names, formatted by
// sprintf("%" + format), into the exchange file: each answer printed with
// marker in front, and marker + "!" last, so that answers holding line
// breaks stay whole and a finished file tells itself apart from an
// unfinished or older one. No shell is involved and each name is
// only ever passed to exists() and value(), so neither a name nor a value
// can become a command. A value that gnuplot cannot format still yields a
// "0000" answer, which keeps every answer at its name's index. The lines
// are framed by marker + "{" and marker + "}" printed on gnuplot's error
// output, so that what they cause there can be told from the user's own
// messages. With no names, they are one round trip.
std::vector<std::string> value_query_lines(const std::string& exchange_path, const std::vector<const char*>& names,
                                           const char* format, const std::string& marker);

// The answers in an exchange file's text, one per name, once the file is
// complete for marker; nothing while it is not.
std::optional<std::vector<std::string>> parse_answers(const std::string& text, std::size_t count,
                                                      const std::string& marker);

// Asks gnuplot for the names and waits until it has written every answer,
// until it has ended, or until the answer bound; each answer missing then
// is no_value_text.
std::vector<std::string> ask_gnuplot(GnuplotProcess& process, const std::vector<const char*>& names,
                                     const char* format);

// The start every marker shares in this process: unguessable, so no value
// or message of gnuplot's can pass for one.
const std::string& query_marker_stem();

}  // namespace KORVEL

#endif
