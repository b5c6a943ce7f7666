// The plugin object's one error handler for Xerces: installed in the parsers of the header and
// of the model files and in the serializer of the header. It records whether an error occurred,
// writes a line to the log for every problem Xerces reports and turns a recorded error into host
// error 42 when it is reset. It is also where failures are logged before they go to the host
// (Report), and where Xerces' exceptions become host errors (Throw).
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include "foundation/host_error_code.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMError;
class DOMException;
class IOException;
class SAXException;
class SAXParseException;
class XMLException;
XERCES_CPP_NAMESPACE_END

namespace DataCache {
class ToIntMsgVq;
namespace Logging {
class ILog;
class ILogOut;
}  // namespace Logging
}  // namespace DataCache

namespace QRV {

// Every line goes to the log's unconditional stream (ILog::Out()) and ends in "\n"; a null log
// writes nothing. Only resetErrors and Throw raise.
//
// Because of the two bases the DOMErrorHandler part lies at a non-zero offset: hand the handler
// to a serializer's configuration (a const void*) only as a DOMErrorHandler*, that is after a
// static_cast. The parsers' setErrorHandler converts by itself.
class ErrorHandler : public xercesc::ErrorHandler, public xercesc::DOMErrorHandler {
  public:
    // The log is not owned; it must outlive the handler.
    explicit ErrorHandler(DataCache::Logging::ILog* log) : log(log) {}
    ~ErrorHandler() override = default;
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;

    // "<system id>(<line>) : <severity> xercesc::SAXParseException <column> : <message>".
    // warning leaves the flag as it is; error and fatalError set it. None of them throws, so a
    // parse goes on as far as Xerces goes on by itself.
    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    // Takes the flag; when it was set throws DataCache::ToIntMsgVq 42 "Invalid XML file or error
    // in the model section!". Xerces' SAX scanners call it at the start of every parse, so an
    // error not taken since makes the next SAX parse throw 42 out of parse/parseFirst.
    void resetErrors() override;
    virtual void ErrorFlagReset();

    // "<severity> xercesc::DOMError : <message>". A warning leaves the flag; an error, a fatal
    // error and any unknown severity (logged as "warning") set it. Always false, so that the
    // serializer stops at whatever it reports.
    bool handleError(const xercesc::DOMError& domError) override;

    bool ErrorFlagGet() const { return errorFlag; }
    // Reads and clears the flag.
    bool ErrorFlagTake();

    // Lines of failures, all with the severity "fatal error":
    // "fatal error (<code>) :<text>", the text of the host value or, for a bare code, the
    // model-error text of that code (ModelErrorText).
    void Report(const DataCache::ToIntMsgVq& value);
    void Report(DataCache::cErrCodeVq code);
    // "<source file>(<source line>) : fatal error xercesc::IOException : <message>", and the
    // same with "xercesc::XMLException". Pass an IOException as what it is: it is also an
    // XMLException.
    void Report(const xercesc::IOException& exception);
    void Report(const xercesc::XMLException& exception);
    // "fatal error xercesc::DOMException (<code>)", then "<msg> : <msg>" when msg is not empty.
    void Report(const xercesc::DOMException& exception);
    // "fatal error xercesc::SAXException : <message>".
    void Report(const xercesc::SAXException& exception);
    // "<first>:<second>".
    void Write(const char16_t* first, const char16_t* second);

    // DataCache::ToIntMsgVq 65 with a text of its own (no location prefix), always ending in
    // "\n": "<source file>(<source line>) : xercesc::IOException : <message>" (XMLException
    // alike), "xercesc::DOMException (<code>)" with "<msg> : <msg>" when msg is not empty, and
    // " xercesc::SAXException : <message>".
    [[noreturn]] static void Throw(const xercesc::IOException& exception);
    [[noreturn]] static void Throw(const xercesc::XMLException& exception);
    [[noreturn]] static void Throw(const xercesc::DOMException& exception);
    [[noreturn]] static void Throw(const xercesc::SAXException& exception);

    // The model-error text of a host error code: "Entity not found" for 31 and so on, "Global
    // error" for codes without a text of their own.
    static const char16_t* ModelErrorText(std::uint32_t code);

  private:
    // Gives `write` the log's unconditional stream, then ends the line.
    template <class WriteLine>
    void Line(const WriteLine& write);
    void ParseLine(const xercesc::SAXParseException& exception, const char16_t* severity);

    bool errorFlag = false;
    DataCache::Logging::ILog* log;
};

}  // namespace QRV
