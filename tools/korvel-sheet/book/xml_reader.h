#ifndef KORVEL_SHEET_XML_READER_H
#define KORVEL_SHEET_XML_READER_H

// Streams one XML document from a workbook file to a handler, with expat.
// Names arrive split into namespace URI and local name, so that the readers
// match on what an element is, not on the prefix a program chose. A document
// type declaration is refused outright: spreadsheet files never hold one, and
// without it no entity beyond XML's five predefined ones can be expanded.

#include <string>
#include <string_view>
#include <vector>

namespace korvel_sheet {

struct XmlName {
    std::string_view ns;  // the namespace URI, empty for none
    std::string_view local;
};

struct XmlAttribute {
    XmlName name;
    std::string_view value;
};

class XmlAttributes {
public:
    explicit XmlAttributes(const std::vector<XmlAttribute>& list) : list_(list) {}
    // The value of the attribute with this namespace and local name, or null.
    const std::string_view* find(std::string_view ns, std::string_view local) const;
    // Any namespace: for the files whose schema comes in two namespaces.
    const std::string_view* find_local(std::string_view local) const;

private:
    const std::vector<XmlAttribute>& list_;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(const XmlName& element, const XmlAttributes& attributes) = 0;
    virtual void end(const XmlName& element) = 0;
    // Character data, possibly in several pieces for one run of text.
    virtual void text(std::string_view chars) = 0;
};

// Elements nest at most this deep.
inline constexpr int max_xml_depth = 256;

// Parses `document` (named `what` in messages). Throws BookError for XML that
// is not well-formed or holds a document type declaration; whatever the
// handler throws passes through unchanged.
void parse_xml(std::string_view document, const std::string& what, XmlHandler& handler);

}  // namespace korvel_sheet

#endif
