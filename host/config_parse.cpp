// Config::Parse: the parameter text wrapped in a `parms` root, parsed from memory, and its
// elements read in a fixed order.
#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "foundation/file_functions.h"
#include "foundation/number_text.h"
#include "foundation/path.h"
#include "host/config.h"
#include "host/config_text.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/log.h"
#include "host/xml_parse.h"

namespace {

using oq::rgo::String;

String Attribute(const xercesc::DOMElement* element, const char16_t* name) {
    return domHelper::AttributeValueGetString(element, name);
}

// Case counts here, unlike in the EqualNoCase tests of the attributes: "No" is not "no".
bool IsExactly(const String& text, const char16_t* keyword) {
    return text.Compare(keyword) == 0;
}

}  // namespace

// The path becomes element content, not an attribute value, so quotes in it need no escaping.
String Config::FileNameElementWrap(const String& path, bool readOnly) {
    return (readOnly ? u"<filename readonly='yes'>" : u"<filename>") + XmlTextEscape(path) +
           u"</filename>";
}

void Config::Parse(const String& text) {
    if (text.IsEmpty()) {
        return;
    }
    // Only the first unit decides: C:\a&b.qrv becomes <filename>C:\a&amp;b.qrv</filename>, and a
    // text with a blank before its '<' is taken as a path too.
    const String elements = *text.Begin() == u'<' ? text : FileNameElementWrap(text);
    // XML allows a single root element, so a sequence of parameter elements parses only inside a
    // common parent.
    const String document = u"<parms>" + elements + u"</parms>";
    // The handlers run inside this block too, so a Xerces exception raised while an element is
    // read is translated like a parse failure, and `parser` is still alive while they use its
    // nodes.
    try {
        const XercesDOMStringParser<std::u16string, char16_t> parser(
            std::u16string(document.Begin(), document.End()));
        ElementsRead(domHelper::DocumentFirstChildElementGet(parser.DocumentGet()));
    } catch (const xercesc::SAXException&) {
        // Malformed text: the parse helper's error handler throws the parse exception.
        DataCache::ErrorCodeThrow(DataCache::cErrInternal);
    } catch (const xercesc::XMLException&) {
        DataCache::ErrorCodeThrow(DataCache::cErrInternal);
    } catch (const xercesc::DOMException&) {
        DataCache::ErrorCodeThrow(DataCache::cErrInternal);
    } catch (const xercesc::OutOfMemoryException&) {
        DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
    }
}

void Config::ElementsRead(const Element* root) {
    using Read = void (Config::*)(const Element*);
    // The table's order decides, not the order in the text. `filename` comes first because it
    // derives the bulk extension and points the log beside the header; `bin` and `logfile` then
    // override those values. `zilb` comes after `logfile`, so its output mask wins. Moving an
    // entry can change the result.
    static constexpr struct {
        const char16_t* name;
        Read read;
    } kElements[] = {
        {u"filename", &Config::FileNameRead},
        {u"pretty", &Config::PrettyRead},
        {u"bulkmode", &Config::BulkModeRead},
        {u"bulkfragmentation", &Config::BulkFragmentationRead},
        {u"bin", &Config::BinRead},
        {u"logfile", &Config::LogFileRead},
        {u"model", &Config::ModelRead},
        {u"lockfile", &Config::LockFileRead},
        {u"growthfactor", &Config::GrowthFactorRead},
        {u"validate", &Config::ValidateRead},
        {u"targetmodels", &Config::TargetModelsRead},
        {u"zilb", &Config::ZilbRead},
    };
    for (const auto& entry : kElements) {
        if (const Element* element = domHelper::ChildElementGet(root, entry.name)) {
            (this->*entry.read)(element);
        }
    }
}

void Config::FileNameRead(const Element* element) {
    fileName = domHelper::TextGet(element);
    if (fileName.IsEmpty()) {
        DataCache::ErrorCodeThrow(DataCache::cErrFile);
    }
    // The log and schema names below derive from this name, so it is made absolute before them.
    if (!oq::rgo::osdep::PathIsAbsolute(fileName)) {
        fileName = oq::rgo::osdep::PathMakeAbsolute(fileName);
    }
    // The suffix follows the whole name, extension included: part.qrv logs to part.qrv.log.
    log->FileSet(fileName + u".log", 0);
    log->FileDelete();

    // The probe raises nothing: a missing file is writable.
    readOnly = Attribute(element, u"readonly").EqualNoCase(u"yes") ||
               oq::util::file::FileIsReadOnly(fileName);
    // A forced read-only state outlasts every later header name.
    readOnly = readOnly || forceReadOnly;
    // Bulk files can be read-only under a writable header, but a read-only header makes them
    // read-only as well. This uses the final readOnly, after the forced flag has been applied.
    binReadOnly = readOnly || Attribute(element, u"binreadonly").EqualNoCase(u"yes");

    String drive;
    String directory;
    String name;
    String extension;
    oq::rgo::osdep::PathSplit(fileName, drive, directory, name, extension);
    // C:\data\part.qrv gives C:\data\part.xsd. This replaces a path set earlier through
    // SchemaFileSet.
    schemaFile = drive + directory + name + u".xsd";
    // An extension given by a `bin` element, even in an earlier Parse, is kept. Otherwise part.qrv
    // gives ".qrx", part.xml gives ".xml.bin" and a name without extension gives ".bin".
    if (!extensionGiven) {
        bulkExtension = extension.EqualNoCase(u".qrv") ? String(u".qrx") : extension + u".bin";
    }
}

