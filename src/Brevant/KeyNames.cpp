/*
 * Turns key codes and modifier bits into the text shown for a shortcut. A key's name comes from a
 * fixed table if it is there, else from the character that the current layout gives for the key's
 * X code, else from the bare number. Layouts read from xkbcommon or from a list of keysyms share
 * one step from keysym to text. The xkbcommon functions are looked up at run time, and every path
 * that starts from them copes with their absence. The current layout is shared state behind a
 * mutex, built on first request unless one was set, and observers are told after each change.
 */
#include "Brevant/KeyNames.h"

#include "Brevant/KeyCodes.h"
#include "Brevant/SpokenKeys.h"

#include <array>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>
#include <utility>

#include <xkbcommon/xkbcommon.h>

namespace brevant {

namespace {

// xkbcommon is opened the first time a key is named, not linked: the command line names keys only
// for `actions`, and every shared object mapped at start makes each command-line call slower.
struct Xkb {
    // The pointer types are taken from the declarations in the xkbcommon header, so each call is
    // type-checked as if the library were linked. A new function needs a member here and a bind
    // line in xkb().
    decltype(&::xkb_utf32_to_keysym) utf32ToKeysym = nullptr;
    decltype(&::xkb_keysym_to_utf32) keysymToUtf32 = nullptr;
    decltype(&::xkb_keysym_to_upper) keysymToUpper = nullptr;
    decltype(&::xkb_context_new) contextNew = nullptr;
    decltype(&::xkb_context_unref) contextUnref = nullptr;
    decltype(&::xkb_keymap_new_from_names) keymapFromNames = nullptr;
    decltype(&::xkb_keymap_new_from_buffer) keymapFromBuffer = nullptr;
    decltype(&::xkb_keymap_unref) keymapUnref = nullptr;
    decltype(&::xkb_keymap_min_keycode) minKeycode = nullptr;
    decltype(&::xkb_keymap_max_keycode) maxKeycode = nullptr;
    decltype(&::xkb_keymap_key_get_syms_by_level) symsByLevel = nullptr;
};

// Null when the library can't be opened: then no layout can be read and letters keep their case.
const Xkb* xkb() {
    // A function-local static is initialised once, even when several threads arrive together. A
    // failure is remembered as well: after a null result the library isn't tried again in this
    // process.
    static const Xkb* loaded = [] () -> const Xkb* {
        void* library = dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        // Static because its address is returned and used until the process ends. The library
        // handle is never closed for the same reason: the pointers lead into it.
        static Xkb table;
        bool complete = true;
        auto bind = [&](auto& function, const char* name) {
            // dlsym gives an untyped pointer; the cast takes its target type from the member being
            // filled, so only the name string has to match by hand.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            // One missing symbol makes the whole table count as absent, so callers test only the
            // pointer from xkb(), never a single function.
            complete = complete && function;
        };
        bind(table.utf32ToKeysym, "xkb_utf32_to_keysym");
        bind(table.keysymToUtf32, "xkb_keysym_to_utf32");
        bind(table.keysymToUpper, "xkb_keysym_to_upper");
        bind(table.contextNew, "xkb_context_new");
        bind(table.contextUnref, "xkb_context_unref");
        bind(table.keymapFromNames, "xkb_keymap_new_from_names");
        bind(table.keymapFromBuffer, "xkb_keymap_new_from_buffer");
        bind(table.keymapUnref, "xkb_keymap_unref");
        bind(table.minKeycode, "xkb_keymap_min_keycode");
        bind(table.maxKeycode, "xkb_keymap_max_keycode");
        bind(table.symsByLevel, "xkb_keymap_key_get_syms_by_level");
        return complete ? &table : nullptr;
    }();
    return loaded;
}

// Keyed by macOS virtual key code, not X key code. These names win over the layout, so they stay
// the same in every layout.
struct FixedName {
    std::uint32_t keyCode;
    const char* name;
};

// Named as GNOME and KDE name these keys in their shortcut settings.
constexpr std::array<FixedName, 26> kFixedNames{{
    {123, "Left"},    {124, "Right"},     {126, "Up"},     {125, "Down"},  {36, "Return"}, {48, "Tab"},
    {49, "Space"},    {51, "Backspace"},  {117, "Delete"}, {53, "Escape"}, {115, "Home"},  {119, "End"},
    {116, "Page Up"}, {121, "Page Down"}, {122, "F1"},     {120, "F2"},    {99, "F3"},     {118, "F4"},
    {96, "F5"},       {97, "F6"},         {98, "F7"},      {100, "F8"},    {101, "F9"},    {109, "F10"},
    {103, "F11"},     {111, "F12"},
}};

// Dead keys type nothing by themselves; a layout names them by the accent they put on.
struct DeadKey {
    xkb_keysym_t keysym;
    const char* text;
};
// The texts are the standalone accents, not the combining ones, so that they can be shown without
// a base letter.
constexpr std::array<DeadKey, 13> kDeadKeys{{
    {XKB_KEY_dead_grave, "`"},
    {XKB_KEY_dead_acute, "\u00B4"},
    {XKB_KEY_dead_circumflex, "^"},
    {XKB_KEY_dead_tilde, "~"},
    {XKB_KEY_dead_diaeresis, "\u00A8"},
    {XKB_KEY_dead_cedilla, "\u00B8"},
    {XKB_KEY_dead_abovering, "\u02DA"},
    {XKB_KEY_dead_macron, "\u00AF"},
    {XKB_KEY_dead_caron, "\u02C7"},
    {XKB_KEY_dead_breve, "\u02D8"},
    {XKB_KEY_dead_abovedot, "\u02D9"},
    {XKB_KEY_dead_doubleacute, "\u02DD"},
    {XKB_KEY_dead_ogonek, "\u02DB"},
}};

// Encodes one code point as UTF-8, in one to four bytes by its size. U+00B4 takes the second
// branch: 0xC0 | 2 gives C2 and 0x80 | 0x34 gives B4. The caller has to pass a valid code point,
// as only its size is looked at.
std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The upper-case form of one character, through the keysym tables xkbcommon carries.
char32_t upper(char32_t c) {
    const Xkb* x = xkb();
    if (!x) return c;
    xkb_keysym_t sym = x->utf32ToKeysym(c);
    // A character without a keysym, or one whose upper-case keysym has no character (0 below),
    // comes back unchanged, so upper-casing never loses text.
    if (sym == XKB_KEY_NoSymbol) return c;
    std::uint32_t up = x->keysymToUtf32(x->keysymToUpper(sym));
    return up != 0 ? up : c;
}

// Guards the two variables below. It isn't recursive, so nothing that may call KeyNames::layout()
// can run while it is held.
std::mutex layoutMutex;
std::shared_ptr<const KeyboardLayout> installedLayout;
// Set once building the default has been attempted, so that a failed attempt isn't repeated for
// every name asked for.
bool defaultTried = false;

ObserverList<int>& layoutObservers() {
    static ObserverList<int> observers;
    return observers;
}

} // namespace

// ---- XkbKeyboardLayout -------------------------------------------------------------------------

struct XkbKeyboardLayout::Keymap {
    // Both start as null, so a factory that fails half way can just drop its Keymap and the
    // destructor releases only what was made.
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~Keymap() {
        // Both exist only where the library was opened.
        if (keymap) xkb()->keymapUnref(keymap);
        if (context) xkb()->contextUnref(context);
    }
};

XkbKeyboardLayout::XkbKeyboardLayout(std::unique_ptr<Keymap> keymap) : keymap_(std::move(keymap)) {}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Keymap type.
XkbKeyboardLayout::~XkbKeyboardLayout() = default;

std::shared_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromNames(const std::string& layout,
                                                                const std::string& variant,
                                                                const std::string& options) {
    const Xkb* x = xkb();
    if (!x) return nullptr;
    auto keymap = std::make_unique<Keymap>();
    keymap->context = x->contextNew(XKB_CONTEXT_NO_FLAGS);
    if (!keymap->context) return nullptr;
    // xkbcommon takes a null field as "use the default". The pointers borrow from the parameters,
    // which outlive the call that reads them.
    auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    xkb_rule_names names{nullptr, nullptr, orNull(layout), orNull(variant), orNull(options)};
    keymap->keymap = x->keymapFromNames(keymap->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap->keymap) return nullptr;
    // The constructor is private, so make_shared can't reach it.
    return std::shared_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(keymap)));
}

