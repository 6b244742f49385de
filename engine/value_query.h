#ifndef KORVEL_ENGINE_VALUE_QUERY_H
#define KORVEL_ENGINE_VALUE_QUERY_H

#include <string>
#include <vector>

namespace KORVEL {

// The lines that make gnuplot print the values of names, formatted by
// sprintf("%" + format), one line per name, into the exchange file. No shell
// is involved and each name is only ever passed to exists() and value(), so
// neither a name nor a value can become a command. A value that gnuplot
// cannot format still yields a "0000" line, which keeps every answer at its
// name's index. Empty for an empty list.
std::vector<std::string> value_query_lines(const std::string& exchange_path, const std::vector<const char*>& names,
                                           const char* format);

}  // namespace KORVEL

#endif
