#include "host/serialize_to_string.h"

#include <cstring>

#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "foundation/numeric_cast.h"
#include "host/auto_dom_writer.h"
#include "host/error_code_throw.h"
#include "host/replace_all.h"

namespace oq::xml::dom {

void SerializeToString(const xercesc::DOMDocument* document, bool pretty,
                       xercesc::DOMImplementation* implementation,
                       xercesc::DOMErrorHandler* errorHandler, oq::rgo::String& text) {
    text = u"";
    AutoDomWriter writer(pretty, implementation, errorHandler);
    xercesc::MemBufFormatTarget target(1023);
    // UTF-16 in the byte order of this machine, without a byte-order mark.
    if (!writer.Write(document, target, u"UTF-16")) {
        DataCache::ErrorCodeThrow(DataCache::cErrInternal);
    }
    // A text past the string's 32-bit length throws OutOfRange rather than being cut short.
    oq::rgo::String serialised(oq::rgo::NumericCast<std::uint32_t>(target.getLen() / 2), u' ');
    std::memcpy(serialised.Begin(), target.getRawBuffer(), serialised.Length() * 2);
    // The serializer keeps a raw CR in comments and processing instructions.
    ReplaceAllInPlace(serialised, u"\r", u"&#xD;");
    text.Swap(serialised);
}

}  // namespace oq::xml::dom
