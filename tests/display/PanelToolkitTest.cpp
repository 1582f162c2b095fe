// The panel toolkit: the resource manager through a device's life, mouse
// routing to child controls, and the OSD title cut.
#include "platform/d3d9/D3D9TestDevice.h"

#include "display/CCustomOsd.h"
#include "display/CDX3DPannel.h"
#include "display/CDX3DResourceManager.h"
#include "platform/d3d9/ID3DXFont.h"
#include "platform/d3d9/ID3DXSprite.h"
#include "platform/resource/WinResource.h"

#include <string>
#include <vector>

using DX3DUTIL::CDX3DControl;
using DX3DUTIL::CDX3DPannel;
using DX3DUTIL::CDX3DResourceManager;

using ResourceManager = D3D9TestDevice;

// AddTexture answers with the index of the entry, and that index is what GetTexture takes. Asking
// for bitmap 228 twice gives 0 both times and leaves the count at 1, while 303 becomes entry 1.
TEST_F(ResourceManager, RegisteredTwiceLoadsOnceAndKeepsTheBitmapsSize)
{
    CDX3DResourceManager manager;
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(m_device, &sprite), D3D_OK);
    manager.SetDevice(m_device, sprite);
    HINSTANCE module = AfxGetResourceHandle();
    ASSERT_EQ(manager.AddTexture(228, "BITMAP", module, 0), 0);
    IDirect3DTexture9* first = manager.GetTexture(0)->texture;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.AddTexture(228, "BITMAP", module, 0), 0);
    EXPECT_EQ(manager.GetTexture(0)->texture, first) << "not loaded again";
    EXPECT_EQ(manager.TextureCount(), 1);
    EXPECT_EQ(manager.AddTexture(303, "BITMAP", module, 0), 1);
    EXPECT_EQ(manager.GetTexture(0)->width, 85);
    EXPECT_EQ(manager.GetTexture(0)->height, 58);
    EXPECT_EQ(manager.GetTexture(1)->width, 108);
    EXPECT_EQ(manager.GetTexture(1)->height, 14);
    EXPECT_NE(manager.GetTexture(1)->surface, nullptr);
    EXPECT_EQ(manager.GetTexture(1)->key, "303");
    // A resource that is not there leaves its entry without texture.
    EXPECT_EQ(manager.AddTexture(9999, "BITMAP", module, 0), 2);
    EXPECT_EQ(manager.GetTexture(2)->texture, nullptr);
    // Entries 0 to 2 exist by now, so 3 is the first index past the end and -1 lies just before
    // the start. No font was added, so these indexes are out of range for GetFont too.
    for (int outside : {-1, 3, 100}) {
        EXPECT_EQ(manager.GetTexture(outside), nullptr) << outside;
        EXPECT_EQ(manager.GetFont(outside), nullptr) << outside;
    }
    // The entries outlive the device: their texture and surface become null but the entry itself
    // can still be read. Code that holds an index must therefore check the pointer inside it.
    manager.ReleaseDevice();
    EXPECT_EQ(manager.GetTexture(0)->texture, nullptr);
    EXPECT_EQ(manager.GetTexture(0)->surface, nullptr);
    EXPECT_EQ(manager.GetDevice(), nullptr);
    // This gives back the reference that D3DXCreateSprite handed to the test, once the manager has
    // let go of the device.
    sprite->Release();
}

// A font may be added before there is a device. Its entry then waits with a null font until
// SetDevice creates it, and after a loss ResetDevice fills the same entry again, so indexes stay
// good throughout.
TEST_F(ResourceManager, FontsFollowTheDeviceThroughLossAndReset)
{
    CDX3DResourceManager manager;
    EXPECT_EQ(manager.AddFont("Verdana", -10, 8, 0), 0);
    EXPECT_EQ(manager.AddFont("Verdana", -10, 8, 0), 1) << "fonts are not searched";
    EXPECT_EQ(manager.GetFont(0)->font, nullptr) << "no device yet";
    manager.SetDevice(m_device, nullptr);
    ID3DXFont* before = manager.GetFont(0)->font;
    ASSERT_NE(before, nullptr);
    // Without this reference the old font could be freed and the new one placed at the same
    // address, and comparing the two pointers would then prove nothing.
    before->AddRef();  // keep it, to tell the new font from it
    manager.LoseDevice();
    manager.ResetDevice(m_device, nullptr);
    ASSERT_NE(manager.GetFont(0)->font, nullptr);
    EXPECT_NE(manager.GetFont(0)->font, before) << "created anew";
    before->Release();
    // AddFont has to work on a thread that already holds the manager's lock.
    manager.Lock();
    EXPECT_EQ(manager.AddFont("Courier New", -4, 8, 0), 2);
    manager.Unlock();
    EXPECT_NE(manager.GetFont(2)->font, nullptr) << "created at once with a device";
    manager.ReleaseDevice();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager.GetFont(i)->font, nullptr);
}

