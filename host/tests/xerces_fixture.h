// Xerces for the host tests: started once before the first test and stopped after the last, as
// the module's counted start does for the plugin. Every parse object, document and input source
// of a test must be gone when the test ends (one destroyed after the stop crashes).
#pragma once

#include <string>

#include <xercesc/dom/DOMNode.hpp>

namespace oq::xml::testing {

// The node serialised with DOMLSSerializer into a UTF-16 string (no XML declaration); fails the
// test when the serializer reports an error.
std::u16string Serialise(const xercesc::DOMNode* node);

}  // namespace oq::xml::testing