std::shared_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromKeymapText(const std::string& text) {
    const Xkb* x = xkb();
    if (!x) return nullptr;
    auto keymap = std::make_unique<Keymap>();
    keymap->context = x->contextNew(XKB_CONTEXT_NO_FLAGS);
    if (!keymap->context) return nullptr;
    // The length is passed along, so the text is read by size and not up to a terminating zero.
    keymap->keymap = x->keymapFromBuffer(keymap->context, text.data(), text.size(),
                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap->keymap) return nullptr;
    return std::shared_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(keymap)));
}

std::optional<std::string> XkbKeyboardLayout::character(std::uint32_t xKeycode) const {
    // Not checked for null: both factories return an object only after xkb() has succeeded, and
    // its result never changes.
    const Xkb* x = xkb();
    xkb_keymap* keymap = keymap_->keymap;
    // Codes outside the keymap's range are turned away before the lookup.
    if (xKeycode < x->minKeycode(keymap) || xKeycode > x->maxKeycode(keymap))
        return std::nullopt;
    // The first group at its first level: what the key types without modifiers.
    const xkb_keysym_t* syms = nullptr;
    int count = x->symsByLevel(keymap, xKeycode, 0, 0, &syms);
    if (count < 1 || !syms) return std::nullopt;
    // A level may hold several keysyms; only the first one names the key. The array belongs to the
    // keymap and is not freed here.
    return KeyNames::keysymText(syms[0]);
}

