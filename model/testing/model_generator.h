// A seeded generator of model files for the round-trip tests and the model benchmark. It writes
// the model text itself, so a build from it reads a file that the model writer never made.
#pragma once

#include <cstdint>
#include <string>

namespace model_testing {

struct GeneratorOptions {
    std::uint32_t seed = 1;
    std::uint32_t entities = 50;
    std::uint32_t attributes = 500;  // own attributes in all, relations included
    std::uint32_t enumerations = 5;
    std::uint32_t relationPercent = 10;
    std::uint32_t defaultPercent = 25;
};

// A whole model file (UTF-8) that includes only the base model: enumerations with and without
// item values, entities in mixed order (extensions of entities written later, redeclarations
// and extensions of redeclarations, abstract ones), data attributes of every type with
// occurrences absent, 0, 1, n and "unbounded", defaults (strings with blanks, LF, CR and
// markup characters), redeclarations of inherited attributes under the same and other names,
// relations with inverse pairs pointing forward.
std::string ModelTextGenerate(const GeneratorOptions& options);

}  // namespace model_testing
