// One serializer of the XML library with its output description, set up for the plugin's files:
// LF line ends, the given error handler, pretty printing when the serializer offers it. Both
// objects are released with the writer.
#pragma once

#include <memory>

#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

namespace oq::xml::dom {

class AutoDomWriter {
  public:
    // A null implementation takes the registry's "LS" implementation; none gives
    // "AutoDomWriter(43): ERROR(80): Unexpected error: unable to retrieve DOMImplementation.", no
    // serializer "AutoDomWriter(48): ERROR(80): Unexpected error: unable to create domwriter.".
    // The handler may be null.
    AutoDomWriter(bool pretty, xercesc::DOMImplementation* implementation,
                  xercesc::DOMErrorHandler* errorHandler);
    AutoDomWriter(const AutoDomWriter&) = delete;
    AutoDomWriter& operator=(const AutoDomWriter&) = delete;

    // Serialises `node` into `target` in `encoding`, which the XML declaration names. False on
    // a transcoding failure; every error the serializer signals through the handler is thrown
    // as xercesc::DOMLSException, and exceptions of the target pass.
    bool Write(const xercesc::DOMNode* node, xercesc::XMLFormatTarget& target,
               const XMLCh* encoding);

  private:
    template <class T>
    struct Releaser {
        void operator()(T* object) const noexcept { object->release(); }
    };

    std::unique_ptr<xercesc::DOMLSSerializer, Releaser<xercesc::DOMLSSerializer>> serializer;
    std::unique_ptr<xercesc::DOMLSOutput, Releaser<xercesc::DOMLSOutput>> output;
};

}  // namespace oq::xml::dom
