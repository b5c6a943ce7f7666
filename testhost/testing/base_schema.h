// The base model's schema as a test host's model directory holds it: the root `qrv` and the
// types every generated schema uses without defining them (value lists, value sequences,
// instance attributes), in the format's namespace with qualified local elements. It defines
// nothing a generated schema defines.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "host/interfaces/namespace_base.h"

namespace testhost::testing {

inline std::string BaseSchemaText() {
    std::string ns;
    for (const char16_t* at = DataCache::kSchemaNamespace; *at != 0; ++at) {
        ns += static_cast<char>(*at);
    }
    // Any content, not validated.
    const std::string anyContent =
        "<xsd:complexType mixed=\"true\"><xsd:sequence><xsd:any processContents=\"skip\" "
        "minOccurs=\"0\" maxOccurs=\"unbounded\"/></xsd:sequence><xsd:anyAttribute "
        "processContents=\"skip\"/></xsd:complexType>";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:kor=\"" +
        ns + "\" targetNamespace=\"" + ns +
        "\" elementFormDefault=\"qualified\">\r\n"
        // The header's root: the version attribute arrives with or without a prefix.
        "<xsd:element name=\"qrv\"><xsd:complexType><xsd:all>"
        "<xsd:element name=\"documentation\" minOccurs=\"0\">" +
        anyContent +
        "</xsd:element>"
        "<xsd:element name=\"model\" minOccurs=\"0\">" +
        anyContent +
        "</xsd:element>"
        "<xsd:element name=\"include\" minOccurs=\"0\">" +
        anyContent +
        "</xsd:element>"
        "<xsd:element name=\"data\" type=\"kor:t_data\" minOccurs=\"0\"/>"
        "</xsd:all><xsd:anyAttribute processContents=\"skip\"/></xsd:complexType>"
        "</xsd:element>\r\n";
    const char* const lists[][2] = {
        {"t_byteList", "xsd:unsignedByte"}, {"t_shortList", "xsd:short"},
        {"t_intList", "xsd:int"},           {"t_longList", "xsd:long"},
        {"t_floatList", "xsd:float"},       {"t_doubleList", "xsd:double"},
        {"t_timeList", "xsd:string"},
    };
    for (const auto& list : lists) {
        text += std::string("<xsd:simpleType name=\"") + list[0] + "\"><xsd:list itemType=\"" +
                list[1] + "\"/></xsd:simpleType>\r\n";
    }
    // The codec writes the `s` children without a namespace.
    text +=
        "<xsd:complexType name=\"t_stringList\"><xsd:sequence><xsd:element name=\"s\" "
        "type=\"xsd:string\" form=\"unqualified\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
        "</xsd:sequence></xsd:complexType>\r\n";
    const char* const anyTypes[] = {
        "t_instance_attributes", "t_byte_sequence",     "t_short_sequence",
        "t_long_sequence",       "t_longlong_sequence", "t_float_sequence",
        "t_string_sequence",     "t_double_sequence",   "t_time_sequence",
    };
    for (const char* name : anyTypes) {
        std::string type = anyContent;
        type.insert(std::string("<xsd:complexType").size(), std::string(" name=\"") + name + "\"");
        text += type + "\r\n";
    }
    text += "</xsd:schema>\r\n";
    return text;
}

// Writes the base schema into `modelDirectory` as DataModels/KOR/1_0/KOR_1_0.xsd and returns
// its path.
inline std::filesystem::path BaseSchemaWrite(const std::filesystem::path& modelDirectory) {
    const std::filesystem::path folder = modelDirectory / "DataModels" / "KOR" / "1_0";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "KOR_1_0.xsd";
    std::ofstream(path, std::ios::binary) << BaseSchemaText();
    return path;
}

}  // namespace testhost::testing
