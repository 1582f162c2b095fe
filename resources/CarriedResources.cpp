// Puts the carried libraries' resource file into the program and registers
// it with the resource system at start, so that they are found as
// ":/res/BIN/<id>" like the other numbered resources.
#include <QResource>

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    ".global vantory_carried_rcc\n"
    ".hidden vantory_carried_rcc\n"
    "vantory_carried_rcc:\n"
    ".incbin \"" VANTORY_CARRIED_RCC
    "\"\n"
    ".previous\n");

extern "C" const unsigned char vantory_carried_rcc[];

namespace {

[[maybe_unused]] const bool g_registered = QResource::registerResource(vantory_carried_rcc);

}  // namespace
