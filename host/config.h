// The open parameters of one plugin object: the header path and the settings that the document,
// the header writer, the data section and the include layer read, accumulated over every
// parameter text the host passes. Config also owns the plugin object's log and points it at a
// file beside the header.
#pragma once

#include <cstdint>
#include <memory>

#include <xercesc/util/XercesDefs.hpp>

#include "foundation/string_base.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace DataCache::Logging {
class ILog;
}

class Config {
  public:
    using String = oq::rgo::String;

    // The largest growth factor of the bulk files; larger ones, +infinity included, are cut to
    // it.
    static constexpr double kGrowthFactorMax = 1000.0;

    // The defaults, and the log: "korQrvPlugin.log" in the temporary directory, category mask
    // 0. When the log cannot be allocated, throws DataCache::ToIntMsgVq 81 "Config(82):
    // ERROR(81): Out of memory: Unable to create log object.".
    Config();
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Reads one parameter text: a bare header path (any text whose first unit is not '<') or a
    // sequence of parameter elements. Only what the text names changes; an empty text changes
    // nothing. An empty `filename` throws bare host error 80 (the name is then empty, the rest
    // of the text is not read); text that Xerces cannot parse, and any other exception of
    // Xerces, throws bare 65 (bare 81 for Xerces' out of memory). Settings read before a failure
    // keep their new values.
    void Parse(const String& text);

    // "<filename>" + the escaped path + "</filename>"; the read-only form opens with
    // "<filename readonly='yes'>".
    static String FileNameElementWrap(const String& path, bool readOnly = false);

    // The value is stored only while the forced flag is still false; then a forced flag makes
    // the file set read-only.
    void ForceReadOnlySet(bool value);
    // Sets the flag and marks it as given.
    void PrettySet(bool value);
    void ReadOnlySet(bool value) { readOnly = value; }
    void SchemaFileSet(const String& path) { schemaFile = path; }
    // The log stays owned by this object.
    DataCache::Logging::ILog* LogGet() const { return log.get(); }

    bool ModelGivenGet() const { return modelGiven; }
    const String& ModelFileGet() const { return modelFile; }
    bool IncludeModelGet() const { return includeModel; }
    const String& FileNameGet() const { return fileName; }
    bool ReadOnlyGet() const { return readOnly; }
    bool LockFileGet() const { return lockFile; }
    bool BinReadOnlyGet() const { return binReadOnly; }
    bool ForceReadOnlyGet() const { return forceReadOnly; }
    const String& SchemaFileGet() const { return schemaFile; }
    const String& BulkExtensionGet() const { return bulkExtension; }
    bool PrettyGet() const { return pretty; }
    bool PrettyGivenGet() const { return prettyGiven; }
    // 1: new values go to bulk files, 2: inline XML.
    std::uint32_t BulkModeGet() const { return bulkMode; }
    // 0 to 100.
    std::int16_t BulkFragmentationGet() const { return bulkFragmentation; }
    bool SingleFileGet() const { return singleFile; }
    // 1.0 to kGrowthFactorMax.
    double GrowthFactorGet() const { return growthFactor; }
    bool DynamicalGet() const { return dynamical; }
    bool ValidateGet() const { return validate; }
    const String& TargetModelsGet() const { return targetModels; }
    bool TargetModelsThrowGet() const { return targetModelsThrow; }

  private:
    using Element = xercesc::DOMElement;

    // Destroys the log and frees its block, which comes from the platform's allocator.
    struct LogDelete {
        void operator()(DataCache::Logging::ILog* log) const noexcept;
    };

    // The handlers of the parameter elements, each called only for an element that is present.
    void ElementsRead(const Element* root);
    void FileNameRead(const Element* element);
    void PrettyRead(const Element* element);
    void BulkModeRead(const Element* element);
    void BulkFragmentationRead(const Element* element);
    void BinRead(const Element* element);
    void LogFileRead(const Element* element);
    void ModelRead(const Element* element);
    void LockFileRead(const Element* element);
    void GrowthFactorRead(const Element* element);
    void ValidateRead(const Element* element);
    void TargetModelsRead(const Element* element);
    void ZilbRead(const Element* element);

    String fileName;
    bool readOnly = false;
    bool binReadOnly = false;
    String schemaFile;
    bool extensionGiven = false;
    String bulkExtension{u".bin"};
    bool pretty = true;
    bool prettyGiven = false;
    std::uint32_t bulkMode = 1;
    std::int16_t bulkFragmentation = 0;
    bool singleFile = true;
    bool modelGiven = false;
    String modelFile;
    bool includeModel = false;
    bool lockFile = true;
    double growthFactor = 2.0;
    bool dynamical = false;
    bool validate = false;
    bool forceReadOnly = false;
    String targetModels;
    bool targetModelsThrow = false;
    std::unique_ptr<DataCache::Logging::ILog, LogDelete> log;
};
