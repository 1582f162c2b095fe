// Visibility of the library's interface: the library is built with hidden
// symbols, and only what carries WARPLENS_API is exported.
#pragma once

#define WARPLENS_API __attribute__((visibility("default")))
