// The engine's time-stamped diagnostic line, written to the debug sink:
// "[yy-mm-dd  hh:mm:ss:mmm]:[Vantory] message\r\n" in local time. The message is
// cut to 1,024 characters. Stateless; any thread.
#pragma once

void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
