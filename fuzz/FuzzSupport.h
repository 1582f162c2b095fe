// What the fuzz targets share: a private folder for their inputs (memory-
// backed when the system has one, removed at exit) and a check of every
// frame they read. One fuzzing thread; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CMediaFrame;

// The folder, made on first use.
const std::string& FuzzFolder();
// Writes size bytes to the file name in the folder; false on failure.
bool WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size);
// Reads the first and last byte of the payload and mask data, so that a
// wrong length shows under AddressSanitizer.
void TouchFrame(const CMediaFrame& frame);
// Takes frames from next until it answers null or budget frames were taken,
// touching each; answers the budget left.
int DrainFrames(const std::function<std::unique_ptr<CMediaFrame>()>& next, int budget);
