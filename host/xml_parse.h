// Parsing XML held in a 16-bit string, or in a file, into a DOM document that the parse object
// owns. Both parse with validation only when the text declares a document type, without
// namespaces or schema, hardened (see xml_security.h and xml_entity_guard.h: no external DTD or
// entity, an expansion budget, at most kElementDepthLimit levels, so that serialising, saving,
// importing or taking the text of a parsed tree cannot overflow a stack), and stop at the first
// error: every exception of the parse (SAXParseException, XMLException, DOMException, out of
// memory) leaves the constructor.
#pragma once

#include <cstdint>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/sax/InputSource.hpp>

#include "host/xml_local_source.h"

class XercesDOMParserHelper {
  public:
    XercesDOMParserHelper() = default;
    XercesDOMParserHelper(const XercesDOMParserHelper&) = delete;
    XercesDOMParserHelper& operator=(const XercesDOMParserHelper&) = delete;
    // Releases the document; an error of the release is dropped.
    virtual ~XercesDOMParserHelper();

    // The parsed document; it stays owned by this object.
    xercesc::DOMDocument* DocumentGet() const { return document; }

  protected:
    // Parses `source` and takes over its document.
    void Parse(xercesc::InputSource& source);

    xercesc::DOMDocument* document = nullptr;
};

// An input source over its own copy of a text of Char units, with the system id "parse from
// string". The text's units are read in host byte order whatever its XML declaration says.
template <class WString, class Char>
class InStream : public xercesc::InputSource, public oq::xml::InputSize {
  public:
    explicit InStream(const WString& text);
    ~InStream() override = default;

    // A stream reading the copy in place; null when it cannot be allocated.
    xercesc::BinInputStream* makeStream() const override;
    std::uint64_t InputUnitsGet() const override { return text.size(); }

  private:
    WString text;
};

template <class WString, class Char>
class XercesDOMStringParser : public XercesDOMParserHelper {
  public:
    explicit XercesDOMStringParser(const WString& text);
};

extern template class InStream<std::u16string, char16_t>;
extern template class XercesDOMStringParser<std::u16string, char16_t>;

// The file at `path` (a platform path, read through the platform layer; a URL-like path is just
// a file name), with the path as the system id. A path that names no regular file (a named
// pipe, a device) is refused with a SAXParseException ("Not a regular file, refused: '<path>'").
class XercesDOMFileParser : public XercesDOMParserHelper {
  public:
    explicit XercesDOMFileParser(const char16_t* path);
};
