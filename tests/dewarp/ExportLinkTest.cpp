// Built against libWarplens.so alone, as a program that uses the class would
// be: every member of CDewarping is named here, so a member the library does
// not export stops this test from linking.
#include "dewarp/CDewarping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <tuple>

namespace {

template <typename Member>
void Materialise(Member member, int& named) {
    uintptr_t address = 0;
    std::memcpy(&address, &member, sizeof address);
    asm volatile("" : "+r"(address));
    named += address != 0;
}

TEST(WarplensExports, EveryMemberOfTheClassComesFromTheSharedLibrary) {
    const auto members = std::make_tuple(
        &CDewarping::GetBorderPoints, &CDewarping::GetErrorString,
        &CDewarping::GetPanTiltByInputXY, &CDewarping::GetPreset, &CDewarping::GetPtzPosition,
        &CDewarping::GetSubViewIndex, &CDewarping::GetVersion, &CDewarping::GetViewModeList,
        &CDewarping::GetViewType, &CDewarping::GetZoomLimits, &CDewarping::ResizeImage,
        &CDewarping::SetCameraMaxResolution, &CDewarping::SetCameraPosition,
        &CDewarping::SetFishEyeCameraParameters, &CDewarping::SetInputParams,
        &CDewarping::SetOutputParams, &CDewarping::SetPreset, &CDewarping::SetPtzPosition,
        &CDewarping::SetViewQuality, &CDewarping::SetViewType, &CDewarping::SetZoomLimits,
        &CDewarping::Update);
    // Each member's address is handed to an empty asm statement, so the
    // compiler must take it from the library instead of folding it away.
    int named = 0;
    std::apply([&](auto... member) { (Materialise(member, named), ...); }, members);
    EXPECT_EQ(named, 22);
    // Construction and destruction through the library, and one call.
    auto* d = new CDewarping;
    EXPECT_NE(d->GetVersion(), nullptr);
    EXPECT_GT(std::strlen(d->GetVersion()), 0u);
    delete d;
}

}  // namespace
