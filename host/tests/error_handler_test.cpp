/*
 * Exercises QRV::ErrorHandler, which Xerces uses both as a SAX and as a DOM error handler, by
 * comparing the exact lines it logs. The fixture sends the log to the debugger channel only and
 * captures it in a string, which the tests empty with Take before the next step. Error callbacks
 * also set a flag that stays until it is taken or reset, and resetErrors turns a set flag into a
 * thrown host value. Report logs an exception and leaves the flag alone, while Throw converts one
 * into a host value and logs nothing. Two tests attach the handler to a real SAX parser and a real
 * DOM serializer.
 */
#include "host/error_handler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/IOException.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "host/error_value.h"
#include "host/log.h"
#include "host/xml_security.h"
#include "platform/debug_output.h"

namespace {

using DataCache::ToIntMsgVq;
using QRV::ErrorHandler;

// A null pointer becomes an empty string, because building a std::u16string from null is undefined
// behaviour. Messages of Xerces exceptions, such as DOMException::msg, can be null.
std::u16string Text(const XMLCh* text) {
    return text != nullptr ? text : u"";
}

// The real log with only the debugger channel, captured: every line the handler writes lands in
// `lines`, and nothing reaches a file.
class ErrorHandlerTest : public testing::Test {
  protected:
    // The capture is given the address of a fixture member, so TearDown has to withdraw it before
    // the fixture dies. Otherwise later debug output would go to a destroyed string.
    void SetUp() override {
        oq::platform::DebugOutputCaptureSet(&lines);
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
    }
    void TearDown() override { oq::platform::DebugOutputCaptureSet(nullptr); }

    // The next lines, and forget them.
    std::u16string Take() {
        // The swap hands over the text and leaves `lines` empty in one step, so a check on Take()
        // sees just what was written since the previous Take().
        std::u16string taken;
        taken.swap(lines);
        return taken;
    }

    // Declaration order matters here: the handler keeps working with the address of `log`, and
    // members are destroyed in reverse, so the handler goes before the log and the log before the
    // captured text.
    std::u16string lines;
    DataCache::Logging::ILogImp log{oq::rgo::String(), 0};
    ErrorHandler handler{&log};
};

// Runs `action`, expects a host value and returns it.
template <class F>
ToIntMsgVq HostValueOf(F action) {
    // Only a host value is caught. An exception of another type escapes to the test framework and
    // fails the test there. If nothing is thrown, the failure is recorded without stopping the
    // test, and a default value is returned so that the caller's comparisons can still run.
    try {
        action();
    } catch (const ToIntMsgVq& value) {
        return value;
    }
    ADD_FAILURE() << "no DataCache::ToIntMsgVq";
    return ToIntMsgVq();
}

// The local copy keeps the string alive while Begin and End are used, and both must come from the
// same string object.
std::u16string Text(const ToIntMsgVq& value) {
    const oq::rgo::String text = value.TextGet();
    return std::u16string(text.Begin(), text.End());
}

// A DOMError with a free choice of severity. It is stored as a plain integer, so a test can also
// pass numbers that name no Xerces severity, such as 0. The message pointer is kept without
// copying, so the text has to outlive the stub; the tests pass literals.
class StubDomError : public xercesc::DOMError {
  public:
    StubDomError(std::int32_t severity, const XMLCh* message)
        : severity(severity), message(message) {}
    ErrorSeverity getSeverity() const override { return static_cast<ErrorSeverity>(severity); }
    const XMLCh* getMessage() const override { return message; }
    xercesc::DOMLocator* getLocation() const override { return nullptr; }
    void* getRelatedException() const override { return nullptr; }
    const XMLCh* getType() const override { return u"stub"; }
    void* getRelatedData() const override { return nullptr; }

