#ifndef KORVEL_ENGINE_TEXT_ROUTINES_H
#define KORVEL_ENGINE_TEXT_ROUTINES_H

// Small text helpers of the engine, also used by the registry. Not exported
// from the shared library.

#include <string>

namespace KORVEL {

// The text with every occurrence of from replaced by to; inserted text is
// never searched again. An empty from leaves the text unchanged.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

// Removes the blanks (code 32 only) at both ends of text.
void trim_spaces(std::string& text);

// The number the text starts with (leading white space skipped), or
// no_value_number when it does not start with one.
double text_to_double(const std::string& text);

// The number as an output string stream with precision 16 writes it;
// no_value_text when the stream fails.
std::string to_text(int number);
std::string to_text(double number);

// The text escaped to stand between double quotes in a gnuplot command:
// backslash, double quote and backquote get a backslash, line feed and
// carriage return become \n and \r.
std::string escape_double_quoted(const std::string& text);

// The text escaped to stand between single quotes in a gnuplot command: each
// single quote doubled.
std::string escape_single_quoted(const std::string& text);

// The text as a gnuplot string literal that stands for exactly it: in single
// quotes (where gnuplot substitutes nothing), unless it holds a line break,
// which only an escaped double-quoted string can carry without ending the
// command line.
std::string gnuplot_string_literal(const std::string& text);

}  // namespace KORVEL

#endif
