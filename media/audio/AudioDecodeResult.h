// The engine result codes that the audio decoders return (a subset of the
// engine's error codes, with the same values).
#pragma once

namespace audio {

constexpr int kAudioOk = 0;
constexpr int kAudioBadArgument = 2;  // a null input or output pointer
constexpr int kAudioBadSize = 4;      // a length below 1, or a voice-library failure
constexpr int kAudioOutOfMemory = 12292;
constexpr int kAudioDecodeFailed = 12293;
constexpr int kAudioBadMode = 12296;  // a mode the decoder does not accept

}  // namespace audio
