// The include layer's tables and readings: the "valueType" texts of the engine's data-type
// codes, the host's type tags against those codes, numbers from attributes and block ids.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMElement.hpp>

#include "foundation/string_base.h"

namespace QRV {

// The engine code of a host type tag: -1 for tags 0 and 9, which no channel stores. A tag
// outside 0 to 14 throws bare host error 20.
std::int32_t HostTypeToChannelType(std::int32_t hostType);
// The host tag of an engine code 1 to 7 or 13 to 17; any other code throws bare 20.
std::int32_t ChannelTypeToHostType(std::int32_t dataType);

namespace include {

// The code a "valueType" text names, compared exactly; -1 for a null or unknown text.
// "eInt8Kor" is code 17, the unsigned 8-bit type, and "eUInt8Kor" is read as 17 too.
std::int32_t ValueTypeRead(const char16_t* text) noexcept;
// The text written for a code; null for a code without one.
const char16_t* ValueTypeText(std::int32_t dataType) noexcept;

// A decimal attribute: 0 when absent, without digits or negative; saturated at 2^64 - 1; text
// after the digits is ignored.
std::uint64_t AttributeNumberGet(const xercesc::DOMElement* element, const char16_t* name);

// The check of a block id that is read: fewer than 4 units or not starting with "inc" throws
// host error 16 with its text. Otherwise `counter` rises to the id's number (saturated at
// 2^32 - 1).
void BlockIdCheck(const oq::rgo::String& id, std::uint32_t& counter);

// "inc" + the number in decimal.
oq::rgo::String BlockIdText(std::uint32_t number);

}  // namespace include
}  // namespace QRV
