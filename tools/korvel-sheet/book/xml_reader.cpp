/*
 * Feeds a document held in memory to expat and passes what it finds to an XmlHandler. parse_xml
 * registers the callbacks and gives them a ParseState on its own stack as user data. A callback
 * that cannot go on records the reason there and stops the parser, and parse_xml turns that record
 * into an exception once XML_Parse has returned.
 */
#include "tools/korvel-sheet/book/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

#include "tools/korvel-sheet/book/book_error.h"

namespace korvel_sheet {

namespace {

// Expat joins a namespace URI and a local name with this character, which
// can appear in neither.
constexpr char ns_separator = '\x01';

// The views point into expat's own string, so a handler that keeps a name beyond the callback must
// copy it. A name without a namespace comes with no separator and gets an empty `ns`.
XmlName split_name(const XML_Char* full) {
    std::string_view text(full);
    size_t at = text.find(ns_separator);
    if (at == std::string_view::npos) return {{}, text};
    return {text.substr(0, at), text.substr(at + 1)};
}

struct ParseState {
    XML_Parser parser;
    XmlHandler& handler;
    std::exception_ptr failure;  // what a callback threw, rethrown once expat has returned
    std::string refusal;         // why the reader stopped the parser itself
    int depth = 0;
    // Refilled for each start tag, so attribute views hold only during that handler call.
    std::vector<XmlAttribute> attributes;

    // Keeps the first exception, because expat may still deliver a callback after XML_StopParser.
    // XML_FALSE makes the stop final: XML_Parse returns an error and the feeding loop ends.
    void stop(std::exception_ptr e) {
        if (!failure) failure = e;
        XML_StopParser(parser, XML_FALSE);
    }
    void refuse(std::string why) {
        if (refusal.empty()) refusal = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
};

// Callbacks run inside expat's C frames: nothing may unwind through them, so
// each catches and stops the parser.
void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* s = static_cast<ParseState*>(data);
    // Counted before the handler sees the element: depth 256 passes, and the 257th nested element
    // is refused.
    if (++s->depth > max_xml_depth) return s->refuse("elements nest deeper than " + std::to_string(max_xml_depth));
    try {
        s->attributes.clear();
        // Expat lists names and values in turn, ending with a null name, hence the step of two.
        for (const XML_Char** a = attrs; a[0]; a += 2) s->attributes.push_back({split_name(a[0]), a[1]});
        s->handler.start(split_name(name), XmlAttributes(s->attributes));
    } catch (...) {
        s->stop(std::current_exception());
    }
}

void XMLCALL on_end(void* data, const XML_Char* name) {
    auto* s = static_cast<ParseState*>(data);
    --s->depth;
    try {
        s->handler.end(split_name(name));
    } catch (...) {
        s->stop(std::current_exception());
    }
}

void XMLCALL on_text(void* data, const XML_Char* chars, int length) {
    auto* s = static_cast<ParseState*>(data);
    try {
        s->handler.text(std::string_view(chars, size_t(length)));
    } catch (...) {
        s->stop(std::current_exception());
    }
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<ParseState*>(data)->refuse("it holds a document type declaration, which workbook files never do");
}

}  // namespace

// An attribute written without a prefix has an empty namespace, even where its element has a
// default one, so look it up with an empty `ns`.
const std::string_view* XmlAttributes::find(std::string_view ns, std::string_view local) const {
    for (const XmlAttribute& a : list_)
        if (a.name.local == local && a.name.ns == ns) return &a.value;
    return nullptr;
}

// If two namespaces use the same local name, the first in the list wins.
const std::string_view* XmlAttributes::find_local(std::string_view local) const {
    for (const XmlAttribute& a : list_)
        if (a.name.local == local) return &a.value;
    return nullptr;
}

void parse_xml(std::string_view document, const std::string& what, XmlHandler& handler) {
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS("UTF-8", ns_separator),
                                                                   XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    ParseState state{parser.get(), handler, {}, {}, 0, {}};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // Fed in pieces that an int can count.
    constexpr size_t piece = size_t(1) << 24;
    XML_Status status = XML_STATUS_OK;
    size_t at = 0;
    // The body runs at least once, so an empty document still gets its final call and fails as XML
    // without a root element. A document of 40 MiB goes in as 16, 16 and 8 MiB, only the last
    // marked final.
    do {
        size_t n = std::min(piece, document.size() - at);
        bool last = at + n == document.size();
        status = XML_Parse(parser.get(), document.data() + at, int(n), last ? XML_TRUE : XML_FALSE);
        at += n;
    } while (status == XML_STATUS_OK && at < document.size());
    // Both records come before the status: a stopped parser also reports an error, and its generic
    // text would hide the real cause.
    if (state.failure) std::rethrow_exception(state.failure);
    if (!state.refusal.empty()) throw BookError(what + " cannot be read: " + state.refusal);
    if (status != XML_STATUS_OK)
        throw BookError(what + " is not well-formed XML (" + XML_ErrorString(XML_GetErrorCode(parser.get())) +
                        " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ")");
}

}  // namespace korvel_sheet
