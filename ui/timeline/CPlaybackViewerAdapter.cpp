/*
 * Each method hands its arguments to the same-named CViewerCore method and returns that result
 * unchanged. Nothing is cached, checked or converted on the way, so the bar must test IsLoaded
 * itself where it matters. A further call for the bar needs a declaration in IPlaybackViewer and a
 * forwarding method here.
 */
#include "ui/timeline/CPlaybackViewerAdapter.h"

#include "viewer/CViewerCore.h"

int32_t CPlaybackViewerAdapter::IsLoaded() const { return m_core.IsLoaded(); }
void CPlaybackViewerAdapter::Play() { m_core.Play(); }
void CPlaybackViewerAdapter::Pause() { m_core.Pause(); }
void CPlaybackViewerAdapter::Stop() { m_core.Stop(); }
int32_t CPlaybackViewerAdapter::GetSpeed() const { return m_core.GetSpeed(); }
int32_t CPlaybackViewerAdapter::IsSlowMode() const { return m_core.IsSlowMode(); }
void CPlaybackViewerAdapter::SlowPlay(int8_t speed) { m_core.SlowPlay(speed); }
void CPlaybackViewerAdapter::ChangeSpeed(int8_t speed) { m_core.ChangeSpeed(speed); }
void CPlaybackViewerAdapter::Step(int8_t command) { m_core.Step(command); }
void CPlaybackViewerAdapter::NextRecord() { m_core.NextRecord(); }
void CPlaybackViewerAdapter::PreRecord() { m_core.PreRecord(); }
void CPlaybackViewerAdapter::SeekWithDst(int64_t local, int32_t unused)
{
    m_core.SeekWithDst(local, unused);
}
void CPlaybackViewerAdapter::ShowForgedNotice(int32_t channelId)
{
    m_core.ShowForgedNotice(channelId);
}
