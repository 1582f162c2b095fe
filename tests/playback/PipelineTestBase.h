// Shared set-up of the pipeline's one-turn tests: a manual clock that moves
// on every sleep, a fresh fake engine, the fake tile window installed.
#pragma once

#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "PipelineFakes.h"
#include "platform/core/DebugSink.h"
#include "platform/core/ManualClock.h"
#include "playback/CChannelRenderer.h"

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetClockSource(&m_clock);
        ResetFakeEngine();
        CChannelRenderer::SetTileDisplay(&m_display);
        CChannelRenderer::SetWarplens(nullptr);
        CChannelRenderer::ResetConvertToBgra();
        platform::CDebugSink::StartCapture();
    }
    void TearDown() override
    {
        platform::CDebugSink::StopCapture();
        CChannelRenderer::SetTileDisplay(nullptr);
        CChannelRenderer::SetWarplens(nullptr);
        CChannelRenderer::ResetConvertToBgra();
        platform::SetClockSource(nullptr);
    }
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : platform::CDebugSink::TakeCaptured())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    platform::CManualClock m_clock;
    CFakeViewer m_viewer;
    CFakeTileDisplay m_display;
};
