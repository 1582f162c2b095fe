// The library's diagnostic lines: "ERROR: <call> failed (<result>)" texts
// printed to standard output, where support staff expect them. Any thread;
// each line is written and flushed whole.
#pragma once

void GpuvidError(const char* format, ...) __attribute__((format(printf, 1, 2)));
