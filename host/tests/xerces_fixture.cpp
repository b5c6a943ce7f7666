/*
 * Runs Xerces for the length of the test program and turns DOM nodes into text that tests can
 * compare. A global environment starts and stops the library around all tests, so Serialise may be
 * called only from within a test. Serializer errors are collected by a handler and reported as a
 * test failure after the resources are released.
 */
#include "host/tests/xerces_fixture.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace oq::xml::testing {

namespace {

class XercesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
    void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};

// Registered during static initialisation, before the tests run; the test framework takes
// ownership of the environment and deletes it.
const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new XercesEnvironment);

class SerialiseErrors : public xercesc::DOMErrorHandler {
  public:
    // The return value tells the serializer whether to go on: it continues after a warning and
    // stops after an error. A warning also sets failed.
    bool handleError(const xercesc::DOMError& error) override {
        failed = true;
        return error.getSeverity() == xercesc::DOMError::DOM_SEVERITY_WARNING;
    }
    bool failed = false;
};

}  // namespace

std::u16string Serialise(const xercesc::DOMNode* node) {
    // The LS feature asks for an implementation with load and save support, which provides the
    // serializer.
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xercesc::DOMLSSerializer* serializer = implementation->createLSSerializer();
    SerialiseErrors errors;
    // The configuration keeps the handler's address, so errors must outlive the serializer.
    serializer->getDomConfig()->setParameter(xercesc::XMLUni::fgDOMErrorHandler, &errors);
    serializer->getDomConfig()->setParameter(xercesc::XMLUni::fgDOMXMLDeclaration, false);
    // The returned buffer belongs to the caller and is null on failure; it is copied before it is
    // released.
    XMLCh* text = serializer->writeToString(node);
    std::u16string result = text != nullptr ? std::u16string(text) : std::u16string();
    xercesc::XMLString::release(&text);
    serializer->release();
    EXPECT_FALSE(errors.failed) << "the serializer reported an error";
    return result;
}

}  // namespace oq::xml::testing

// Debian's Xerces 3.2 leaks one declaration of every external DTD it reads (its fix of a
// use-after-free in the DTD scanner), inside XMLScanner::scanProlog. Only that is suppressed.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // The rule matches a function name in the leak's call stack, including the library's versioned
    // namespace.
    return "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}
#endif