// ---- KeysymKeyboardLayout ----------------------------------------------------------------------

std::optional<std::string> KeysymKeyboardLayout::character(std::uint32_t xKeycode) const {
    // Reads the map without touching xkbcommon, but the step to text below needs the library for
    // everything except dead keys.
    auto found = keysyms_.find(xKeycode);
    if (found == keysyms_.end()) return std::nullopt;
    return KeyNames::keysymText(found->second);
}

// ---- KeyNames ----------------------------------------------------------------------------------

std::string KeyNames::modifierNames(std::uint32_t modifiers) {
    std::string out;
    auto add = [&out](const char* name) {
        if (!out.empty()) out += '+';
        out += name;
    };
    // The order of these tests fixes the order of the names, whatever the bit values are: command
    // and control together give "Ctrl+Super".
    if (modifiers & KeyCombo::control) add("Ctrl");
    if (modifiers & KeyCombo::option) add("Alt");
    if (modifiers & KeyCombo::shift) add("Shift");
    if (modifiers & KeyCombo::command) add("Super");
    return out;
}

std::optional<std::string> KeyNames::keysymText(std::uint32_t keysym) {
    // Dead keys come first, so their accents are found even when xkbcommon can't be opened.
    for (const auto& dead : kDeadKeys)
        if (dead.keysym == keysym) return std::string(dead.text);
    const Xkb* x = xkb();
    if (!x) return std::nullopt;
    std::uint32_t c = x->keysymToUtf32(keysym);
    // Keys that type control characters (Return, Tab, Escape and their keypad twins) or nothing
    // (modifiers) have no character to show.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return std::nullopt;
    return utf8Of(c);
}

std::optional<std::string> KeyNames::fixedName(std::uint32_t keyCode) {
    for (const auto& entry : kFixedNames)
        if (entry.keyCode == keyCode) return std::string(entry.name);
    return std::nullopt;
}

std::string KeyNames::keyName(std::uint32_t keyCode) {
    // The steps run from most to least specific. Code 36 stops here with "Return"; code 0 becomes
    // X key 38, whose "a" is shown as "A"; code 52 has no X key and ends as "#52".
    if (auto fixed = fixedName(keyCode)) return *fixed;
    auto physical = KeyCodes::xKeycode(keyCode);
    // The shared pointer keeps this layout alive while it is read, even if another thread installs
    // a new one meanwhile.
    auto source = layout();
    if (physical && source) {
        if (auto text = source->character(*physical)) {
            // Decode the (single-character, as layouts go) text and upper-case each character.
            std::string out;
            const auto& s = *text;
            for (std::size_t i = 0; i < s.size();) {
                unsigned char b = static_cast<unsigned char>(s[i]);
                // The lead byte gives the length. For C3 A9 it is 2: C3 & 0x1F is 3, and (3 << 6)
                // | 0x29 is 0xE9, which upper() turns into 0xC9. The bound in the loop below keeps
                // a cut-off sequence from being read past its end.
                int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
                for (int k = 1; k < len && i + k < s.size(); ++k)
                    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
                out += utf8Of(upper(c));
                i += static_cast<std::size_t>(len);
            }
            if (!out.empty()) return out;
        }
    }
    return "#" + std::to_string(keyCode);
}

std::string KeyNames::display(const KeyCombo& combo) {
    std::string out = modifierNames(combo.modifiers);
    if (!out.empty()) out += '+';
    return out + keyName(combo.keyCode);
}

std::string KeyNames::spoken(const KeyCombo& combo) {
    // Built from the displayed text, so a change to a key's name reaches the spoken form too.
    return SpokenKeys::text(display(combo));
}

void KeyNames::setLayout(std::shared_ptr<const KeyboardLayout> layout) {
    {
        std::lock_guard lock(layoutMutex);
        installedLayout = std::move(layout);
        // Passing null clears the flag as well, so the next layout() call builds the default again
        // instead of returning null.
        defaultTried = installedLayout != nullptr;
    }
    // Called after the lock is released: an observer that asks for a key name takes the same mutex
    // and would deadlock inside the block. The 0 carries no meaning, as the wrapper in
    // observeLayout drops it.
    layoutObservers().notify(0);
}

Subscription KeyNames::observeLayout(std::function<void()> changed) {
    return layoutObservers().add([changed = std::move(changed)](const int&) { changed(); });
}

std::shared_ptr<const KeyboardLayout> KeyNames::layout() {
    std::lock_guard lock(layoutMutex);
    // The lock is held through the build, so threads that ask at the same time wait for one keymap
    // rather than each compiling their own. The result may still be null, and keyName then falls
    // back to the number.
    if (!installedLayout && !defaultTried) {
        // Compiled once: a keymap takes milliseconds to build, and names are asked for per row.
        defaultTried = true;
        installedLayout = XkbKeyboardLayout::fromNames();
    }
    return installedLayout;
}

} // namespace brevant
