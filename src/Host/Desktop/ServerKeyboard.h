#pragma once

#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/SyncPoint.h"
#include "Host/Desktop/XConnection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace host {

// The keyboard the X server has now, read through xkbcommon's X11 support: what each key types at
// its first level in the layout in use. Followed over a connection of its own, whose events are
// read on the run loop it was opened with, as the keymap is replaced (setxkbmap, a new keyboard)
// or another of its layouts is chosen. Used on the thread of that run loop only.
class ServerKeyboard : public std::enable_shared_from_this<ServerKeyboard> {
  public:
    // X key code to the keysym the key types without modifiers.
    using Keysyms = std::map<std::uint32_t, std::uint32_t>;

    // None, with the reason, when the display cannot be reached or has no keyboard extension.
    static std::shared_ptr<ServerKeyboard> open(const std::string& displayName, RunLoop& loop,
                                                std::string* error = nullptr);
    ~ServerKeyboard();
    ServerKeyboard(const ServerKeyboard&) = delete;
    ServerKeyboard& operator=(const ServerKeyboard&) = delete;

    const Keysyms& keysyms() const { return keysyms_; }
    // The layout in use: its place among the keymap's layouts, and its name ("French").
    std::uint32_t layout() const { return layout_; }
    const std::string& layoutName() const { return layoutName_; }
    // How often what keys type was read again after a change.
    int changes() const { return changes_; }

    // Told on the loop after what keys type has changed.
    void setHandler(std::function<void()> changed) { changed_ = std::move(changed); }

    // Reads now every change the server announced before this call (a round trip), so what is
    // named next is what the keyboard types now. Tells the handler when something changed.
    void catchUp();

  private:
    ServerKeyboard() = default;
    bool readKeymap();
    void readLayout();
    void readEvents();
    void publish();

    std::shared_ptr<XConnection> x_;
    RunLoop* loop_ = nullptr;
    RunLoop::Id watch_ = 0;
    std::int32_t device_ = -1;
    std::uint8_t xkbEvent_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    std::uint32_t layout_ = 0;
    std::string layoutName_;
    Keysyms keysyms_;
    int changes_ = 0;
    std::function<void()> changed_;
    EventReaders::Registration reader_;
};

} // namespace host