namespace {

// A control on a square, recording what the panel does to it.
class CTestControl : public CDX3DControl {
public:
    CTestControl(CDX3DPannel* panel, RECT area, bool handles) : m_panel(panel), m_area(area), m_handles(handles) {}
    std::vector<std::string> calls;
    // The two flags are read at hit-testing time, so a test can take the control out of reach and
    // put it back without rebuilding the panel.
    bool accepts = true;
    bool shown = true;

    void Update(float) override { calls.push_back("update"); }
    // The message number is recorded in decimal, so 0x0200 reads as 512 and 0x0201 as 513. The
    // answer is 1 or 0 from m_handles and decides whether the panel goes on after this control.
    int HandleMouse(uint32_t message, int32_t x, int32_t y, uintptr_t, intptr_t) override
    {
        calls.push_back("mouse " + std::to_string(message) + " " + std::to_string(x) + "," + std::to_string(y));
        return m_handles;
    }
    void OnFocusIn() override { calls.push_back("focus in"); }
    void OnFocusOut() override { calls.push_back("focus out"); }
    void OnMouseEnter() override { calls.push_back("enter"); }
    void OnMouseLeave() override { calls.push_back("leave"); }
    // PtInRect leaves out the right and bottom edges, so a square from 0 to 10 holds the points 0
    // to 9.
    bool ContainsPoint(int32_t x, int32_t y) override { return PtInRect(m_area, x, y); }
    bool AcceptsInput() override { return accepts; }
    bool IsShown() override { return shown; }
    CDX3DPannel* GetPannel() override { return m_panel; }

    // Swapping empties the record, so an expectation sees just the calls made since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

private:
    CDX3DPannel* m_panel;
    RECT m_area;
    bool m_handles;
};

// Packs a point as a mouse message's lParam does, x in the low word and y in the high word: At(25,
// 5) is 0x00050019. The masks keep a negative x from spilling into y.
intptr_t At(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }

using Calls = std::vector<std::string>;

}  // namespace

// Hover and focus are static in CDX3DPannel, not kept per panel, so the steps below build on the
// state the previous ones left and cannot be reordered freely.
TEST(PanelRouting, MouseReachesTheControlUnderItWithHoverAndFocus)
{
    CDX3DPannel panel(nullptr, nullptr, nullptr);
    // The two controls differ in their answer: left lets a message pass, right claims it. That
    // difference drives the return values and hover changes below.
    CTestControl left(&panel, RECT{0, 0, 10, 10}, false);
    CTestControl right(&panel, RECT{20, 0, 30, 10}, true);
    panel.AddControl(&left);
    panel.AddControl(&right);

    // The control gets the message first. Hover is updated after it answered 0, which is why
    // "enter" follows "mouse".
    EXPECT_EQ(panel.HandleMessage(nullptr, DX3DUTIL::WM_MOUSEFIRST, 0, At(5, 5)), 0);
    EXPECT_EQ(left.Take(), (Calls{"mouse 512 5,5", "enter"}));
    EXPECT_EQ(CDX3DPannel::HoveredControl(), &left);
    EXPECT_EQ(panel.HandleMessage(nullptr, DX3DUTIL::WM_MOUSEFIRST, 0, At(25, 5)), 1) << "handled by the right one";
    EXPECT_EQ(right.Take(), (Calls{"mouse 512 25,5"}));
    EXPECT_TRUE(left.Take().empty()) << "a handled move changes no hover";
    // Left is still the hovered control, although the mouse last moved over right, so the "leave"
    // goes to left.
    EXPECT_EQ(panel.HandleMessage(nullptr, DX3DUTIL::WM_MOUSELEAVE, 0, At(-1, -1)), 0);
    EXPECT_EQ(left.Take(), (Calls{"leave"}));
    EXPECT_EQ(CDX3DPannel::HoveredControl(), nullptr);

    // The focused control sees every mouse message first.
    CDX3DPannel::SetFocusedControl(&right);
    // The point lies on left, but right has the focus and claims the press, so left hears nothing.
    // SetFocusedControl itself makes no call on the control, as the record holds no "focus in".
    EXPECT_EQ(panel.HandleMessage(nullptr, 0x0201, 0, At(5, 5)), 1);
    EXPECT_EQ(right.Take(), (Calls{"mouse 513 5,5"}));
    EXPECT_TRUE(left.Take().empty());
    // A wParam of 1 means the application became active and 0 that it lost activation; the focused
    // control is told of both, and the message still counts as unhandled.
    EXPECT_EQ(panel.HandleMessage(nullptr, DX3DUTIL::WM_ACTIVATEAPP, 1, 0), 0);
    EXPECT_EQ(panel.HandleMessage(nullptr, DX3DUTIL::WM_ACTIVATEAPP, 0, 0), 0);
    EXPECT_EQ(right.Take(), (Calls{"focus in", "focus out"}));

    // A press beside every control takes the focus away from a control that
    // does not handle it.
    CDX3DPannel::SetFocusedControl(&left);
    EXPECT_EQ(panel.HandleMessage(nullptr, 0x0201, 0, At(50, 50)), 0);
    EXPECT_EQ(left.Take(), (Calls{"mouse 513 50,50", "focus out"}));
    EXPECT_EQ(CDX3DPannel::FocusedControl(), nullptr);

    // Hidden or refusing controls are not under the point.
    right.shown = false;
    // The point is inside right's square in these checks, so the flag alone decides the result.
    EXPECT_EQ(panel.ControlAtPoint(25, 5), nullptr);
    right.shown = true;
    right.accepts = false;
    EXPECT_EQ(panel.ControlAtPoint(25, 5), nullptr);
    right.accepts = true;
    EXPECT_EQ(panel.ControlAtPoint(25, 5), &right);

    panel.Update(0.f);
    EXPECT_EQ(left.Take(), (Calls{"update"}));
    EXPECT_EQ(right.Take(), (Calls{"update"}));

    panel.SetEnabled(false);
    // Right would have answered 1 here, so the 0 shows that the panel stopped before reaching it.
    EXPECT_EQ(panel.HandleMessage(nullptr, DX3DUTIL::WM_MOUSEFIRST, 0, At(25, 5)), 0);
    panel.Update(0.f);
    EXPECT_TRUE(right.Take().empty()) << "a disabled panel ignores messages and draws no control";

    panel.SetEnabled(true);
    // Puts the hover on left again, so that the null after WM_SIZE comes from that message and not
    // from an earlier step.
    panel.HandleMessage(nullptr, DX3DUTIL::WM_MOUSEFIRST, 0, At(5, 5));
    EXPECT_EQ(panel.HandleMessage(nullptr, DX3DUTIL::WM_SIZE, 0, 0), 0);
    EXPECT_EQ(CDX3DPannel::HoveredControl(), nullptr) << "size and move drop the hover";
}

