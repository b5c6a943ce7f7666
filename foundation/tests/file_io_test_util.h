// Helpers of the file I/O layer tests: a fresh directory, file objects on its paths, and the
// checks of raised file-layer exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/file_exception.h"
#include "foundation/file_functions.h"
#include "foundation/file_io.h"
#include "foundation/file_io_ptr.h"
#include "foundation/string_base.h"
#include "platform/testing/temp_dir.h"

namespace oq::util::file::testing {

inline std::u16string Text(const rgo::String& s) {
    return std::u16string(s.Begin(), s.End());
}

inline std::u16string SystemText(std::uint32_t error) {
    return Text(SystemErrorText(error));
}

// Expects `action` to raise the file-layer exception (code, message).
template <class F>
void ExpectRaised(F action, std::int32_t code, const std::u16string& message) {
    try {
        action();
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), code);
        EXPECT_EQ(Text(e.Message()), message);
    }
}

class FileLayerTest : public ::testing::Test {
  protected:
    std::u16string Path(const std::string& name) const { return dir.Wide(name); }
    rgo::String String(const std::string& name) const { return rgo::String(Path(name).c_str()); }
    FileIOPtr Make(const std::string& name, bool readOnly) const {
        return FileIOPtr(FileIOCreate(String(name), readOnly), false);
    }
    // The open message of a path: lead + "\"" + path + "\"" + tail + the system text + ")".
    std::u16string OpenMessage(const char16_t* lead, const std::string& name, bool readOnly,
                               std::uint32_t error) const {
        return lead + (u"\"" + Path(name) + u"\"") +
               (readOnly ? u" to read! (" : u" to read & write! (") + SystemText(error) + u")";
    }

    oq::testing::TempDir dir;
};

}  // namespace oq::util::file::testing
