#include "Host/Desktop/KeyGrabs.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace host {

namespace {

constexpr std::uint32_t keysymAltL = 0xffe9, keysymAltR = 0xffea;
constexpr std::uint32_t keysymMetaL = 0xffe7, keysymMetaR = 0xffe8;
constexpr std::uint32_t keysymSuperL = 0xffeb, keysymSuperR = 0xffec;
constexpr std::uint32_t keysymNumLock = 0xff7f;

// The modifier rows Mod1…Mod5 of a modifier map, as their mask bits.
constexpr int firstModRow = 3;
constexpr int rowCount = 8;

} // namespace

ModifierRoles modifierRoles(const std::vector<std::uint8_t>& modifierMap, int perModifier,
                            const std::vector<std::uint32_t>& keysyms, int perKeycode, int minKeycode) {
    // What each of Mod1…Mod5 carries: any key of its row typing one of the keysyms.
    auto rowHas = [&](int row, std::initializer_list<std::uint32_t> wanted) {
        for (int i = 0; i < perModifier; ++i) {
            const std::size_t at = static_cast<std::size_t>(row * perModifier + i);
            if (at >= modifierMap.size()) return false;
            const int code = modifierMap[at];
            if (code == 0 || code < minKeycode || perKeycode <= 0) continue;
            for (int j = 0; j < perKeycode; ++j) {
                const std::size_t k = static_cast<std::size_t>((code - minKeycode) * perKeycode + j);
                if (k < keysyms.size() && std::find(wanted.begin(), wanted.end(), keysyms[k]) != wanted.end())
                    return true;
            }
        }
        return false;
    };
    auto firstRow = [&](std::initializer_list<std::uint32_t> wanted) -> std::uint16_t {
        for (int row = firstModRow; row < rowCount; ++row)
            if (rowHas(row, wanted)) return static_cast<std::uint16_t>(1u << row);
        return 0;
    };
    ModifierRoles roles;
    // A keymap may put Meta beside Alt or on a row of its own; Alt is what the shortcut means.
    if (auto alt = firstRow({keysymAltL, keysymAltR}))
        roles.alt = alt;
    else if (auto meta = firstRow({keysymMetaL, keysymMetaR}))
        roles.alt = meta;
    if (auto super = firstRow({keysymSuperL, keysymSuperR})) roles.super = super;
    roles.numLock = firstRow({keysymNumLock});
    // NumLock sharing a row with Alt or Super would make every variant a different shortcut.
    if (roles.numLock == roles.alt || roles.numLock == roles.super) roles.numLock = 0;
    return roles;
}

std::shared_ptr<KeyGrabs> KeyGrabs::open(const std::string& displayName, RunLoop& loop, std::string* error) {
    std::shared_ptr<KeyGrabs> g(new KeyGrabs());
    g->x_ = XConnection::open(displayName, error);
    if (!g->x_) return nullptr;
    g->readKeymap();
    g->loop_ = &loop;
    std::weak_ptr<KeyGrabs> weak = g;
    g->watch_ = loop.watchFd(g->x_->fd(), [weak] {
        if (auto self = weak.lock()) self->readEvents();
    });
    g->readLater();
    g->reader_ = EventReaders::add([weak](std::function<void()> done) {
        if (auto self = weak.lock())
            self->whenCaughtUp(std::move(done));
        else
            done();
    });
    return g;
}

KeyGrabs::~KeyGrabs() {
    reader_.end();
    if (loop_ && watch_) loop_->unwatchFd(watch_);
    for (const auto& [grab, count] : held_)
        ungrabOnServer(grab);
    x_->flush();
}

void KeyGrabs::readKeymap() {
    xcb_connection_t* c = x_->raw();
    const xcb_setup_t* setup = xcb_get_setup(c);
    minKeycode_ = setup->min_keycode;
    maxKeycode_ = setup->max_keycode;
    const auto count = static_cast<std::uint8_t>(maxKeycode_ - minKeycode_ + 1);
    auto keymap = XReply<xcb_get_keyboard_mapping_reply_t>(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(minKeycode_), count), nullptr));
    auto modmap = XReply<xcb_get_modifier_mapping_reply_t>(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    keysyms_.clear();
    perKeycode_ = 0;
    if (keymap) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keymap.get());
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keymap.get()));
        perKeycode_ = keymap->keysyms_per_keycode;
    }
    std::vector<std::uint8_t> modifiers;
    int perModifier = 0;
    if (modmap) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modmap.get());
        modifiers.assign(codes, codes + xcb_get_modifier_mapping_keycodes_length(modmap.get()));
        perModifier = modmap->keycodes_per_modifier;
    }
    roles_ = modifierRoles(modifiers, perModifier, keysyms_, perKeycode_, minKeycode_);
    lockMask_ = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | roles_.numLock);
}

