// The signature library's four calls, as the verification dialog binds them
// by name from libKavUtil-1.so. Sessions are small numbers handed out by the
// library, never pointers; 0 is no session. Any thread may call; the library
// serialises calls on one session table lock.
#pragma once

#include <cstdint>

extern "C" {
// Opens a session on the Kav file at path (UTF-16, NUL-terminated). 0 when the
// file cannot be opened as a Kav file or carries no signature this library
// can check (unknown format or version, or a key it does not trust).
int32_t KAVUTIL_init_signature(const char16_t* path);
// Checks the next part of the file: 0 while not finished, 1 when the
// signature matches, a negative value when it does not, 2 when the file could
// not be read to its end or changed size since the session began.
int32_t KAVUTIL_verify_signature(int32_t session);
// Percent of the signed bytes checked so far (0-100); 0 for no session.
int32_t KAVUTIL_progress_signature(int32_t session);
// Ends the session; unknown sessions are ignored.
int32_t KAVUTIL_term_signature(int32_t session);
}

using PFN_KAVUTIL_init_signature = int32_t (*)(const char16_t*);
using PFN_KAVUTIL_verify_signature = int32_t (*)(int32_t);
using PFN_KAVUTIL_progress_signature = int32_t (*)(int32_t);
using PFN_KAVUTIL_term_signature = int32_t (*)(int32_t);
