/*
 * Turns Xerces' problem reports into log lines, a recorded error flag and host exceptions. The
 * callbacks pick a severity word, set errorFlag for errors and send one line through Line. The
 * flag stays set until ErrorFlagReset, ErrorFlagTake or resetErrors clears it. Report and Throw
 * share the writer templates, so an exception reads much the same in the log and in the host
 * value. Report leaves the flag alone; Throw is static and touches neither the log nor the flag.
 */
#include "host/error_handler.h"

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/IOException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "host/error_value.h"
#include "host/log.h"

namespace QRV {

namespace {

using DataCache::Logging::ILogOut;

constexpr char16_t kWarning[] = u"warning";
constexpr char16_t kError[] = u"error";
constexpr char16_t kFatalError[] = u"fatal error";
// The severity of every Report line, followed by the blank that comes before the class name.
constexpr char16_t kReportPrefix[] = u"fatal error ";

constexpr std::uint32_t kThrowCode = DataCache::cErrInternal;

struct ModelError {
    std::uint32_t code;
    const char16_t* text;
};

// ModelErrorText stops at the first match, so a code may have one row only. A code without a row
// still gets the general text.
constexpr ModelError kModelErrors[] = {
    {14, u"Illegal position detected"},  {17, u"Illegal namespace used"},
    {23, u"Wrong attribute type given"}, {24, u"Wrong aggregate type of an attribute"},
    {27, u"Enumeration not found"},      {31, u"Entity not found"},
    {32, u"Supertype not found"},        {33, u"Subtype not found"},
    {35, u"Attribute not found"},        {42, u"Errors while processing the model"},
    {50, u"Entity does already exist"},  {51, u"Attribute does already exist"},
};

// The texts shared by the log lines and the thrown host values. `Sink` is the log's stream or a
// host value: both append texts (wide, and narrow from code page 0), null pointers as nothing,
// and numbers in decimal. Line and column numbers are 64-bit in Xerces 3.2.
unsigned long long Wide(XMLFileLoc value) {
    return static_cast<unsigned long long>(value);
}

// File and line are those recorded when the exception was constructed; with Xerces' own throw
// macros that is a C++ source position, not a place in the XML document. `prefix` must bring its
// trailing blank: "fatal error " gives "A.cpp(88) : fatal error xercesc::IOException : <message>".
template <class Sink>
void LocatedWrite(Sink& sink, const xercesc::XMLException& exception, const char16_t* prefix,
                  const char16_t* className) {
    sink << exception.getSrcFile() << u"(" << Wide(exception.getSrcLine()) << u") : " << prefix
         << className << u" : " << exception.getMessage();
}

template <class Sink>
void DomWrite(Sink& sink, const xercesc::DOMException& exception, const char16_t* prefix) {
    sink << prefix << u"xercesc::DOMException (" << static_cast<int>(exception.code) << u")";
    // The null test must come before the first character is read. Without a message the text ends
    // after the code, as in "xercesc::DOMException (8)".
    if (exception.msg != nullptr && exception.msg[0] != 0) {
        sink << exception.msg << u" : " << exception.msg;
    }
}

// A SAXException carries no position, so only its message is written; a SAXParseException passed
// as its base loses its line and column.
template <class Sink>
void SaxWrite(Sink& sink, const xercesc::SAXException& exception, const char16_t* prefix) {
    sink << prefix << u"xercesc::SAXException : " << exception.getMessage();
}

// Builds the text with `write` and throws it as host error 65.
template <class WriteText>
[[noreturn]] void ThrowText(const WriteText& write) {
    DataCache::ToIntMsgVq value(kThrowCode);
    write(value);
    value << u"\n";
    throw value;
}

}  // namespace

// With a null log `write` is not called at all, so it must only format text. Whatever has to
// happen regardless, such as setting errorFlag, belongs in the caller.
template <class WriteLine>
void ErrorHandler::Line(const WriteLine& write) {
    if (log == nullptr) {
        return;
    }
    ILogOut& out = log->Out();
    write(out);
    out << u"\n";
}

void ErrorHandler::ParseLine(const xercesc::SAXParseException& exception,
                             const char16_t* severity) {
    Line([&](ILogOut& out) {
        out << exception.getSystemId() << u"(" << Wide(exception.getLineNumber()) << u") : "
            << severity << u" xercesc::SAXParseException " << Wide(exception.getColumnNumber())
            << u" : " << exception.getMessage();
    });
}

void ErrorHandler::warning(const xercesc::SAXParseException& exception) {
    ParseLine(exception, kWarning);
}

void ErrorHandler::error(const xercesc::SAXParseException& exception) {
    // Set before the line is written, so that a failure while logging cannot lose the error.
    errorFlag = true;
    ParseLine(exception, kError);
}

void ErrorHandler::fatalError(const xercesc::SAXParseException& exception) {
    errorFlag = true;
    ParseLine(exception, kFatalError);
}

void ErrorHandler::resetErrors() {
    // Taking the flag clears it before the throw, so one recorded error raises one exception: the
    // next call throws, and the one after it passes unless a new error came in between.
    if (ErrorFlagTake()) {
        throw DataCache::ToIntMsgVq(DataCache::cErrInvalidModel,
                                    u"Invalid XML file or error in the model section!");
    }
}

void ErrorHandler::ErrorFlagReset() {
    errorFlag = false;
}

bool ErrorHandler::ErrorFlagTake() {
    const bool taken = errorFlag;
    errorFlag = false;
    return taken;
}

bool ErrorHandler::handleError(const xercesc::DOMError& domError) {
    // By the enumerators' names: 3.2 numbers them from 1.
    const char16_t* severity = kWarning;
    switch (domError.getSeverity()) {
        case xercesc::DOMError::DOM_SEVERITY_WARNING:
            break;
        case xercesc::DOMError::DOM_SEVERITY_ERROR:
            severity = kError;
            errorFlag = true;
            break;
        case xercesc::DOMError::DOM_SEVERITY_FATAL_ERROR:
            severity = kFatalError;
            errorFlag = true;
            break;
        default:
            errorFlag = true;
            break;
    }
    Line([&](ILogOut& out) {
        out << severity << u" xercesc::DOMError : " << domError.getMessage();
    });
    return false;
}

// The const reference selects the CodeGet overload that returns a plain number. Code 42 with the
// text "x" gives "fatal error (42) :x".
void ErrorHandler::Report(const DataCache::ToIntMsgVq& value) {
    Line([&](ILogOut& out) {
        out << kFatalError << u" (" << value.CodeGet() << u") :" << value.TextGet();
    });
}

// Code 31 gives "fatal error (31) :Entity not found"; code 65 has no row in kModelErrors and gives
// "fatal error (65) :Global error".
void ErrorHandler::Report(DataCache::cErrCodeVq code) {
    const std::uint32_t number = code;
    Line([&](ILogOut& out) {
        out << kFatalError << u" (" << number << u") :" << ModelErrorText(number);
    });
}

// The overload follows the static type, so an IOException caught as an XMLException is logged
// under the base's name. Callers need a catch clause for IOException ahead of the one for
// XMLException.
void ErrorHandler::Report(const xercesc::IOException& exception) {
    Line([&](ILogOut& out) {
        LocatedWrite(out, exception, kReportPrefix, u"xercesc::IOException");
    });
}

void ErrorHandler::Report(const xercesc::XMLException& exception) {
    Line([&](ILogOut& out) {
        LocatedWrite(out, exception, kReportPrefix, u"xercesc::XMLException");
    });
}

void ErrorHandler::Report(const xercesc::DOMException& exception) {
    Line([&](ILogOut& out) { DomWrite(out, exception, kReportPrefix); });
}

void ErrorHandler::Report(const xercesc::SAXException& exception) {
    Line([&](ILogOut& out) { SaxWrite(out, exception, kReportPrefix); });
}

void ErrorHandler::Write(const char16_t* first, const char16_t* second) {
    Line([&](ILogOut& out) { out << first << u":" << second; });
}

void ErrorHandler::Throw(const xercesc::IOException& exception) {
    ThrowText([&](DataCache::ToIntMsgVq& text) {
        LocatedWrite(text, exception, u"", u"xercesc::IOException");
    });
}

void ErrorHandler::Throw(const xercesc::XMLException& exception) {
    ThrowText([&](DataCache::ToIntMsgVq& text) {
        LocatedWrite(text, exception, u"", u"xercesc::XMLException");
    });
}

void ErrorHandler::Throw(const xercesc::DOMException& exception) {
    ThrowText([&](DataCache::ToIntMsgVq& text) { DomWrite(text, exception, u""); });
}

void ErrorHandler::Throw(const xercesc::SAXException& exception) {
    ThrowText([&](DataCache::ToIntMsgVq& text) { SaxWrite(text, exception, u" "); });
}

// The result points to a string literal in every case, so it is never null and must not be freed.
const char16_t* ErrorHandler::ModelErrorText(std::uint32_t code) {
    for (const ModelError& entry : kModelErrors) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return u"Global error";
}

}  // namespace QRV
