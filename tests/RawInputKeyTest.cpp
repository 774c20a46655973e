// A press's raw-input stamp is found for its window message by the key itself:
// the number pad's keys (whose virtual-key codes differ between the two with Num
// Lock on), the keys of the E0 group and the main keys alike.
#include <gtest/gtest.h>

#include "platform/win32/RawInputStamps.h"

namespace {

struct KeyCase {
    const char* key;
    USHORT makeCode;
    USHORT rawFlags;   // RI_KEY_E0 for the extended keys
    USHORT rawVKey;    // as raw input names it
    WPARAM messageVKey;  // as WM_KEYDOWN names it (Num Lock on)
    bool extended;
};

LPARAM KeyDownLParam(USHORT scanCode, bool extended)
{
    return static_cast<LPARAM>(1u | (static_cast<unsigned>(scanCode) << 16) | (extended ? 1u << 24 : 0u));
}

}  // namespace

TEST(RawInputKeys, APressAndItsMessageNameTheSameKey)
{
    const KeyCase cases[] = {
        {"number pad 5", 0x4C, 0, VK_CLEAR, VK_NUMPAD5, false},
        {"number pad 0", 0x52, 0, VK_INSERT, VK_NUMPAD0, false},
        {"number pad 2", 0x50, 0, VK_DOWN, VK_NUMPAD2, false},
        {"number pad 3", 0x51, 0, VK_NEXT, VK_NUMPAD3, false},
        {"number pad 6", 0x4D, 0, VK_RIGHT, VK_NUMPAD6, false},
        {"number pad Enter", 0x1C, RI_KEY_E0, VK_RETURN, VK_RETURN, true},
        {"Enter", 0x1C, 0, VK_RETURN, VK_RETURN, false},
        {"Space", 0x39, 0, VK_SPACE, VK_SPACE, false},
        {"S", 0x1F, 0, 'S', 'S', false},
        {"down arrow", 0x50, RI_KEY_E0, VK_DOWN, VK_DOWN, true},
    };
    std::vector<unsigned> keys;
    for (const KeyCase& c : cases) {
        RAWKEYBOARD raw{};
        raw.MakeCode = c.makeCode;
        raw.Flags = c.rawFlags;
        raw.VKey = c.rawVKey;
        const unsigned fromRaw = RawInputStamps::KeyOfRawInput(raw);
        EXPECT_EQ(fromRaw, RawInputStamps::KeyOfMessage(KeyDownLParam(c.makeCode, c.extended))) << c.key;
        EXPECT_NE(fromRaw, RawInputStamps::kLeftButton) << c.key;
        EXPECT_NE(fromRaw, RawInputStamps::kRightButton) << c.key;
        keys.push_back(fromRaw);
    }
    // The number pad's 2 and the down arrow, and both Enters, are keys of their own.
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(keys[i], keys[j]) << cases[i].key << " and " << cases[j].key;
}
