/*
 * Translates between X keysyms, evdev keycodes, virtual-key codes and code page 1252 characters,
 * using constant tables and range arithmetic with no state. The lookups take contiguous ranges
 * such as letters and digits by subtraction and scan a small table for the rest. A caller
 * resolving a key tries vk_from_keysym and then vk_from_keycode, which is possible because both
 * answer 0 for no match. Characters go from keysym to Unicode and then to the code page, with the
 * editing keys and Ctrl treated separately in cp1252_from_keysym.
 */
#include "platform/x11/keymap.h"

// The publishing, Latin-2 and Latin-9 keysyms hold code page 1252's extra
// characters.
#define XK_PUBLISHING
#define XK_LATIN2
#define XK_LATIN9
#include <X11/keysym.h>

#include "platform/codepage.h"
#include "platform/user.h"

namespace x11 {

namespace {

constexpr int kVkSnapshot = 0x2C;
constexpr int kVkApps = 0x5D;
// keysym_from_vk also uses this as the base of its upper bound for function keys: 0x7C + 12 is
// 0x88, the first code past F24.
constexpr int kVkF13 = 0x7C;
constexpr int kVkOem102 = 0xE2;

// The first field holds a keysym in kKeys but a hardware keycode in kKeycodes, so an entry means
// nothing apart from its table.
struct KeyPair {
    std::uint32_t keysym;
    int vk;
};

// Keys other than letters, digits and function keys. The first keysym of
// a virtual key is the one keysym_from_vk answers.
constexpr KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},       {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},     {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},      {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},          {XK_Pause, VK_PAUSE},
    {XK_Break, VK_CANCEL},         {XK_Print, kVkSnapshot},
    {XK_Scroll_Lock, VK_SCROLL},   {XK_Num_Lock, VK_NUMLOCK},
    {XK_Caps_Lock, VK_CAPITAL},    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},        {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},           {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},          {XK_Menu, kVkApps},
    {XK_Help, VK_HELP},            {XK_Home, VK_HOME},
    {XK_End, VK_END},              {XK_Left, VK_LEFT},
    {XK_Right, VK_RIGHT},          {XK_Up, VK_UP},
    {XK_Down, VK_DOWN},            {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},            {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},        {XK_Clear, VK_CLEAR},
    // The keypad with Num Lock off.
    {XK_KP_Home, VK_HOME},         {XK_KP_End, VK_END},
    {XK_KP_Left, VK_LEFT},         {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP},             {XK_KP_Down, VK_DOWN},
    {XK_KP_Prior, VK_PRIOR},       {XK_KP_Next, VK_NEXT},
    {XK_KP_Insert, VK_INSERT},     {XK_KP_Delete, VK_DELETE},
    {XK_KP_Begin, VK_CLEAR},
    // The keypad's own keys.
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR}, {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},   {XK_KP_Divide, VK_DIVIDE},
    // Punctuation where a US keyboard has it.
    {XK_semicolon, VK_OEM_1},      {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},      {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},    {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},          {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},      {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},     {XK_less, kVkOem102},
};

// Evdev keycodes of the punctuation keys, for layouts that put letters
// or other signs there.
constexpr KeyPair kKeycodes[] = {
    {20, VK_OEM_MINUS}, {21, VK_OEM_PLUS},   {34, VK_OEM_4},      {35, VK_OEM_6},
    {47, VK_OEM_1},     {48, VK_OEM_7},      {49, VK_OEM_3},      {51, VK_OEM_5},
    {59, VK_OEM_COMMA}, {60, VK_OEM_PERIOD}, {61, VK_OEM_2},      {94, kVkOem102},
};

// Legacy keysyms (outside Latin-1 and the Unicode range) of the code page's
// characters.
constexpr struct {
    std::uint32_t keysym;
    char32_t cp;
} kLegacy[] = {
    {XK_EuroSign, 0x20AC},   {XK_OE, 0x0152},          {XK_oe, 0x0153},          {XK_Ydiaeresis, 0x0178},
    {XK_Scaron, 0x0160},     {XK_scaron, 0x0161},      {XK_Zcaron, 0x017D},      {XK_zcaron, 0x017E},
    {XK_emdash, 0x2014},     {XK_endash, 0x2013},      {XK_ellipsis, 0x2026},    {XK_trademark, 0x2122},
    {XK_leftsinglequotemark, 0x2018}, {XK_rightsinglequotemark, 0x2019}, {XK_leftdoublequotemark, 0x201C},
    {XK_rightdoublequotemark, 0x201D}, {XK_singlelowquotemark, 0x201A}, {XK_doublelowquotemark, 0x201E},
    {XK_dagger, 0x2020},     {XK_doubledagger, 0x2021}, {XK_permille, 0x2030},
};

}  // namespace

