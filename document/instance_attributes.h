// The per-instance attributes of one instance element: named values that no data model
// declares, kept in its `instance_attributes` child as one typed element per attribute
// (`double_attribute name="gain"`, ...), written and read by the value codec.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMElement.hpp>

#include "codec/xml_attribute.h"
#include "document/data_interfaces.h"

namespace QRV {

class ToInstanceAttributes final : public IInstanceAttributes {
  public:
    // A new object (count 1) over the instance element and the data section's codec, neither
    // owned; it must not outlive the codec. Bare 81 when it cannot be allocated.
    static ToInstanceAttributes* Create(xercesc::DOMElement* element, XmlAttribute* codec);

    // An element without `name` gives the located 35; elements of other names are skipped.
    void AttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>& attributes) override;
    // The located 35 when no attribute has the record's name.
    void AttributeGet(DataCache::NamedValueVq& attribute) override;
    // Every record's type is checked first (bare 23 for a type without an element).
    void AttributesSet(const oq::rgo::Vector<DataCache::NamedValueVq>& attributes) override;
    // The attribute then holds exactly the record's values (an empty record empties it); its
    // type cannot change (the located 23), and a new one goes at the end.
    void AttributeSet(const DataCache::NamedValueVq& attribute) override;
    void AttributeDelete(const oq::rgo::String& name) override;
    // In order; the first missing name stops with its error.
    void AttributesDelete(const oq::rgo::Vector<oq::rgo::String>& names) override;
    std::uint32_t Release() override;
    std::uint32_t AddRef() override;

    static void operator delete(void* storage) noexcept;

  private:
    ToInstanceAttributes(xercesc::DOMElement* element, XmlAttribute* codec) noexcept
        : element_(element), codec_(codec) {}
    ToInstanceAttributes(const ToInstanceAttributes&) = delete;
    ToInstanceAttributes& operator=(const ToInstanceAttributes&) = delete;
    ~ToInstanceAttributes() = default;

    xercesc::DOMElement* ContainerGet() const;
    // The typed element of that name (as stored), or null.
    xercesc::DOMElement* Find(const oq::rgo::String& name) const;
    xercesc::DOMElement* FindOrThrow(const oq::rgo::String& name) const;
    // False for an element whose name is no type of the table.
    bool ElementRead(xercesc::DOMElement* typed, DataCache::NamedValueVq& attribute);
    xercesc::DOMElement* TypedElementCreate(xercesc::DOMElement* container,
                                            const DataCache::NamedValueVq& attribute);
    void ValuesWrite(xercesc::DOMElement* typed, const DataCache::NamedValueVq& attribute);

    xercesc::DOMElement* element_;
    XmlAttribute* codec_;
    std::uint32_t count_ = 1;
};

}  // namespace QRV
