// Private window messages of the skinned controls and the posting helper that
// carries them to a parent as CWindowMessageEvent. Posting is thread-safe;
// the controls post from the GUI thread.
#pragma once

#include <cstdint>

class QObject;
class QWidget;

constexpr uint32_t WM_BUTTON_RELEASED = 3024;
constexpr uint32_t WM_BUTTON_PRESSED = 3025;
constexpr uint32_t WM_SLIDER_MOVING = 10449;
constexpr uint32_t WM_SLIDER_MOVED = 10450;
// A control's command to its owner: wParam's low word is the command id.
constexpr uint32_t WM_COMMAND = 0x0111;

// Dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Posts (message, wParam, lParam) to target; nothing when target is null.
void PostWindowMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A control's id, which the owner gives it as a dialog template would.
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);
