// The error handler of the DOM parse helpers: the first error or fatal error ends the parse as a
// SAXParseException; warnings pass.
#pragma once

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace oq::util {

class ErrorHandlerHelper : public xercesc::ErrorHandler {
  public:
    ~ErrorHandlerHelper() override = default;
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& exception) override { throw exception; }
    void fatalError(const xercesc::SAXParseException& exception) override { throw exception; }
    void resetErrors() override {}
};

}  // namespace oq::util
