// The engine's "PCM" flag: the payload is G.711 µ-law, decoded exactly as by
// CG711IPcamDecoder; a class of its own so each flag keeps its own decoder type.
#pragma once

#include "media/audio/CG711IPcamDecoder.h"

class CPCMDecoder : public CG711IPcamDecoder {};
