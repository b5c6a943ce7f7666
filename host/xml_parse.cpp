/*
 * A constructor wraps its text or path in an input source on its own stack and passes it to Parse,
 * which runs a hardened parser over it. The parser dies with that call, so the document is taken
 * from it and kept until the destructor releases it. When the parse throws, the document stays
 * null and there is nothing to release.
 */
#include "host/xml_parse.h"

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "host/error_handler_helper.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"

XercesDOMParserHelper::~XercesDOMParserHelper() {
    if (document != nullptr) {
        // An exception leaving a destructor would end the process.
        try {
            document->release();
        } catch (...) {
        }
    }
}

void XercesDOMParserHelper::Parse(xercesc::InputSource& source) {
    // Declared before the parser, so it is destroyed after the parser that points to it.
    oq::util::ErrorHandlerHelper handler;
    oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
    parser.setErrorHandler(&handler);
    parser.parse(source);
    document = parser.adoptDocument();
}

namespace {

constexpr char16_t kStringSystemId[] = u"parse from string";

}  // namespace

template <class WString, class Char>
InStream<WString, Char>::InStream(const WString& text)
    : xercesc::InputSource(kStringSystemId), text(text) {
    static_assert(sizeof(Char) == 2 || sizeof(Char) == 4);
    setEncoding(sizeof(Char) == 2 ? u"UTF-16" : u"UTF-32");
}

template <class WString, class Char>
xercesc::BinInputStream* InStream<WString, Char>::makeStream() const {
    try {
        // The size is in bytes: 3 units of char16_t give 6. BufOpt_Reference neither copies nor
        // frees them, so this source must outlive the stream.
        return new xercesc::BinMemInputStream(reinterpret_cast<const XMLByte*>(text.data()),
                                              text.size() * sizeof(Char),
                                              xercesc::BinMemInputStream::BufOpt_Reference);
    } catch (const xercesc::OutOfMemoryException&) {
        return nullptr;
    }
}

template <class WString, class Char>
XercesDOMStringParser<WString, Char>::XercesDOMStringParser(const WString& text) {
    InStream<WString, Char> source(text);
    Parse(source);
}

template class InStream<std::u16string, char16_t>;
template class XercesDOMStringParser<std::u16string, char16_t>;

XercesDOMFileParser::XercesDOMFileParser(const char16_t* path) {
    oq::xml::LocalFileInputSource source(path);
    Parse(source);
}