std::optional<KeyGrabs::Grab> KeyGrabs::resolve(const KeyChord& chord) const {
    if (chord.modifiers & ~chordModifiers::all) return std::nullopt;
    auto typesSomething = [&](int code) {
        if (code < minKeycode_ || code > maxKeycode_ || perKeycode_ <= 0) return false;
        for (int j = 0; j < perKeycode_; ++j) {
            const std::size_t k = static_cast<std::size_t>((code - minKeycode_) * perKeycode_ + j);
            if (k < keysyms_.size() && keysyms_[k] != 0) return true;
        }
        return false;
    };
    int code = chord.keycode;
    if (!typesSomething(code) && chord.keysym != 0) {
        // Only the unshifted and shifted columns: a key reached through another group or level
        // would need modifiers the chord does not have.
        for (int k = minKeycode_; k <= maxKeycode_ && perKeycode_ > 0; ++k) {
            const std::size_t base = static_cast<std::size_t>((k - minKeycode_) * perKeycode_);
            const int columns = std::min(perKeycode_, 2);
            bool found = false;
            for (int j = 0; j < columns && !found; ++j)
                found = base + static_cast<std::size_t>(j) < keysyms_.size() &&
                        keysyms_[base + static_cast<std::size_t>(j)] == chord.keysym;
            if (found) {
                code = k;
                break;
            }
        }
    }
    if (code < minKeycode_ || code > maxKeycode_ || code == 0) return std::nullopt;
    std::uint16_t mods = chord.modifiers & (chordModifiers::shift | chordModifiers::control);
    if (chord.modifiers & chordModifiers::alt) mods |= roles_.alt;
    if (chord.modifiers & chordModifiers::super) mods |= roles_.super;
    // A chord whose modifier sits on the NumLock row could never be told apart from NumLock.
    if (mods & lockMask_) return std::nullopt;
    return Grab{static_cast<std::uint8_t>(code), mods};
}

std::vector<std::uint16_t> KeyGrabs::lockVariants() const {
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (roles_.numLock) {
        variants.push_back(roles_.numLock);
        variants.push_back(static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | roles_.numLock));
    }
    return variants;
}

bool KeyGrabs::grabOnServer(const Grab& grab) {
    xcb_connection_t* c = x_->raw();
    const auto variants = lockVariants();
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t v : variants)
        cookies.push_back(xcb_grab_key_checked(c, 0, x_->root(), static_cast<std::uint16_t>(grab.second | v),
                                               grab.first, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::vector<std::uint16_t> held;
    bool refused = false;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* e = xcb_request_check(c, cookies[i])) {
            refused = true;
            std::free(e);
        } else {
            held.push_back(variants[i]);
        }
    }
    if (refused) {
        // All or nothing: a shortcut that works only with NumLock off would look broken.
        for (std::uint16_t v : held)
            xcb_ungrab_key(c, grab.first, x_->root(), static_cast<std::uint16_t>(grab.second | v));
        x_->flush();
    }
    // Checking read replies, and events may have come in with them.
    readLater();
    return !refused;
}

void KeyGrabs::ungrabOnServer(const Grab& grab) {
    for (std::uint16_t v : lockVariants())
        xcb_ungrab_key(x_->raw(), grab.first, x_->root(), static_cast<std::uint16_t>(grab.second | v));
}

bool KeyGrabs::hold(const Grab& grab) {
    if (auto it = held_.find(grab); it != held_.end()) {
        ++it->second;
        return true;
    }
    if (!grabOnServer(grab)) return false;
    held_[grab] = 1;
    return true;
}

void KeyGrabs::let(const Grab& grab) {
    auto it = held_.find(grab);
    if (it == held_.end()) return;
    if (--it->second > 0) return;
    held_.erase(it);
    ungrabOnServer(grab);
    x_->flush();
}

