// The plain types, result codes and flags of the DirectSound stand-in, with the
// platform's names and values, so the sound renderer above it reads as it was
// designed. Values only; no state.
#pragma once

#include <cstdint>

#include "platform/core/HResult.h"

class CEvent;

using DWORD = uint32_t;
using WORD = uint16_t;
using LONG = int32_t;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_INVALIDPARAM = MakeHresult(0x80070057u);
constexpr HRESULT DSERR_INVALIDCALL = MakeHresult(0x88780032u);
constexpr HRESULT DSERR_BUFFERLOST = MakeHresult(0x88780096u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeHresult(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = MakeHresult(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = MakeHresult(0x88780078u);
constexpr HRESULT DSERR_OUTOFMEMORY = MakeHresult(0x8007000Eu);
constexpr HRESULT DSERR_NOINTERFACE = MakeHresult(0x80004002u);

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;
    CEvent* hEventNotify;
};

// Interface ids for QueryInterface.
enum REFIID { IID_IDirectSoundBuffer8 = 1, IID_IDirectSoundNotify = 2 };

// The formats the layer plays: PCM, 1-8 channels, 1,000-192,000 Hz, 8 or 16
// bits, with consistent block align and byte rate.
bool IsPlayableFormat(const WAVEFORMATEX* format);
