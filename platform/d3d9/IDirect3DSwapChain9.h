// Swap chain 0 of a software device. The device keeps the back buffer itself;
// this object only stands for the chain the 9Ex renderer asks for, so that
// its reference is counted like any other.
#pragma once

#include "platform/d3d9/IUnknown.h"

class IDirect3DSwapChain9 : public IUnknown {
public:
    IDirect3DSwapChain9() = default;

private:
    ~IDirect3DSwapChain9() override = default;
};
