// The child of the crash tests: loads the plugin library and runs one operation on a set, to be
// killed at some moment of it.
//   crash_child save|compact LIBRARY DIR G   takes DIR/set.qrv from generation G - 1 to G and saves
//   crash_child copy LIBRARY DIR              copies DIR/set.qrv over DIR/copy.qrv
//   crash_child rename LIBRARY FROM TO        renames the set FROM to TO
// Status 0 when the operation is through, 1 when it failed, 2 for bad arguments.
#include <cstdio>
#include <string>

#include "foundation/string_base.h"
#include "host/error_value.h"
#include "host/interfaces/file.h"
#include "testhost/testing/stored_host.h"
#include "tools/korqrv/library.h"
#include "tools/tests/crash_set.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string op = argv[1];
    testhost::testing::StoredHost stored;
    try {
        korqrv::Library library(korqrv::Utf16(argv[2]));
        const std::u16string a = korqrv::Utf16(argv[3]);
        try {
            if ((op == "save" || op == "compact") && argc == 5) {
                const int g = std::stoi(argv[4]);
                crash::Write(library, &stored.host, a + u"/set.qrv", g - 1, g, op == "compact");
            } else if (op == "copy" || (op == "rename" && argc == 5)) {
                auto* files = library.Make<DataCache::plugin::IFile>(&stored.host,
                                                                     DataCache::plugin::IID_IFile);
                try {
                    if (op == "copy") {
                        files->Copy(oq::rgo::String((a + u"/set.qrv").c_str()),
                                    oq::rgo::String((a + u"/copy.qrv").c_str()));
                    } else {
                        files->Rename(oq::rgo::String(a.c_str()),
                                      oq::rgo::String(korqrv::Utf16(argv[4]).c_str()));
                    }
                } catch (...) {
                    files->Release();
                    throw;
                }
                files->Release();
            } else {
                return 2;
            }
        } catch (const DataCache::ToIntMsgVq& error) {
            throw korqrv::Failure{korqrv::Utf8(error.TextGet().CStr(), error.TextGet().Length())};
        } catch (const DataCache::cErrCodeVq code) {
            throw korqrv::Failure{"host error " + std::to_string(static_cast<unsigned>(code))};
        }
    } catch (const korqrv::Failure& failure) {
        std::fprintf(stderr, "crash_child %s: %s\n", op.c_str(), failure.text.c_str());
        return 1;
    }
    return 0;
}
