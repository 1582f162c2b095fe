#include "ui/controls/CArrowButton.h"

void CArrowButton::OnHover(bool)
{
    // The time line has no use for hover changes; the hook stays so that its
    // owner's wiring matches the other buttons.
}