void Config::PrettyRead(const Element* element) {
    // Anything but exactly "no" turns pretty printing on, an empty text included.
    PrettySet(!IsExactly(domHelper::TextGet(element), u"no"));
}

void Config::BulkModeRead(const Element* element) {
    // Any other text leaves the mode as it was.
    const String text = domHelper::TextGet(element);
    if (IsExactly(text, u"bin")) {
        bulkMode = 1;
    } else if (IsExactly(text, u"xml")) {
        bulkMode = 2;
    }
}

void Config::BulkFragmentationRead(const Element* element) {
    // The temporary String lives until the end of the full expression, so the pointer from CStr
    // stays valid during the call.
    bulkFragmentation = BulkFragmentationFromText(domHelper::TextGet(element).CStr());
}

void Config::BinRead(const Element* element) {
    singleFile = !Attribute(element, u"filemode").EqualNoCase(u"multi");
    // Present counts, even with an empty value.
    if (domHelper::AttributeHas(element, u"extension")) {
        // From here on FileNameRead no longer derives the extension from the header name; nothing
        // resets this flag.
        extensionGiven = true;
        // As written: the header name may still change with a later `filename`.
        bulkExtension = Attribute(element, u"extension");
    }
}

void Config::LogFileRead(const Element* element) {
    log->FileNameSet(domHelper::TextGet(element));
    const String outputMask = Attribute(element, u"outbitmask");
    // An absent or empty `outbitmask` selects file and debugger output, whereas an absent
    // `bitmask` below leaves the category mask unchanged. Both take any base: "0x10" is 16 and
    // "010" is 8.
    log->OutputMaskSet(outputMask.IsEmpty()
                           ? DataCache::Logging::kOutputFile | DataCache::Logging::kOutputDebugger
                           : oq::util::conv::TextToUInt32AutoBase(outputMask.CStr()));
    const String categoryMask = Attribute(element, u"bitmask");
    if (!categoryMask.IsEmpty()) {
        log->MaskSet(oq::util::conv::TextToUInt32AutoBase(categoryMask.CStr()));
    }
}

void Config::ModelRead(const Element* element) {
    modelGiven = true;
    modelFile = domHelper::TextGet(element);
    includeModel = !Attribute(element, u"include").EqualNoCase(u"no");
}

void Config::LockFileRead(const Element* element) {
    lockFile = !IsExactly(domHelper::TextGet(element), u"no");
}

void Config::GrowthFactorRead(const Element* element) {
    // Comparisons with NaN are false, so it falls through both tests below to 1.0. 5000 gives
    // 1000, 1.5 stays and 0.5 gives 1.0.
    const double value = oq::util::conv::TextToDouble(domHelper::TextGet(element).CStr());
    // Not above 1.0, and not a number: 1.0.
    growthFactor = value > kGrowthFactorMax ? kGrowthFactorMax : value > 1.0 ? value : 1.0;
    // The default is false, but the mere presence of the element turns this on unless the
    // attribute says "no".
    dynamical = !Attribute(element, u"dynamical").EqualNoCase(u"no");
}

void Config::ValidateRead(const Element* element) {
    validate = IsExactly(domHelper::TextGet(element), u"yes");
}

void Config::TargetModelsRead(const Element* element) {
    targetModels = domHelper::TextGet(element);
    // Without mode="open" the element sets this flag, which is false by default.
    targetModelsThrow = !Attribute(element, u"mode").EqualNoCase(u"open");
}

void Config::ZilbRead(const Element* element) {
    // Replaces the whole output mask, file output included; the category mask stays.
    if (IsExactly(domHelper::TextGet(element), u"twirl")) {
        log->OutputMaskSet(DataCache::Logging::kOutputDebugger);
    }
}
