/*
 * Runs one table of header and url pairs through BulkUrlIsRelative and BulkUrlContained and
 * compares both answers with the expected ones. The path style is an argument of both calls, so
 * the POSIX and the Windows rows are checked on whichever platform the test runs.
 */
#include "host/bulk_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using oq::host::BulkUrlContained;
using oq::host::BulkUrlIsRelative;
using oq::rgo::String;
using oq::rgo::osdep::PathStyle;

struct UrlCase {
    PathStyle style;
    const char16_t* header;
    const char16_t* url;
    // Independent of `contained`: "/d/x.qrx" beside "/d/h.qrv" is not relative yet contained,
    // "../x.qrx" is relative yet not contained.
    bool relative;
    // Whether the url, resolved against the header's folder, stays in it and names neither the
    // folder nor the header itself.
    bool contained;
};

TEST(BulkUrl, RelativeAndContainedInBothStyles) {
    // Near misses fix the rules: "/D/x.qrx" counts as inside "/d" because case is ignored in both
    // styles, but "/dx/x.qrx" does not, as a shared prefix must end at a separator. Dots are
    // resolved first, so "sub/../x.qrx" stays inside and "sub/../../x.qrx" leaves. "C:x.qrx" is a
    // plain name in POSIX style, but neither relative nor contained in Windows style.
    const UrlCase cases[] = {
        {PathStyle::Posix, u"/d/h.qrv", u"h.qrx", true, true},
        {PathStyle::Posix, u"/d/h.qrv", u"sub/x.qrx", true, true},
        {PathStyle::Posix, u"/d/h.qrv", u"sub\\x.qrx", true, true},
        {PathStyle::Posix, u"/d/h.qrv", u"sub/../x.qrx", true, true},
        {PathStyle::Posix, u"/d/h.qrv", u"/d/x.qrx", false, true},
        {PathStyle::Posix, u"/d/h.qrv", u"/D/x.qrx", false, true},
        {PathStyle::Posix, u"/d/h.qrv", u"/data/x.qrx", false, false},
        {PathStyle::Posix, u"/d/h.qrv", u"/dx/x.qrx", false, false},
        {PathStyle::Posix, u"/d/h.qrv", u"../x.qrx", true, false},
        {PathStyle::Posix, u"/d/h.qrv", u"..\\x.qrx", true, false},
        {PathStyle::Posix, u"/d/h.qrv", u"sub/../../x.qrx", true, false},
        {PathStyle::Posix, u"/d/h.qrv", u"\\\\srv\\s\\x.qrx", false, false},
        {PathStyle::Posix, u"/d/h.qrv", u"", false, false},
        {PathStyle::Posix, u"/d/h.qrv", u"h.qrv", true, false},
        {PathStyle::Posix, u"/d/h.qrv", u"H.QRV", true, false},
        {PathStyle::Posix, u"/d/h.qrv", u"./h.qrv", true, false},
        {PathStyle::Posix, u"/d/h.qrv", u".", true, false},
        {PathStyle::Posix, u"/d/h.qrv", u"C:x.qrx", true, true},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"h.qrx", true, true},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"sub\\x.qrx", true, true},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"sub/x.qrx", true, true},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"c:\\D\\x.qrx", false, true},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"C:x.qrx", false, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"C:\\x.qrx", false, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"\\data\\x.qrx", false, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"/data/x.qrx", false, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"..\\x.qrx", true, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"sub/../../x.qrx", true, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"\\\\srv\\s\\x.qrx", false, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"D:\\d\\x.qrx", false, false},
        {PathStyle::Windows, u"C:\\d\\h.qrv", u"H.qrv", true, false},
        {PathStyle::Windows, u"\\\\srv\\s\\h.qrv", u"x.qrx", true, true},
    };
    for (const UrlCase& c : cases) {
        const std::u16string url(c.url);
        // Narrowing each UTF-16 unit to a char keeps the text intact only while the urls in the
        // table are ASCII.
        SCOPED_TRACE((c.style == PathStyle::Posix ? "posix '" : "windows '") +
                     std::string(url.begin(), url.end()) + "'");
        // EXPECT rather than ASSERT, so a wrong row does not hide the rows after it.
        EXPECT_EQ(BulkUrlIsRelative(String(c.url), c.style), c.relative);
        EXPECT_EQ(BulkUrlContained(String(c.header), String(c.url), c.style), c.contained);
    }
}

}  // namespace
