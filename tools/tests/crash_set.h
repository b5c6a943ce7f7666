// The file set of the crash tests, as the child that is killed and the test that checks it both
// see it: one instance of Run whose string "marker" names its generation and whose bulk values
// "samples" and "scratch" (f64) follow from it, so that any mix of two generations shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/interfaces/host.h"
#include "tools/korqrv/library.h"

namespace crash {

// The values of generation g: the first SampleCount(g) values of one sequence in "samples"
// (growing from one generation to the next) and the first ScratchCount(g) of another in
// "scratch" (20000 and 3000 by turns, so that every other save frees room).
std::uint32_t SampleCount(std::int32_t g);
std::uint32_t ScratchCount(std::int32_t g);
std::vector<double> Sequence(std::uint32_t count, double step);

// Open parameters: the header with a fragmentation threshold of 1 (a save with freed room
// compacts the bulk file) or 100 (a save never compacts).
std::u16string Parameters(const std::u16string& header, bool compacting);

// A new set at `header` holding generation g (the model's definitions in the header).
void Create(korqrv::Library& library, DataCache::IHostVq* host, const std::u16string& header,
            std::int32_t g);

// Opens the set and checks it: the generation it holds when every value belongs to it, -1 when
// it does not open, -2 when its values mix generations (the text says what differs).
std::int32_t Check(korqrv::Library& library, DataCache::IHostVq* host, const std::u16string& header,
                   std::string& text);

// Opens the set, takes it from generation `from` to g (appending and cutting values only) and
// saves.
void Write(korqrv::Library& library, DataCache::IHostVq* host, const std::u16string& header,
           std::int32_t from, std::int32_t g, bool compacting);

}  // namespace crash
