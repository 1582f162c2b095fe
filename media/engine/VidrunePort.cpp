// The port facade's functions. Kept apart from the rest of the facade so a
// test can link a fake of them instead.
#include "media/engine/CMedia.h"
#include "media/engine/CVidruneEngine.h"
#include "media/engine/Vidrune.h"

// Creation and destruction both go through the one engine instance, so a port made here is given
// up through Vidrune_destroy.
CMedia* Vidrune_create(void* childWindow, void* parentWindow)
{
    return CVidruneEngine::Instance().CreatePort(childWindow, parentWindow);
}

void Vidrune_destroy(CMedia* handle)
{
    // The handle goes on untested, so a null one is for DestroyPort to deal with.
    CVidruneEngine::Instance().DestroyPort(handle);
}

int Vidrune_decode_audio(CMedia* handle, const uint8_t* data, int length, uint32_t codecFlag,
                         int channels, int sampleRate, int bitsPerSample)
{
    if (!handle)
        return VIDRUNE_ERR_NO_HANDLE;
    return handle->DecodeAudio(data, length, codecFlag, channels, sampleRate, bitsPerSample);
}

// Differs from Vidrune_decode_audio only in handing mediaMs on to the port along with the data.
int Vidrune_decode_audio_at(CMedia* handle, const uint8_t* data, int length, uint32_t codecFlag,
                            int channels, int sampleRate, int bitsPerSample, int64_t mediaMs)
{
    if (!handle)
        return VIDRUNE_ERR_NO_HANDLE;
    return handle->DecodeAudioAt(data, length, codecFlag, channels, sampleRate, bitsPerSample,
                                 mediaMs);
}

void Vidrune_sync_audio(CMedia* handle, int64_t pictureMs)
{
    if (handle)
        handle->ShowPicture(pictureMs);
}

namespace {
// Folds two cases into one null, no port and a port that gives no renderer, so the callers below
// need a single test.
CDSAudioRenderer* RendererOf(CMedia* handle)
{
    return handle ? handle->GetAudioRenderer() : nullptr;
}
}  // namespace

// Without a renderer this does nothing and the caller is not told; flush and restart behave the
// same way.
void Vidrune_play_audio(CMedia* handle)
{
    if (CDSAudioRenderer* renderer = RendererOf(handle))
        renderer->Play();
}

void Vidrune_flush_audio(CMedia* handle)
{
    if (CDSAudioRenderer* renderer = RendererOf(handle))
        renderer->Flush();
}

void Vidrune_restart_audio(CMedia* handle)
{
    if (CDSAudioRenderer* renderer = RendererOf(handle))
        renderer->Restart();
}

int Vidrune_get_volume(CMedia* handle)
{
    CDSAudioRenderer* renderer = RendererOf(handle);
    // A 0 can mean silence or the lack of a renderer; the caller cannot tell which.
    return renderer ? renderer->GetVolume() : 0;
}

uint64_t Vidrune_get_audio_dropped(CMedia* handle)
{
    CDSAudioRenderer* renderer = RendererOf(handle);
    // As with the volume, 0 also stands for having no renderer to ask.
    return renderer ? renderer->DroppedBytes() : 0;
}

int Vidrune_set_volume(CMedia* handle, int volume)
{
    // Setting goes through the port, not RendererOf, so a port without a renderer is answered by
    // CMedia's own result.
    if (!handle)
        return VIDRUNE_ERR_NO_HANDLE;
    return handle->SetVolume(volume);
}
