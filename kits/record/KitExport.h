// What a kit stand-in's shared library exports: it is built with hidden
// symbols, and only the kit's own calls (and its test controls) carry this mark.
#pragma once

#define KIT_API __attribute__((visibility("default")))