  private:
    std::int32_t severity;
    const XMLCh* message;
};

// The parse line is built as system id, line number in parentheses, severity, class name, column
// and message. For this exception that gives m.xml, 3, 7 and bad; the public id pub does not
// appear.
TEST_F(ErrorHandlerTest, ParseCallbacksLogTheirLineAndSetTheFlagForErrorsOnly) {
    const xercesc::SAXParseException exception(u"bad", u"pub", u"m.xml", 3, 7);
    handler.warning(exception);
    EXPECT_EQ(Take(), u"m.xml(3) : warning xercesc::SAXParseException 7 : bad\n");
    EXPECT_FALSE(handler.ErrorFlagGet());

    handler.error(exception);
    EXPECT_EQ(Take(), u"m.xml(3) : error xercesc::SAXParseException 7 : bad\n");
    // Taking the flag clears it, so the check after fatalError proves that fatalError sets it by
    // itself and not that it was left over from error.
    EXPECT_TRUE(handler.ErrorFlagTake());

    handler.fatalError(exception);
    EXPECT_EQ(Take(), u"m.xml(3) : fatal error xercesc::SAXParseException 7 : bad\n");
    EXPECT_TRUE(handler.ErrorFlagGet());
}

TEST_F(ErrorHandlerTest, ParseLineTakes64BitPositionsAndANullSystemId) {
    // Both positions need more than 32 bits. Cut to 32 bits they would print as 705032704 and 1,
    // so the expected line shows that the full width is kept. The null system id leaves nothing in
    // front of the parenthesis.
    const xercesc::SAXParseException exception(u"m", nullptr, nullptr, 5000000000ull,
                                               4294967297ull);
    handler.warning(exception);
    EXPECT_EQ(Take(), u"(5000000000) : warning xercesc::SAXParseException 4294967297 : m\n");
}

// The text and the flag follow different rules for an unknown severity: 0 and 7 are logged as a
// warning, yet they set the flag as an error does. Only the real warning severity leaves the flag
// clear.
TEST_F(ErrorHandlerTest, DomErrorsMapBySeverityNameAndAlwaysAnswerFalse) {
    const struct {
        std::int32_t severity;
        const char16_t* line;
        bool flag;
    } cases[] = {
        {xercesc::DOMError::DOM_SEVERITY_WARNING, u"warning xercesc::DOMError : x\n", false},
        {xercesc::DOMError::DOM_SEVERITY_ERROR, u"error xercesc::DOMError : x\n", true},
        {xercesc::DOMError::DOM_SEVERITY_FATAL_ERROR, u"fatal error xercesc::DOMError : x\n", true},
        {0, u"warning xercesc::DOMError : x\n", true},
        {7, u"warning xercesc::DOMError : x\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.severity);
        // In the DOM interface a false answer asks the implementation to stop its work, and the
        // handler gives that answer even for a warning.
        EXPECT_FALSE(handler.handleError(StubDomError(c.severity, u"x")));
        EXPECT_EQ(Take(), c.line);
        // Taking the flag also clears it for the next row. With a plain read, a flag set by one
        // row would still be set when a later row is checked.
        EXPECT_EQ(handler.ErrorFlagTake(), c.flag);
    }
}

TEST_F(ErrorHandlerTest, ResetAfterAnErrorThrows42OnceAndClearsTheFlag) {
    handler.error(xercesc::SAXParseException(u"bad", nullptr, u"m.xml", 1, 1));
    // The callback itself only logs and sets the flag; the exception comes later, from
    // resetErrors. The flag is cleared before the value leaves the call, which is why the second
    // resetErrors below passes quietly.
    const ToIntMsgVq value = HostValueOf([&] { handler.resetErrors(); });
    EXPECT_EQ(value.CodeGet(), 42u);
    EXPECT_EQ(Text(value), u"Invalid XML file or error in the model section!");
    EXPECT_FALSE(handler.ErrorFlagGet());
    EXPECT_NO_THROW(handler.resetErrors());

    // A warning is logged but does not set the flag, so the reset after it has nothing to throw.
    handler.warning(xercesc::SAXParseException(u"w", nullptr, u"m.xml", 1, 1));
    EXPECT_NO_THROW(handler.resetErrors());
}

TEST_F(ErrorHandlerTest, FlagGetReadsTakeAndResetClear) {
    handler.error(xercesc::SAXParseException(u"bad", nullptr, nullptr, 1, 1));
    // Reading twice shows that ErrorFlagGet changes nothing. ErrorFlagTake returns the old state
    // and clears it, so the first take gives true and the second false.
    EXPECT_TRUE(handler.ErrorFlagGet());
    EXPECT_TRUE(handler.ErrorFlagGet());
    EXPECT_TRUE(handler.ErrorFlagTake());
    EXPECT_FALSE(handler.ErrorFlagGet());
    EXPECT_FALSE(handler.ErrorFlagTake());

    handler.fatalError(xercesc::SAXParseException(u"bad", nullptr, nullptr, 1, 1));
    // Through the SAX side's table, as Xerces calls it.
    xercesc::ErrorHandler& sax = handler;
    EXPECT_EQ(HostValueOf([&] { sax.resetErrors(); }).CodeGet(), 42u);
    EXPECT_FALSE(handler.ErrorFlagGet());
    handler.fatalError(xercesc::SAXParseException(u"bad", nullptr, nullptr, 1, 1));
    // ErrorFlagReset drops a pending error silently, whereas resetErrors would throw 42 for the
    // same state.
    handler.ErrorFlagReset();
    EXPECT_FALSE(handler.ErrorFlagGet());
}

// Twelve codes have a text of their own. The last three rows, 20, 0 and the largest 32-bit value,
// fall back to "Global error". The code is printed unsigned, so the largest one appears as
// 4294967295 and not as -1.
TEST_F(ErrorHandlerTest, ReportOfBareCodesGivesTheModelErrorText) {
    const struct {
        DataCache::cErrCodeVq code;
        const char16_t* line;
    } cases[] = {
        {DataCache::cErrCodeVq(14), u"fatal error (14) :Illegal position detected\n"},
        {DataCache::cErrCodeVq(17), u"fatal error (17) :Illegal namespace used\n"},
        {DataCache::cErrCodeVq(23), u"fatal error (23) :Wrong attribute type given\n"},
        {DataCache::cErrCodeVq(24), u"fatal error (24) :Wrong aggregate type of an attribute\n"},
        {DataCache::cErrCodeVq(27), u"fatal error (27) :Enumeration not found\n"},
        {DataCache::cErrCodeVq(31), u"fatal error (31) :Entity not found\n"},
        {DataCache::cErrCodeVq(32), u"fatal error (32) :Supertype not found\n"},
        {DataCache::cErrCodeVq(33), u"fatal error (33) :Subtype not found\n"},
        {DataCache::cErrCodeVq(35), u"fatal error (35) :Attribute not found\n"},
        {DataCache::cErrCodeVq(42), u"fatal error (42) :Errors while processing the model\n"},
        {DataCache::cErrCodeVq(50), u"fatal error (50) :Entity does already exist\n"},
        {DataCache::cErrCodeVq(51), u"fatal error (51) :Attribute does already exist\n"},
        {DataCache::cErrCodeVq(20), u"fatal error (20) :Global error\n"},
        {DataCache::cErrCodeVq(0), u"fatal error (0) :Global error\n"},
        {DataCache::cErrCodeVq(4294967295u), u"fatal error (4294967295) :Global error\n"},
    };
    for (const auto& c : cases) {
        handler.Report(c.code);
        EXPECT_EQ(Take(), c.line);
    }
    // Fifteen fatal lines were logged and the flag is still clear: Report does not arm
    // resetErrors, only the parser and DOM callbacks do.
    EXPECT_FALSE(handler.ErrorFlagGet());
}

// A host value brings its own text, so the table for bare codes is not consulted. The handler puts
// the code in front and adds one line end after the text, whatever the text ends with.
TEST_F(ErrorHandlerTest, ReportOfAHostValueWritesItsCodeAndTextAsTheyAre) {
    handler.Report(ToIntMsgVq(80, u"QRVDocument(238): ERROR(80): x"));
    EXPECT_EQ(Take(), u"fatal error (80) :QRVDocument(238): ERROR(80): x\n");
    // A text that ends in a line end leaves a blank line.
    handler.Report(ToIntMsgVq(65, u"t\n"));
    EXPECT_EQ(Take(), u"fatal error (65) :t\n\n");
}

// The overload is chosen by the static type of the argument. IOException has a label of its own,
// while RuntimeException is logged under the name of its base, XMLException. The source file and
// line given to the constructor appear as f.cpp(12).
TEST_F(ErrorHandlerTest, ReportOfXercesExceptions) {
    const xercesc::IOException io("f.cpp", 12, xercesc::XMLExcepts::File_CouldNotOpenFile);
    const xercesc::RuntimeException runtime("f.cpp", 12,
                                            xercesc::XMLExcepts::File_CouldNotOpenFile);
    // The expected lines are put together from getMessage(). If Xerces delivered no text, they
    // would match without showing that the message is written at all.
    ASSERT_FALSE(Text(io.getMessage()).empty());
    handler.Report(io);
    EXPECT_EQ(Take(),
              u"f.cpp(12) : fatal error xercesc::IOException : " + Text(io.getMessage()) + u"\n");
    handler.Report(runtime);
    EXPECT_EQ(Take(), u"f.cpp(12) : fatal error xercesc::XMLException : " +
                          Text(runtime.getMessage()) + u"\n");
    // An IOException seen as its base writes the base's line.
    handler.Report(static_cast<const xercesc::XMLException&>(io));
    EXPECT_EQ(Take(),
              u"f.cpp(12) : fatal error xercesc::XMLException : " + Text(io.getMessage()) + u"\n");
    // A missing source file is left out, but the line number stays, so the line begins with "(0)".
    const xercesc::RuntimeException unlocated(nullptr, 0,
                                              xercesc::XMLExcepts::File_CouldNotOpenFile);
    handler.Report(unlocated);
    EXPECT_EQ(Take(),
              u"(0) : fatal error xercesc::XMLException : " + Text(unlocated.getMessage()) + u"\n");

    // The fields are set by hand so that number and text are known. The message shows up twice,
    // directly after the code and again after the colon, hence "(5)M : M". A null and an empty
    // message both drop the two copies together with the separator.
    xercesc::DOMException dom;
    dom.code = 5;
    dom.msg = u"M";
    handler.Report(dom);
    EXPECT_EQ(Take(), u"fatal error xercesc::DOMException (5)M : M\n");
    dom.msg = nullptr;
    handler.Report(dom);
    EXPECT_EQ(Take(), u"fatal error xercesc::DOMException (5)\n");
    dom.msg = u"";
    handler.Report(dom);
    EXPECT_EQ(Take(), u"fatal error xercesc::DOMException (5)\n");

    handler.Report(xercesc::SAXException(u"m"));
    EXPECT_EQ(Take(), u"fatal error xercesc::SAXException : m\n");
    // Write joins its two texts with a colon without spaces and adds the line end itself.
    handler.Write(u"a", u"b");
    EXPECT_EQ(Take(), u"a:b\n");
    EXPECT_FALSE(handler.ErrorFlagGet());
}

// The thrown text has the same parts as the line of Report but without "fatal error", and it keeps
// the final line end. The code is 65 for all the exception types tried here. A SAXException has no
// location, and its text starts with a space.
TEST_F(ErrorHandlerTest, ThrowGives65WithTheTextOnly) {
    const xercesc::IOException io("f.cpp", 12, xercesc::XMLExcepts::File_CouldNotOpenFile);
    const xercesc::RuntimeException runtime("f.cpp", 12,
                                            xercesc::XMLExcepts::File_CouldNotOpenFile);
    xercesc::DOMException dom;
    dom.code = 5;
    dom.msg = u"M";
    xercesc::DOMException bare;
    bare.code = 5;
    // Built from a code, the exception loads Xerces's own text for that code. The assertion below
    // makes sure there is such a text, so the row for it really covers a message that the library
    // supplied.
    const xercesc::DOMException library(5);
    ASSERT_FALSE(Text(library.msg).empty());

    const struct {
        ToIntMsgVq value;
        std::u16string text;
    } cases[] = {
        {HostValueOf([&] { ErrorHandler::Throw(io); }),
         u"f.cpp(12) : xercesc::IOException : " + Text(io.getMessage()) + u"\n"},
        {HostValueOf([&] { ErrorHandler::Throw(runtime); }),
         u"f.cpp(12) : xercesc::XMLException : " + Text(runtime.getMessage()) + u"\n"},
        {HostValueOf([&] { ErrorHandler::Throw(dom); }), u"xercesc::DOMException (5)M : M\n"},
        {HostValueOf([&] { ErrorHandler::Throw(bare); }), u"xercesc::DOMException (5)\n"},
        {HostValueOf([&] { ErrorHandler::Throw(library); }),
         u"xercesc::DOMException (5)" + Text(library.msg) + u" : " + Text(library.msg) + u"\n"},
        {HostValueOf([&] { ErrorHandler::Throw(xercesc::SAXException(u"m")); }),
         u" xercesc::SAXException : m\n"},
    };
    // The calls to Throw already ran while the array was being initialised, so anything they had
    // logged would be waiting for the Take at the end.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.CodeGet(), 65u);
        EXPECT_EQ(Text(c.value), c.text);
    }
    // Throwing logs nothing.
    EXPECT_EQ(Take(), u"");
}

// The first parse reports the error and returns normally, because fatalError does not throw. The
// flag stays set, and the second parse runs into resetErrors, whose host value 42 travels out
// through parse to the caller.
TEST_F(ErrorHandlerTest, ASaxParseLetsAnUntakenErrorOutAtTheNextParse) {
    static constexpr char kMalformed[] = "<a><b></a>";
    // The size leaves out the terminating zero, which the parser would otherwise read as part of
    // the document. The source refers to the bytes without copying them, so they are static. The
    // returned object is constructed directly in the caller's variable.
    const auto source = [] {
        return xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(kMalformed),
                                          sizeof kMalformed - 1, "mem");
    };
    xercesc::SAXParser parser;
    oq::xml::ParserHarden(parser);
    // The parser does not take ownership of the handler, which has to live longer than the parser;
    // here the fixture guarantees that.
    parser.setErrorHandler(&handler);
    {
        xercesc::MemBufInputSource first = source();
        parser.parse(first);
    }
    EXPECT_TRUE(handler.ErrorFlagGet());
    EXPECT_NE(Take().find(u"mem(1) : fatal error xercesc::SAXParseException "),
              std::u16string::npos);

