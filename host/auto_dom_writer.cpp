/*
 * Obtains a serializer and an output description from one DOMImplementation in the constructor and
 * keeps both for repeated use. Write then attaches only what belongs to that call, the target and
 * the encoding, and runs the serializer. Set-up failures leave through UnexpectedThrow as host
 * errors, while Write reports by its result or by exceptions.
 */
#include "host/auto_dom_writer.h"

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "host/error_value.h"

namespace oq::xml::dom {
namespace {

[[noreturn]] void UnexpectedThrow(std::uint32_t line, const char16_t* text) {
    DataCache::ToIntMsgVq error("AutoDomWriter", line, DataCache::cErrFile);
    error << text;
    throw error;
}

}  // namespace

AutoDomWriter::AutoDomWriter(bool pretty, xercesc::DOMImplementation* implementation,
                             xercesc::DOMErrorHandler* errorHandler) {
    if (implementation == nullptr) {
        implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
        if (implementation == nullptr) {
            UnexpectedThrow(43, u"Unexpected error: unable to retrieve DOMImplementation.");
        }
    }
    // The members already exist when the constructor body runs, so a throw further down still
    // releases what was created here.
    serializer.reset(implementation->createLSSerializer());
    if (serializer == nullptr)
        UnexpectedThrow(48, u"Unexpected error: unable to create domwriter.");
    output.reset(implementation->createLSOutput());
    if (output == nullptr) UnexpectedThrow(48, u"Unexpected error: unable to create domwriter.");
    serializer->setNewLine(u"\n");
    xercesc::DOMConfiguration* config = serializer->getDomConfig();
    // The library casts the pointer back to DOMErrorHandler*, so it must point at that base.
    if (errorHandler != nullptr) {
        config->setParameter(xercesc::XMLUni::fgDOMErrorHandler,
                             static_cast<const void*>(errorHandler));
    }
    // Setting a parameter that the serializer does not support raises a DOMException; asking first
    // keeps pretty printing optional.
    if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, true)) {
        config->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, pretty);
    }
}

bool AutoDomWriter::Write(const xercesc::DOMNode* node, xercesc::XMLFormatTarget& target,
                          const XMLCh* encoding) {
    output->setByteStream(&target);
    output->setEncoding(encoding);
    const bool written = serializer->write(node, output.get());
    // The target belongs to the caller and may be gone before the next Write, so its pointer is
    // not kept.
    output->setByteStream(nullptr);
    return written;
}

}  // namespace oq::xml::dom
