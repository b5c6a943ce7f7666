// A small writer of file sets for the file-set tests: a header naming bulk files by url, and
// the bulk files, in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/XMLString.hpp>

#include "foundation/string_base.h"
#include "foundation/vector.h"
#include "host/dom_helper.h"
#include "host/file_set.h"
#include "host/xml_parse.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"

namespace oq::host::testing {

// A header whose include names `urls`, one "file" element each, with something around it that
// a rewrite must keep.
inline std::string HeaderText(const std::vector<std::string>& urls) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
        "<kor:qrv xmlns:kor=\"urn:example:qrv\" version=\"1\"><kor:include>";
    for (const std::string& url : urls) {
        text += "<file url=\"" + url + "\" byteOrder=\"littleEndian\"><block id=\"inc0\"/></file>";
    }
    return text + "</kor:include><kor:data><v n=\"1\">text</v></kor:data></kor:qrv>\n";
}

// The "url" attributes of a header's "file" elements, in document order.
inline std::vector<std::u16string> UrlsOf(const std::filesystem::path& header) {
    XercesDOMFileParser parser(header.u16string().c_str());
    const xercesc::DOMElement* root = domHelper::DocumentFirstChildElementGet(parser.DocumentGet());
    std::vector<std::u16string> urls;
    const xercesc::DOMElement* include = domHelper::ChildElementGet(root, u"kor:include");
    for (const xercesc::DOMElement* file = domHelper::FirstChildElementGet(include);
         file != nullptr; file = domHelper::NextSiblingElement(file)) {
        urls.emplace_back(domHelper::AttributeValueGet(file, u"url"));
    }
    return urls;
}

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// Gives every file below `folder` the owner-write permission back, so that it can be removed
// (Windows removes no read-only file).
inline void MakeWritable(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    }
}

class FileSetTest : public ::testing::Test {
  protected:
    ~FileSetTest() override {
        files->Release();
        MakeWritable(dir.Path());
    }

    // A wide path inside the folder.
    oq::rgo::String P(const std::string& relative = "") const {
        const std::u16string wide = dir.Wide(relative);
        return oq::rgo::String(wide.c_str(), static_cast<std::uint32_t>(wide.size()));
    }
    std::filesystem::path Fs(const std::string& relative) const { return dir.Path() / relative; }
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(Fs(relative).parent_path());
        dir.Write(relative, bytes);
    }
    void Header(const std::string& relative, const std::vector<std::string>& urls) const {
        Write(relative, HeaderText(urls));
    }
    std::map<std::string, std::string> Content() const {
        return oq::testing::FolderContent(dir.Path());
    }
    void ReadOnly(const std::string& relative) const {
        std::filesystem::permissions(Fs(relative), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    bool IsReadOnly(const std::string& relative) const {
        return (std::filesystem::status(Fs(relative)).permissions() &
                std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    }

    oq::testing::TempDir dir;
    QRV::IFileImp* files = new QRV::IFileImp;
};

}  // namespace oq::host::testing