int vk_from_keysym(std::uint32_t ks)
{
    // Virtual-key codes of letters are the uppercase ASCII codes, so both cases give one key: for
    // 'c', 0x63 - 0x61 is 2, and 'A' + 2 is 'C'.
    if (ks >= XK_a && ks <= XK_z)
        return static_cast<int>('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z)
        return static_cast<int>(ks);
    if (ks >= XK_0 && ks <= XK_9)
        return static_cast<int>(ks);
    // These keysyms arrive with Num Lock on. With it off the same keys send XK_KP_Home and its
    // neighbours, which kKeys maps to the cursor keys.
    if (ks >= XK_KP_0 && ks <= XK_KP_9)
        return VK_NUMPAD0 + static_cast<int>(ks - XK_KP_0);
    if (ks >= XK_F1 && ks <= XK_F24)
        return VK_F1 + static_cast<int>(ks - XK_F1);
    for (const KeyPair& k : kKeys)
        if (k.keysym == ks)
            return k.vk;
    return 0;
}

// Goes by position alone: keycode 47 gives VK_OEM_1 whatever character the layout types there.
// Callers use it last, because a keysym found in kKeys is the more exact answer.
int vk_from_keycode(unsigned keycode)
{
    for (const KeyPair& k : kKeycodes)
        if (k.keysym == keycode)
            return k.vk;
    return 0;
}

// Not an exact inverse of vk_from_keysym: letters come back as lowercase keysyms, and a virtual
// key shared by several keysyms answers one of them, so XK_Shift_R turned into VK_SHIFT returns as
// XK_Shift_L.
std::uint32_t keysym_from_vk(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + static_cast<std::uint32_t>(vk - 'A');
    if (vk >= '0' && vk <= '9')
        return static_cast<std::uint32_t>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return XK_KP_0 + static_cast<std::uint32_t>(vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk < kVkF13 + 12)
        return XK_F1 + static_cast<std::uint32_t>(vk - VK_F1);
    for (const KeyPair& k : kKeys)
        if (k.vk == vk)
            return k.keysym;
    return 0;
}

char32_t unicode_from_keysym(std::uint32_t ks)
{
    // The gap from 0x7F to 0x9F is left out because Latin-1 has control codes there, not
    // characters.
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF))
        return ks;  // Latin-1 keysyms are their code points
    // X encodes other Unicode characters as 0x01000000 plus the code point, so 0x010020AC gives
    // 0x20AC, the same euro sign that kLegacy lists under its older keysym.
    if ((ks & 0xFF000000u) == 0x01000000u)
        return ks & 0x00FFFFFFu;
    if (ks >= XK_KP_0 && ks <= XK_KP_9)
        return U'0' + (ks - XK_KP_0);
    // Keypad operators have keysyms of their own outside Latin-1, so without these cases they
    // would type nothing.
    switch (ks) {
    case XK_KP_Space: return U' ';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Add: return U'+';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Decimal: return U'.';
    case XK_KP_Divide: return U'/';
    case XK_KP_Equal: return U'=';
    case XK_KP_Separator: return U',';
    default: break;
    }
    for (const auto& l : kLegacy)
        if (l.keysym == ks)
            return l.cp;
    return 0;
}

int cp1252_from_keysym(std::uint32_t ks, bool ctrl)
{
    // Handled before the Unicode lookup, which answers 0 for these keys and would make them type
    // nothing. Ctrl changes Return from 13 to 10 and BackSpace from 8 to 127.
    switch (ks) {
    case XK_Return:
    case XK_KP_Enter: return ctrl ? '\n' : '\r';
    case XK_BackSpace: return ctrl ? 0x7F : 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab: return ctrl ? -1 : '\t';
    case XK_Escape: return 0x1B;
    default: break;
    }
    char32_t cp = unicode_from_keysym(ks);
    if (cp == 0)
        return -1;
    if (ctrl) {
        // The low five bits drop the case: 'a' (0x61) and 'A' (0x41) both give 1, and 'z' (0x7A)
        // gives 26.
        if ((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z'))
            return static_cast<int>((cp & 0x1F));
        return -1;
    }
    return cp1252_from_unicode(cp);
}

}  // namespace x11
