/*
 * Turns a path into URI text in two passes, one to measure and one to fill, changing only spaces,
 * percent signs and backslashes.
 */
#include "host/dom_helper.h"

oq::rgo::String domHelper::PathToUri(const String& path) {
    std::uint32_t length = path.Length();
    for (const char16_t* at = path.Begin(); at != path.End(); ++at) {
        if (*at == u' ' || *at == u'%') {
            // An escape takes three units in place of one: "a b" grows from 3 to 5 as "a%20b".
            length += 2;
        }
    }
    String uri(length, u'\0');
    char16_t* out = uri.Begin();
    for (const char16_t* at = path.Begin(); at != path.End(); ++at) {
        const char16_t unit = *at;
        if (unit == u' ' || unit == u'%') {
            *out++ = u'%';
            *out++ = u'2';
            *out++ = unit == u' ' ? u'0' : u'5';
        } else {
            *out++ = unit == u'\\' ? u'/' : unit;
        }
    }
    return uri;
}
