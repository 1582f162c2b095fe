// Sets drawn at random over what a recorder writes: cameras of any key-frame
// rhythm (or none), all-key and time-lapse cameras, B-frames, recordings that
// start and end anywhere with drop-outs, one to three files a camera, and
// clock corrections back and forward from one picture interval to an hour,
// anywhere. A seed and a part of that space name one set, always the same.
#pragma once

#include <cstdint>
#include <string>

#include "TrueTimeSets.h"

namespace truetime {

enum class Space {
    // 2-3 H.264 cameras, 0-3 corrections.
    kSimple,
    // 2-4 cameras of every kind: irregular key frames, B-frames, all-key,
    // time-lapse; drop-outs; 0-3 corrections.
    kMixed,
    // 2-3 cameras, up to 200 corrections, most of them a routine sync.
    kMany,
    // 16 H.264 cameras, 0-3 corrections.
    kSixteen,
};

// "simple", "mixed", "many", "sixteen".
const char* SpaceName(Space space);
bool SpaceNamed(const std::string& name, Space* space);

struct Drawn {
    SetSpec set;
    // The set in one line: its cameras and corrections.
    std::string summary;
    // Non-empty when a camera's whole recording lies within seconds the
    // clock showed more than once and an earlier showing would write the
    // same files: nothing tells the player which pass it recorded in.
    std::string ambiguity;
};

Drawn Draw(Space space, uint64_t seed);

// The set as the C++ of a SetSpec, to keep a drawn set as a named case.
std::string SpecCode(const SetSpec& set);

// Why a camera of the set could as well have recorded in an earlier pass of
// the clock, if one could (the player lays such a camera in the first).
std::string HonestAmbiguity(const SetSpec& set, const TrueSet& written);

}  // namespace truetime