    // The check above read the flag without clearing it, and this parse depends on that. Had the
    // flag been taken, no host value would come out.
    xercesc::MemBufInputSource second = source();
    const ToIntMsgVq value = HostValueOf([&] { parser.parse(second); });
    EXPECT_EQ(value.CodeGet(), 42u);
    EXPECT_EQ(Text(value), u"Invalid XML file or error in the model section!");
}

TEST_F(ErrorHandlerTest, AsTheSerializersHandlerItLogsAndStopsTheWrite) {
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xercesc::DOMDocument* document = implementation->createDocument();
    xercesc::DOMElement* root = document->createElement(u"r");
    document->appendChild(root);
    // The character U+0001 is not allowed in XML 1.0, so the tree can be built but not written
    // out. That provokes a fatal error in the serializer.
    root->appendChild(document->createTextNode(u"a\u0001b"));
    xercesc::DOMLSSerializer* serializer = implementation->createLSSerializer();
    xercesc::DOMLSOutput* output = implementation->createLSOutput();
    xercesc::MemBufFormatTarget target;
    output->setByteStream(&target);
    // The configuration takes a void*: it has to point at the DOMErrorHandler part.
    serializer->getDomConfig()->setParameter(
        xercesc::XMLUni::fgDOMErrorHandler,
        static_cast<const void*>(static_cast<xercesc::DOMErrorHandler*>(&handler)));
    // The false answer of handleError ends the write, and the serializer signals this with
    // DOMLSException. Catching it here lets the releases below run before the checks.
    bool thrown = false;
    try {
        serializer->write(document, output);
    } catch (const xercesc::DOMLSException&) {
        thrown = true;
    }
    // Output, serializer and document were created through the implementation and belong to the
    // caller, who must release them. The implementation itself is not released.
    output->release();
    serializer->release();
    document->release();
    EXPECT_TRUE(thrown);
    // Searching backwards from position 0 can only match at the very front, so the result 0 means
    // that the log starts with this prefix.
    EXPECT_EQ(Take().rfind(u"fatal error xercesc::DOMError : ", 0), 0u);
    EXPECT_TRUE(handler.ErrorFlagGet());
}

// With a null log there is no output to compare. The test shows that both calls return normally
// and that the flag is still kept for a later resetErrors.
TEST(ErrorHandlerWithoutLog, WritesNothing) {
    ErrorHandler handler(nullptr);
    handler.Report(DataCache::cErrCodeVq(31));
    handler.error(xercesc::SAXParseException(u"bad", nullptr, nullptr, 1, 1));
    EXPECT_TRUE(handler.ErrorFlagGet());
}

}  // namespace