std::optional<KeyGrabs::Handle> KeyGrabs::grab(const KeyChord& chord) {
    auto resolved = resolve(chord);
    if (!resolved || !hold(*resolved)) return std::nullopt;
    const Handle handle = nextHandle_++;
    entries_[handle] = Entry{chord, resolved};
    return handle;
}

void KeyGrabs::ungrab(Handle handle) {
    auto it = entries_.find(handle);
    if (it == entries_.end()) return;
    if (it->second.grab) let(*it->second.grab);
    entries_.erase(it);
}

int KeyGrabs::heldGrabs() const {
    return static_cast<int>(held_.size() * lockVariants().size());
}

int KeyGrabs::unheldHandles() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second.grab; }));
}

// The keymap changed: a chord's key or its modifiers may sit elsewhere now. The grabs the new map
// needs are made before those only the old map needed are let go, so a press that comes meanwhile
// finds its chord held under one map or the other; a gap between the two would lose it. A switch
// between keyboards, which the server reports as a mapping change though the map is the same,
// changes no grab at all.
void KeyGrabs::regrabAll() {
    const auto heldVariants = [this] {
        std::set<Grab> combos;
        for (const auto& [grab, count] : held_)
            for (std::uint16_t v : lockVariants())
                combos.insert(Grab{grab.first, static_cast<std::uint16_t>(grab.second | v)});
        return combos;
    };
    const std::set<Grab> before = heldVariants();
    const std::vector<std::uint32_t> oldKeysyms = keysyms_;
    const int oldPerKeycode = perKeycode_;
    const ModifierRoles oldRoles = roles_;
    readKeymap();
    ++remaps_;
    if (keysyms_ == oldKeysyms && perKeycode_ == oldPerKeycode && roles_ == oldRoles) return;
    // Grabbing a combination this client holds already replaces its grab, with no moment without.
    held_.clear();
    for (auto& [handle, entry] : entries_) {
        entry.grab = resolve(entry.chord);
        if (entry.grab && !hold(*entry.grab)) entry.grab.reset();
    }
    const std::set<Grab> after = heldVariants();
    for (const Grab& combo : before)
        if (!after.contains(combo)) xcb_ungrab_key(x_->raw(), combo.first, x_->root(), combo.second);
    x_->flush();
}

void KeyGrabs::readLater() {
    if (!loop_) return;
    std::weak_ptr<KeyGrabs> weak = weak_from_this();
    loop_->post([weak] {
        if (auto self = weak.lock()) self->readEvents();
    });
}

void KeyGrabs::readEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_->raw())) {
        EventReaders::noteHandled();
        handle(e);
        std::free(e);
    }
    // A connection the server has closed stays readable forever: stop watching it rather than spin.
    if (x_->checkLost() && loop_ && watch_) {
        loop_->unwatchFd(watch_);
        watch_ = 0;
    }
}

void KeyGrabs::handle(xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* m = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (m->request == XCB_MAPPING_KEYBOARD || m->request == XCB_MAPPING_MODIFIER) regrabAll();
        return;
    }
    if (type != XCB_KEY_PRESS) return;
    const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The state also holds pointer buttons, and the Lock variants were grabbed on purpose.
    const auto mods = static_cast<std::uint16_t>(k->state & 0xff & ~lockMask_);
    const Grab pressed{k->detail, mods};
    // The latest handle on the chord has it, so a temporary claim made over a standing shortcut
    // wins while it lasts.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->second.grab == pressed) {
            if (handler_) {
                std::uint32_t held = 0;
                if (mods & XCB_MOD_MASK_CONTROL) held |= chordModifiers::control;
                if (mods & roles_.alt) held |= chordModifiers::alt;
                if (mods & roles_.super) held |= chordModifiers::super;
                if (mods & XCB_MOD_MASK_SHIFT) held |= chordModifiers::shift;
                auto run = handler_;
                const auto outer = pressed_;
                pressed_ = held;
                lastPressTime_ = k->time;
                run(it->first);
                pressed_ = outer;
            }
            return;
        }
}

void KeyGrabs::catchUp() {
    x_->sync();
    readEvents();
}

void KeyGrabs::whenCaughtUp(std::function<void()> done) {
    if (!loop_) {
        if (done) done();
        return;
    }
    std::weak_ptr<KeyGrabs> weak = weak_from_this();
    loop_->post([weak, done = std::move(done)] {
        if (auto self = weak.lock()) {
            self->x_->sync();
            self->readEvents();
        }
        if (done) done();
    });
}

} // namespace host