TEST(PanelRouting, RectangleAndReset)
{
    CDX3DPannel panel(nullptr, nullptr, nullptr);
    panel.SetRect(RECT{10, 20, 110, 70});
    EXPECT_EQ(panel.Rect().right, 110);
    // ResetRect does not empty the rectangle: the left edge is still 10 and the bottom still 70
    // afterwards.
    panel.ResetRect();
    EXPECT_EQ(panel.Rect().left, 10);
    EXPECT_EQ(panel.Rect().bottom, 70);
}

// A title wider than half the tile is cut. Its average character width is measured / characters,
// and half the width divided by that, less 3 for the dots, is the number kept. For "keep exactly
// zero" that is 60 / 6 = 10, then 30 / 10 - 3 = 0. A negative result, an average of 0 and an empty
// title must also end in the dots alone.
TEST(OsdTitle, CutOnCharacterBoundariesDownToTheDotsAlone)
{
    struct Case {
        const char* what;
        std::string title;
        int32_t measured;
        int32_t width;
        std::string shown;
    };
    // Three bytes per character, so the first 6 bytes expected below are two whole characters.
    // Characters must be counted as code points: six 4-byte ones counted as 12 UTF-16 units would
    // average 10 pixels, keep 7 units and split a pair.
    const std::string wide = "\xe4\xb8\xad\xe6\x96\x87\xe6\xa0\x87\xe9\xa2\x98\xe5\x90\x8d\xe7\xa7\xb0";  // 6 CJK
    const Case cases[] = {
        {"fits in half", "D_Camera", 100, 200, "D_Camera"},
        {"exactly half", "D_Camera", 100, 201, "D_Camera"},
        // 20 characters of 10 pixels in a 200-pixel tile: 100 / 10 - 3 = 7.
        {"cut", "ABCDEFGHIJKLMNOPQRST", 200, 200, "ABCDEFG..."},
        {"nothing kept", "ABCDEFGHIJ", 300, 100, "..."},
        {"keep exactly zero", "ABCDEF", 60, 60, "..."},
        // 6 characters of 20 pixels, 200 wide: 100 / 20 - 3 = 2 whole characters.
        {"utf-8 never split", wide, 120, 200, wide.substr(0, 6) + "..."},
        // Characters beyond 16 bits (a surrogate pair in UTF-16), 4 bytes each.
        {"4-byte characters", "\xf0\x9f\x93\xb7\xf0\x9f\x93\xb7\xf0\x9f\x93\xb7\xf0\x9f\x93\xb7\xf0\x9f\x93\xb7"
                              "\xf0\x9f\x93\xb7",
         120, 200, "\xf0\x9f\x93\xb7\xf0\x9f\x93\xb7..."},
        {"average width 0", "ABC", 2, 2, "..."},
        {"empty title", "", 5, 4, "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCustomOsd::CutTitle(c.title, c.measured, c.width), c.shown) << c.what;
}
