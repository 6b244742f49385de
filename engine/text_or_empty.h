#ifndef KORVEL_ENGINE_TEXT_OR_EMPTY_H
#define KORVEL_ENGINE_TEXT_OR_EMPTY_H

#include <string>

namespace KORVEL {

// The C text, or the empty text for a null pointer.
inline std::string text_or_empty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace KORVEL

#endif
