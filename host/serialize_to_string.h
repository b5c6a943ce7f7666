// A DOM document as UTF-16 text, with the escaping of saved files: every carriage return is the
// character reference "&#xD;". Touches no file.
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMImplementation.hpp>

#include "foundation/string_base.h"

namespace oq::xml::dom {

// `text` is emptied first, then receives the document with a declaration naming "UTF-16". The
// implementation and the handler may be null (see AutoDomWriter for both and for its errors).
// A transcoding failure throws bare host error 65; every error the serializer signals is
// thrown as xercesc::DOMLSException.
void SerializeToString(const xercesc::DOMDocument* document, bool pretty,
                       xercesc::DOMImplementation* implementation,
                       xercesc::DOMErrorHandler* errorHandler, oq::rgo::String& text);

}  // namespace oq::xml::dom
