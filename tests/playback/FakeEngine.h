// A fake media engine at the link level: the decoder facade, the picture
// converters and the port's sound functions, recording every call. Decoders
// return pictures after a set delay, stamped with the times of the frame fed
// that many calls before; a drain hands out the pictures still held back, in
// feeding order (or showing order), then answers "no picture" and takes frames again. The Y plane
// carries the first payload byte so tests can tell pictures apart.
// Thread-safe (one mutex over all state).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct FakeDecodeCall {
    int width, height, frameKind, option, maskBoxCount, hardwareWanted, forceSoftware;
    uint32_t codecFlag, second, stamp;
    uint8_t firstByte;
};

struct FakeConvertCall {
    bool crop;
    int width, height, destWidth, destHeight, sourceFormat, destFormat;
};

struct FakeEngineState {
    // Pictures lag the feeding by this many calls.
    int delay = 0;
    // Held pictures come out by the place in showing order their frame's
    // second payload byte gives, the least first, as a reordering decoder's.
    bool showingOrder = false;
    // Pictures come out without stamps, as the hardware decoder gives them.
    bool stampless = false;
    // When non-zero, every decode answers this instead.
    int forcedResult = 0;
    // When positive, the decoded size differs from the size asked for.
    int outWidth = 0, outHeight = 0;
    int created = 0, destroyed = 0;
    std::vector<FakeDecodeCall> decodes;
    std::vector<FakeConvertCall> converts;
    // Port: calls in order, as "name:value" text.
    std::vector<std::string> portCalls;
    int portVolume = 50;
};

// The state, to be read and changed only with FakeEngineLock held.
FakeEngineState& FakeEngine();
std::mutex& FakeEngineLock();
void ResetFakeEngine();
